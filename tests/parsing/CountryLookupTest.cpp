// SPDX-License-Identifier: GPL-3.0-or-later
// The country lookup is handed the sender's address as a C string: each
// reply must see exactly its own address, whatever came before it.
#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vantix;
using namespace vantix::test;

TEST(Country, EachReplyLooksUpExactlyItsOwnAddress)
{
    QList<QByteArray> seen;
    bool terminated = true;
    ParseContext context;
    context.country = [&](const QByteArray &ip) {
        seen.push_back(ip);
        terminated = terminated && std::strlen(ip.constData()) == size_t(ip.size());
        return QByteArray("DE");
    };
    const QByteArray reply = bytesOf("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\x\n"sv);
    const ParserRow *row = ParserRegistry::find("q3");
    ASSERT_NE(row, nullptr);
    const QByteArray addresses[] = {"127.100.100.100", "127.0.0.1", "10.1.2.3", "127.100.100.100"};
    for (const QByteArray &ip : addresses) {
        Tpacket packet = packetOf(reply);
        packet.ip = ip;
        const ParseResult r = ParserRegistry::parse(*row, packet, context);
        ASSERT_EQ(r.verdict, ParseVerdict::Parsed);
        EXPECT_EQ(r.record->country.bytes(), QByteArray("DE"));
    }
    EXPECT_EQ(seen, QList<QByteArray>(std::begin(addresses), std::end(addresses)));
    EXPECT_TRUE(terminated);
}
