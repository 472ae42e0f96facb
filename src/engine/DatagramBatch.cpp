// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DatagramBatch.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vantix {

// Slot i uses the bytes at i * kSlotBytes together with headers[i], vectors[i], senders[i] and
// controls[i]. sockaddr_in6 is large enough for an IPv4 or an IPv6 sender, and each control buffer
// holds one timestamp message.
struct DatagramBatch::Buffers
{
    // Left uninitialised: the kernel writes only what arrives, so pages of
    // slots that never held a big datagram cost no memory.
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(size_t(kSlots) * kSlotBytes);
    std::array<mmsghdr, kSlots> headers{};
    std::array<iovec, kSlots> vectors{};
    std::array<sockaddr_in6, kSlots> senders{};
    std::array<std::array<char, CMSG_SPACE(sizeof(timespec))>, kSlots> controls{};
};

DatagramBatch::DatagramBatch() : m_buffers(std::make_unique<Buffers>()) {}

DatagramBatch::~DatagramBatch() = default;

// A failing setsockopt is ignored; stampNs then stays 0 for that socket's datagrams.
void DatagramBatch::enableStamps(qintptr socketDescriptor)
{
    const int on = 1;
    if (socketDescriptor >= 0)
        setsockopt(int(socketDescriptor), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

namespace {

// Scans the control messages for a complete SCM_TIMESTAMPNS. For example, tv_sec 2 and tv_nsec 500
// give 2000000500 ns. When none is found the result is 0, which Received reads as "no stamp".
qint64 stampOf(msghdr &header)
{
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS ||
            c->cmsg_len < CMSG_LEN(sizeof(timespec)))
            continue;
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        return qint64(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
    }
    return 0;
}

// The sender as an IPv4 address, also when it came as an IPv4-mapped IPv6 one.
bool ipv4Of(const sockaddr_in6 &storage, socklen_t length, quint32 *ip, int *port)
{
    // memcpy rather than a cast reads the sockaddr_in out of the larger sockaddr_in6 storage. The
    // length check makes sure the kernel filled a whole IPv4 address.
    if (storage.sin6_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        sockaddr_in v4;
        std::memcpy(&v4, &storage, sizeof v4);
        *ip = ntohl(v4.sin_addr.s_addr);
        *port = ntohs(v4.sin_port);
        return true;
    }
    // In an IPv4-mapped address the last four of the sixteen address bytes are the IPv4 address,
    // in network order like the port.
    if (storage.sin6_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6)) &&
        IN6_IS_ADDR_V4MAPPED(&storage.sin6_addr)) {
        quint32 v4;
        std::memcpy(&v4, storage.sin6_addr.s6_addr + 12, 4);
        *ip = ntohl(v4);
        *port = ntohs(storage.sin6_port);
        return true;
    }
    return false;
}

} // namespace

std::span<const DatagramBatch::Received> DatagramBatch::read(qintptr socketDescriptor, int *error)
{
    if (error)
        *error = 0;
    if (socketDescriptor < 0)
        return {};
    Buffers &b = *m_buffers;
    // Every header is rebuilt on each call because recvmmsg overwrites msg_namelen,
    // msg_controllen, msg_flags and msg_len for the slots it fills.
    for (int i = 0; i < kSlots; ++i) {
        b.vectors[size_t(i)] = {b.data.get() + size_t(i) * kSlotBytes, size_t(kSlotBytes)};
        msghdr &h = b.headers[size_t(i)].msg_hdr;
        h.msg_name = &b.senders[size_t(i)];
        h.msg_namelen = sizeof(sockaddr_in6);
        h.msg_iov = &b.vectors[size_t(i)];
        h.msg_iovlen = 1;
        h.msg_control = b.controls[size_t(i)].data();
        h.msg_controllen = b.controls[size_t(i)].size();
        h.msg_flags = 0;
        b.headers[size_t(i)].msg_len = 0;
    }
    int count;
    // An interrupted call is retried, so a signal never looks like an empty socket.
    do
        count = recvmmsg(int(socketDescriptor), b.headers.data(), kSlots, MSG_DONTWAIT, nullptr);
    while (count < 0 && errno == EINTR);
    // EAGAIN or EWOULDBLOCK only means nothing waited and leaves *error at 0. A count of 0 also
    // returns an empty span.
    if (count <= 0) {
        if (count < 0 && error && errno != EAGAIN && errno != EWOULDBLOCK)
            *error = errno;
        return {};
    }
    for (int i = 0; i < count; ++i) {
        msghdr &h = b.headers[size_t(i)].msg_hdr;
        Received &r = m_received[size_t(i)];
        // msg_len is clamped to the slot size, so a view never runs past its own slot.
        r.data = QByteArrayView(b.data.get() + size_t(i) * kSlotBytes,
                                qsizetype(qMin<unsigned>(b.headers[size_t(i)].msg_len, kSlotBytes)));
        // A sender that is neither IPv4 nor IPv4-mapped leaves ip and port as the previous read
        // left them. Only ipv4 tells whether they are valid.
        r.ipv4 = ipv4Of(b.senders[size_t(i)], h.msg_namelen, &r.ip, &r.port);
        r.stampNs = stampOf(h);
    }
    return std::span<const Received>(m_received.data(), size_t(count));
}

int DatagramBatch::send(qintptr socketDescriptor, std::span<const Outgoing> datagrams, int *error)
{
    if (error)
        *error = 0;
    // Datagrams past kSlots are not sent here. The return value tells the caller where to resume.
    const int count = int(qMin<size_t>(datagrams.size(), kSlots));
    if (count == 0)
        return 0;
    // The arrays are local because send is static and shares nothing with read's buffers.
    std::array<mmsghdr, kSlots> headers{};
    std::array<iovec, kSlots> vectors{};
    std::array<sockaddr_in, kSlots> targets{};
    for (int i = 0; i < count; ++i) {
        const Outgoing &d = datagrams[size_t(i)];
        sockaddr_in &t = targets[size_t(i)];
        t.sin_family = AF_INET;
        t.sin_port = htons(quint16(d.port));
        t.sin_addr.s_addr = htonl(d.ip);
        // sendmmsg only reads the payload.
        vectors[size_t(i)] = {const_cast<char *>(d.data.data()), size_t(d.data.size())};
        msghdr &h = headers[size_t(i)].msg_hdr;
        h.msg_name = &t;
        h.msg_namelen = sizeof t;
        h.msg_iov = &vectors[size_t(i)];
        h.msg_iovlen = 1;
    }
    int sent;
    do
        sent = sendmmsg(int(socketDescriptor), headers.data(), unsigned(count), 0);
    while (sent < 0 && errno == EINTR);
    // A failed call reports 0 and errno. A partial send returns how many left, with *error still
    // 0.
    if (sent < 0) {
        if (error)
            *error = errno;
        return 0;
    }
    return sent;
}

} // namespace vantix
