// SPDX-License-Identifier: GPL-3.0-or-later
#include "FarmLoop.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vantix::farm {

namespace {

// Such a datagram comes back from recvmmsg with MSG_TRUNC set, which serve checks before
// answering.
constexpr size_t kMaxRequest = 1024; // longer requests are ignored
constexpr size_t kBatch = 64;
// Room for the two control messages openSocket enables: the IP_PKTINFO destination address and the
// SO_TIMESTAMPNS arrival stamp.
constexpr size_t kControlSize = CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(timespec));
// Set by the signal handler; a signal also makes epoll_wait return early, so run sees the flag at
// its next check.
volatile std::sig_atomic_t g_stop = 0;

double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// A wall-clock kernel stamp as a time of the monotonic clock; one that
// cannot be right (the wall clock was stepped) counts as now.
uint64_t arrivalOnMonotonic(const timespec &stamp, uint64_t nowMonotonic)
{
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    // Age of the stamp on the wall clock: a stamp 3 ms old with the monotonic clock at
    // 5,000,000,000 ns gives an arrival of 4,997,000,000 ns.
    const int64_t age = (int64_t(real.tv_sec) - int64_t(stamp.tv_sec)) * 1'000'000'000 +
                        (int64_t(real.tv_nsec) - int64_t(stamp.tv_nsec));
    // A negative age, one over 10 s, or one larger than the monotonic reading would give an
    // arrival in the future, long past, or below zero.
    if (age < 0 || age > 10'000'000'000 || uint64_t(age) > nowMonotonic)
        return nowMonotonic;
    return nowMonotonic - uint64_t(age);
}

} // namespace

// Same clock as the timerfd, so due times and deadlines go to armTimer unchanged.
uint64_t monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1'000'000'000u + uint64_t(t.tv_nsec);
}

void requestFarmStop()
{
    g_stop = 1;
}

// With the same seed and the same requests, the same replies are dropped and delayed by the same
// amounts.
FarmLoop::FarmLoop(const FarmOptions &options, const FarmLayout &layout, FarmReplies &replies)
    : m_o(options), m_layout(layout), m_replies(replies), m_rng(mix64(options.seed))
{
}

FarmLoop::~FarmLoop()
{
    for (const Socket &s : m_sockets)
        close(s.fd);
    if (m_timer >= 0)
        close(m_timer);
    if (m_epoll >= 0)
        close(m_epoll);
}

// Top 53 bits of the next mix64 state divided by 2 to the 53rd: a value in [0, 1).
double FarmLoop::nextRandom()
{
    m_rng = mix64(m_rng);
    return double(m_rng >> 11) * (1.0 / 9007199254740992.0);
}

bool FarmLoop::openSocket(uint32_t bindIp, uint16_t port, Role role, std::string *error)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Recorded before bind so the destructor also closes a socket whose bind failed.
    m_sockets.push_back({fd, role, port});
    const int one = 1, big = 8 << 20;
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    // Delays count from the request's arrival, not from when this loop got
    // to it (on a loaded machine that can be milliseconds later).
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    // The FORCE variant can pass the system limit but needs privilege; otherwise the plain one,
    // capped by the kernel, is tried.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &big, sizeof big) != 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(bindIp);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        *error = "bind port " + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    epoll_event e{};
    e.events = EPOLLIN;
    // The tag is the socket's index, which stays valid when m_sockets reallocates; UINT32_MAX is
    // kept for the timer.
    e.data.u32 = uint32_t(m_sockets.size() - 1);
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e);
    return true;
}

// The epoll set comes first because openSocket registers each socket with it; a master port of 0
// leaves that master closed.
bool FarmLoop::open(std::string *error)
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_epoll < 0 || m_timer < 0) {
        *error = std::string("epoll/timerfd: ") + std::strerror(errno);
        return false;
    }
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u32 = UINT32_MAX; // the timer
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_timer, &e);
    for (uint16_t port : m_o.ports)
        if (!openSocket(INADDR_ANY, port, Role::Game, error))
            return false;
    if (m_o.quake3MasterPort && !openSocket(INADDR_LOOPBACK, m_o.quake3MasterPort, Role::Quake3Master, error))
        return false;
    if (m_o.steamMasterPort && !openSocket(INADDR_LOOPBACK, m_o.steamMasterPort, Role::SteamMaster, error))
        return false;
    return true;
}

