// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FarmLayout.h"
#include "FarmReplies.h"

#include <cstdint>
#include <netinet/in.h>
#include <queue>
#include <string>
#include <vector>

namespace vantix::farm {

// The farm's sockets and event loop: one socket per game port on 0.0.0.0
// learns with IP_PKTINFO which address each datagram was sent to, and the
// reply leaves from exactly that address, so every 127.x.y.z is a server of
// its own. Replies go through loss and a delay queue drained by a timerfd
// armed to the nanosecond (a millisecond poll timeout would add up to 1 ms
// to every delayed reply). Single-threaded; ends at the TTL or on TERM/INT.
class FarmLoop
{
public:
    FarmLoop(const FarmOptions &options, const FarmLayout &layout, FarmReplies &replies);
    ~FarmLoop();
    FarmLoop(const FarmLoop &) = delete;
    FarmLoop &operator=(const FarmLoop &) = delete;

    // Binds every socket; false with *error when one could not be bound.
    bool open(std::string *error);
    // Serves until the TTL ran out or a stop was asked; prints the totals.
    void run();

private:
    enum class Role { Game, Quake3Master, SteamMaster };
    struct Socket
    {
        int fd = -1;
        Role role = Role::Game;
        uint16_t port = 0;
    };
    struct Pending
    {
        uint64_t due = 0;
        int fd = -1;
        sockaddr_in to{};
        uint32_t from = 0; // network order
        std::string data;
        bool operator>(const Pending &other) const { return due > other.due; }
    };

    bool openSocket(uint32_t bindIp, uint16_t port, Role role, std::string *error);
    void serve(const Socket &socket);
    void emit(int fd, const sockaddr_in &to, uint32_t from, std::string_view data, uint64_t arrivalNs,
              uint64_t extraNs);
    void sendNow(int fd, const sockaddr_in &to, uint32_t from, std::string_view data);
    void armTimer(uint64_t now);
    double nextRandom();

    const FarmOptions &m_o;
    const FarmLayout &m_layout;
    FarmReplies &m_replies;
    std::vector<Socket> m_sockets;
    int m_epoll = -1;
    int m_timer = -1;
    uint64_t m_rng = 0;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> m_delayed;
    uint64_t m_received = 0, m_sent = 0, m_dropped = 0, m_ignored = 0, m_errors = 0;
};

uint64_t monotonicNs();
// Set by the TERM/INT handler.
void requestFarmStop();

} // namespace vantix::farm
