// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace vantix {

// Where a queued datagram goes in the send queue: a server's first query
// overtakes half of a long queue, follow-ups wait their turn at the end.
enum class QueuePosition { Middle, End };

struct QueryDatagram
{
    std::string_view bytes;
    QueuePosition position = QueuePosition::Middle;
    // Asks for players or rules (or for the challenge they need), not for
    // what the server list shows.
    bool detail = false;
};

// One query protocol: its code and the datagrams it sends, byte for byte.
// Direct (unqueued) sends go out in directOrder; the rows that leave it
// empty send in table order.
struct QueryProtocol
{
    std::string_view code;
    std::array<QueryDatagram, 4> datagrams{};
    int count = 0;
    std::array<int, 4> directOrder{-1, -1, -1, -1};

    std::span<const QueryDatagram> sends() const { return {datagrams.data(), std::size_t(count)}; }
    // The datagrams in the order they leave when sent straight out.
    std::array<const QueryDatagram *, 4> directSends() const;
};

// The protocol of this upper-case code, or null (then the code names games
// by their match key).
const QueryProtocol *findQueryProtocol(std::string_view code);
// Every row, for tests and for help texts.
std::span<const QueryProtocol> queryProtocols();

// Codes probed, in this order, when a server's port matches no game.
inline constexpr std::array<std::string_view, 9> kProbeCodes{"UT",     "HL", "D3", "Q3", "Q2",
                                                             "WARSOW", "SV", "GS", "TR"};

} // namespace vantix