void FarmLoop::sendNow(int fd, const sockaddr_in &to, uint32_t from, std::string_view data)
{
    iovec iov{const_cast<char *>(data.data()), data.size()};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    msghdr m{};
    m.msg_name = const_cast<sockaddr_in *>(&to);
    m.msg_namelen = sizeof to;
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control.data();
    m.msg_controllen = control.size();
    cmsghdr *c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = from; // leave from the address that was asked
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    if (sendmsg(fd, &m, 0) >= 0)
        ++m_sent;
    else
        ++m_errors;
}

void FarmLoop::emit(int fd, const sockaddr_in &to, uint32_t from, std::string_view data, uint64_t arrivalNs,
                    uint64_t extraNs)
{
    // Loss is drawn per datagram, so a single master page or split part can be lost on its own.
    if (m_o.lossPercent > 0 && nextRandom() * 100.0 < m_o.lossPercent) {
        ++m_dropped;
        return;
    }
    uint64_t wait = extraNs;
    // For example --delay 20 --jitter 10 with a draw of 0.5 and no extra wait gives 25,000,000 ns.
    if (m_o.delayMs > 0 || m_o.jitterMs > 0)
        wait += uint64_t((m_o.delayMs + m_o.jitterMs * nextRandom()) * 1e6);
    if (wait == 0) {
        sendNow(fd, to, from, data);
        return;
    }
    // Due counts from the arrival stamp; the bytes are copied because data may point into a buffer
    // the caller reuses.
    m_delayed.push({arrivalNs + wait, fd, to, from, std::string(data)});
}

// Answers every datagram of a batch before reading the next, using kBatch entries per recvmmsg
// call.
void FarmLoop::serve(const Socket &socket)
{
    std::array<mmsghdr, kBatch> msgs{};
    std::array<iovec, kBatch> iov{};
    std::array<sockaddr_in, kBatch> from{};
    // Static and shared by every socket; each request view into them is used up before the next
    // recvmmsg, and the loop is single-threaded.
    static std::array<std::array<char, kMaxRequest>, kBatch> buffers{};
    alignas(cmsghdr) static std::array<std::array<char, kControlSize>, kBatch> controls{};
    for (;;) {
        for (size_t i = 0; i < kBatch; ++i) {
            iov[i] = {buffers[i].data(), buffers[i].size()};
            // Reset each round since recvmmsg overwrites msg_controllen and msg_flags.
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = &from[i];
            msgs[i].msg_hdr.msg_namelen = sizeof from[i];
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
            msgs[i].msg_hdr.msg_control = controls[i].data();
            msgs[i].msg_hdr.msg_controllen = kControlSize;
        }
        const int n = recvmmsg(socket.fd, msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0)
            return;
        for (int i = 0; i < n; ++i) {
            ++m_received;
            const msghdr &m = msgs[size_t(i)].msg_hdr;
            uint32_t local = 0; // network order
            bool known = false;
            const uint64_t now = monotonicNs();
            uint64_t arrival = now;
            for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(const_cast<msghdr *>(&m), c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info{};
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    // The address the peer sent to, in network order; it is what picks the server
                    // on a socket bound to 0.0.0.0.
                    local = info.ipi_addr.s_addr;
                    known = true;
                } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec stamp{};
                    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                    arrival = arrivalOnMonotonic(stamp, now);
                }
            const sockaddr_in peer = from[size_t(i)];
            // The view is valid only until the next recvmmsg refills the buffer.
            const FarmRequest request{std::string_view(buffers[size_t(i)].data(), msgs[size_t(i)].msg_len),
                                      ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)};
            // All replies to this request leave through this socket from the asked address, timed
            // from this datagram's arrival.
            const FarmEmit out = [&](std::string_view data, uint64_t extraNs) {
                emit(socket.fd, peer, local, data, arrival, extraNs);
            };
            const char *what = nullptr;
            // Loopback peers only; truncated requests are not ours.
            if (known && !(m.msg_flags & MSG_TRUNC) && request.peerIp >> 24 == 127) {
                if (socket.role == Role::Quake3Master)
                    what = m_replies.answerQuake3Master(request, out);
                else if (socket.role == Role::SteamMaster)
                    what = m_replies.answerSteamMaster(request, out);
                else if (const auto server = m_layout.find(ntohl(local), socket.port))
                    what = m_replies.answerGame(*server, request, out);
            }
            if (!what)
                ++m_ignored;
            if (m_o.verbose) {
                char to[INET_ADDRSTRLEN] = "?", source[INET_ADDRSTRLEN] = "?";
                inet_ntop(AF_INET, &local, to, sizeof to);
                inet_ntop(AF_INET, &peer.sin_addr, source, sizeof source);
                std::fprintf(stderr, "%s:%u -> %s:%u %zu bytes: %s\n", source, request.peerPort, to,
                             socket.port, request.data.size(), what ? what : "ignored");
            }
        }
        // A full batch means more may be waiting.
        if (size_t(n) < kBatch)
            return;
    }
}

