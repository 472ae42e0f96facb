// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CollectingSink.h"
#include "engine/Tpacket.h"
#include "engine/Tserverdata.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

ServerPtr answer(const char *ip, int port, int ping)
{
    auto record = std::make_unique<Tserverdata>();
    record->ip = QByteArray(ip);
    record->port = port;
    record->ping = ping;
    return record;
}

} // namespace

// The retry timer is taken from the measured round trip; servers on the same
// machine or LAN answer within the millisecond, and while such answers did
// not count, every lost reply waited for the first guess of half a second.
TEST(CollectingSinkRoundTrip, AnswersWithinTheMillisecondAreMeasuredUnknownPingsAreNot)
{
    CollectingSink sink(false);
    sink.addTarget("127.0.0.1", 27960);
    sink.addTarget("127.0.0.2", 27960);
    double mean = -1;
    double deviation = -1;
    EXPECT_FALSE(sink.roundTrip(&mean, &deviation));
    EXPECT_EQ(mean, 0);

    sink.updateServerList(answer("127.0.0.1", 27960, kUnknownPing), PacketSource::Queued, true);
    EXPECT_FALSE(sink.roundTrip(&mean, &deviation)) << "a reply without a ping measures nothing";

    sink.updateServerList(answer("127.0.0.2", 27960, 0), PacketSource::Queued, true);
    EXPECT_TRUE(sink.roundTrip(&mean, &deviation));
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(deviation, 0);
}

// A server asked without a port is probed on the usual ones; whichever port
// answers is the one shown, in rows and in records, kept whole or not.
TEST(CollectingSinkRoundTrip, AProbedServerIsShownWithThePortThatAnswered)
{
    for (const bool keepDetails : {false, true}) {
        SCOPED_TRACE(keepDetails);
        CollectingSink sink(keepDetails);
        sink.addTarget("127.0.0.1", 0);
        sink.addTarget("127.0.0.2", 0); // never answers
        sink.updateServerList(answer("127.0.0.1", 28960, 5), PacketSource::Queued, true);
        std::vector<int> rowPorts;
        sink.forEachRow([&](const ServerRow &row, bool) { rowPorts.push_back(row.port); });
        EXPECT_EQ(rowPorts, (std::vector<int>{28960, 0}));
        std::vector<int> recordPorts;
        sink.forEachResult([&](const Tserverdata &s, bool) { recordPorts.push_back(s.port); });
        EXPECT_EQ(recordPorts, (std::vector<int>{28960, 0}));
    }
}
