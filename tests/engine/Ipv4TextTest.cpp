// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Ipv4Text.h"

#include <QHostAddress>
#include <gtest/gtest.h>

using namespace vantix;

TEST(Ipv4Text, PlainDottedAddressesAreReadAsQHostAddressReadsThem)
{
    for (const char *text :
         {"0.0.0.0", "127.0.0.1", "10.1.6.1", "255.255.255.255", "192.168.100.20", "1.2.3.4"}) {
        const auto parsed = Ipv4Text::parse(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, QHostAddress(QString::fromLatin1(text)).toIPv4Address()) << text;
        EXPECT_EQ(Ipv4Text::format(*parsed), text);
    }
}

TEST(Ipv4Text, AnythingElseIsLeftToTheSlowReader)
{
    for (const char *text : {"", "1.2.3", "1.2.3.4.", "1.2.3.4.5", "256.1.1.1", "1.2.3.999", "01.2.3.4",
                             "1.2.3.04", "1..3.4", " 1.2.3.4", "1.2.3.4 ", "1.2.3.-4", "1.2.3.4:27960",
                             "localhost", "::1", "1234.1.1.1", "0x7f.0.0.1"})
        EXPECT_FALSE(Ipv4Text::parse(text).has_value()) << text;
}

TEST(Ipv4Text, FormatWritesEveryPartInDecimal)
{
    EXPECT_EQ(Ipv4Text::format(0), "0.0.0.0");
    EXPECT_EQ(Ipv4Text::format(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(Ipv4Text::format(0x0A000A64), "10.0.10.100");
}

TEST(Ipv4Text, EveryPartValueReadsBackAsWritten)
{
    for (quint32 v = 0; v < 256; ++v) {
        const quint32 address = v << 24 | (255 - v) << 16 | v << 8 | ((v * 7) & 0xFF);
        const auto parsed = Ipv4Text::parse(Ipv4Text::format(address).view());
        ASSERT_TRUE(parsed.has_value()) << v;
        EXPECT_EQ(*parsed, address) << v;
    }
}