// Absolute CLOCK_MONOTONIC time; one already past fires at once.
void FarmLoop::armTimer(uint64_t wake)
{
    itimerspec when{};
    when.it_value.tv_sec = time_t(wake / 1'000'000'000u);
    when.it_value.tv_nsec = long(wake % 1'000'000'000u);
    if (wake == 0)
        when.it_value.tv_nsec = 1; // zero would disarm
    timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &when, nullptr);
}

void FarmLoop::run()
{
    struct sigaction sa
    {
    };
    sa.sa_handler = [](int) { requestFarmStop(); };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    const uint64_t start = monotonicNs();
    const uint64_t deadline = start + uint64_t(m_o.ttlSeconds) * 1'000'000'000u;
    uint64_t nextStats = start + 1'000'000'000u;
    uint64_t lastReceived = 0, lastSent = 0, lastDropped = 0;
    double lastCpu = cpuSeconds();
    // Level-triggered, so ready sockets beyond these 80 are reported on the next wait.
    std::array<epoll_event, 80> events{};
    while (!g_stop) {
        uint64_t now = monotonicNs();
        if (now >= deadline)
            break;
        // The timer bounds the sleep, so epoll_wait below can block with no timeout.
        uint64_t wake = std::min(nextStats, deadline);
        if (!m_delayed.empty())
            wake = std::min(wake, m_delayed.top().due);
        armTimer(wake);
        const int n = epoll_wait(m_epoll, events.data(), int(events.size()), -1);
        for (int i = 0; i < n; ++i) {
            const uint32_t which = events[size_t(i)].data.u32;
            if (which == UINT32_MAX) {
                uint64_t expirations = 0;
                // Reading clears the timer's readiness; left unread, level-triggered epoll would
                // report it on every wait.
                [[maybe_unused]] const auto r = read(m_timer, &expirations, sizeof expirations);
            } else {
                serve(m_sockets[which]);
            }
        }
        now = monotonicNs();
        // Also sends replies queued during this pass whose due time has already passed.
        while (!m_delayed.empty() && m_delayed.top().due <= now) {
            const Pending &p = m_delayed.top();
            sendNow(p.fd, p.to, p.from, p.data);
            m_delayed.pop();
        }
        if (now >= nextStats) {
            const double cpu = cpuSeconds();
            if (m_o.stats)
                std::fprintf(
                    stderr,
                    "t=%.0fs rx/s %llu tx/s %llu dropped/s %llu queued %zu cpu %.0f%% (total rx %llu "
                    "tx %llu dropped %llu ignored %llu errors %llu)\n",
                    double(now - start) / 1e9, (unsigned long long)(m_received - lastReceived),
                    (unsigned long long)(m_sent - lastSent), (unsigned long long)(m_dropped - lastDropped),
                    m_delayed.size(), 100.0 * (cpu - lastCpu), (unsigned long long)m_received,
                    (unsigned long long)m_sent, (unsigned long long)m_dropped, (unsigned long long)m_ignored,
                    (unsigned long long)m_errors);
            lastReceived = m_received;
            lastSent = m_sent;
            lastDropped = m_dropped;
            lastCpu = cpu;
            // Skips missed ticks: with the tick at 1 s and now at 3.4 s the next tick is 4 s.
            while (nextStats <= now)
                nextStats += 1'000'000'000u;
        }
    }
    // Replies still queued are never sent; they are counted as unsent-delayed.
    std::fprintf(stderr,
                 "vantix-farm: done after %.1f s: rx %llu tx %llu dropped %llu ignored %llu errors %llu "
                 "unsent-delayed %zu cpu %.2f s\n",
                 double(monotonicNs() - start) / 1e9, (unsigned long long)m_received,
                 (unsigned long long)m_sent, (unsigned long long)m_dropped, (unsigned long long)m_ignored,
                 (unsigned long long)m_errors, m_delayed.size(), cpuSeconds());
}

} // namespace vantix::farm
