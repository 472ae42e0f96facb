// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <array>
#include <memory>
#include <span>

struct mmsghdr;

namespace vantix {

// Datagrams taken from and handed to a UDP socket many at a time. A server
// list answers in bursts of hundreds of replies; a system call per datagram
// (and one more for its arrival stamp) cost more than reading it. The
// kernel's arrival stamp comes with each datagram (SO_TIMESTAMPNS), so a ping
// ends when the datagram reached the socket however late it is read.
class DatagramBatch
{
public:
    static constexpr int kSlots = 16;
    static constexpr int kSlotBytes = 65536; // the largest UDP payload fits

    struct Received
    {
        QByteArrayView data;
        quint32 ip = 0; // host byte order
        int port = 0;
        bool ipv4 = false;   // false: a sender we cannot name (not IPv4)
        qint64 stampNs = 0;  // wall-clock arrival; 0 = the kernel gave none
    };

    struct Outgoing
    {
        QByteArrayView data;
        quint32 ip = 0; // host byte order
        int port = 0;
    };

    DatagramBatch();
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch &) = delete;
    DatagramBatch &operator=(const DatagramBatch &) = delete;

    // Asks the kernel to stamp what arrives on this socket from now on.
    static void enableStamps(qintptr socketDescriptor);

    // Reads what waits, up to kSlots datagrams, without blocking. The views
    // stay valid until the next read. An empty span: nothing waited (or the
    // socket failed; *error then holds errno).
    std::span<const Received> read(qintptr socketDescriptor, int *error = nullptr);

    // Sends the datagrams in order, at most kSlots per call, and returns how
    // many left. 0 for a non-empty span: the first could not leave, *error
    // says why; fewer than given: call again with the rest to learn why.
    static int send(qintptr socketDescriptor, std::span<const Outgoing> datagrams, int *error = nullptr);

private:
    struct Buffers;
    std::unique_ptr<Buffers> m_buffers;
    std::array<Received, kSlots> m_received{};
};

} // namespace vantix
