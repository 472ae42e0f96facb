// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ShortString.h"

#include <QByteArray>
#include <QDateTime>
#include <memory>

namespace vantix {

// Ping value of a reply whose request we never saw (or that took too long).
inline constexpr int kUnknownPing = 9999;

// One datagram with its peer, as sent or as received.
struct Tpacket
{
    QByteArray data;
    ShortString<15> ip;
    int port = 0;
    int ping = kUnknownPing;
    QDateTime time;
};

using PacketPtr = std::unique_ptr<Tpacket>;

} // namespace vantix
