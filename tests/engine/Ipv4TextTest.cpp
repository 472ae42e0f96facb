// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Ipv4Text.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>

using namespace vantix;

// QHostAddress serves as the reference reading of each dotted address, and format must return the
// exact input text.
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

// Leading zeros, spaces, ports, hex, missing or extra parts and values above 255 all make parse
// return no value.
TEST(Ipv4Text, AnythingElseIsLeftToTheSlowReader)
{
    for (const char *text : {"",           "1.2.3",          "1.2.3.4.",      "1.2.3.4.5", "256.1.1.1",
                             "1.2.3.999",  "01.2.3.4",       "1.2.3.04",      "1..3.4",    " 1.2.3.4",
                             "1.2.3.4 ",   "1.2.3.-4",       "1.2.3.4:27960", "localhost", "::1",
                             "1234.1.1.1", "0x7f.0.0.1",     "1.2.3.4567",    "1.2.3.45.", "1.2.3.",
                             ".1.2.3.4",   "999.999.999.999"})
        EXPECT_FALSE(Ipv4Text::parse(text).has_value()) << text;
    // A zero byte is no end of the text.
    for (const QByteArrayView text :
         {QByteArrayView("1.2.3.4\0", 8), QByteArrayView("1.2.3.4\0\0\0", 10), QByteArrayView("1.2.3\0.4", 8),
          QByteArrayView("1.2.3.4\0"
                         "5",
                         9)})
        EXPECT_FALSE(Ipv4Text::parse(text).has_value()) << text.size();
}

// The most significant byte is written first: 0x0A000A64 splits into 0A, 00, 0A and 64, which
// gives 10.0.10.100.
TEST(Ipv4Text, FormatWritesEveryPartInDecimal)
{
    EXPECT_EQ(Ipv4Text::format(0), "0.0.0.0");
    EXPECT_EQ(Ipv4Text::format(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(Ipv4Text::format(0x0A000A64), "10.0.10.100");
}

TEST(Ipv4Text, EveryPartValueReadsBackAsWritten)
{
    for (quint32 v = 0; v < 256; ++v) {
        // Every value 0..255 appears in every one of the four positions: v itself, 255 - v, v
        // again, and v * 7 mod 256, which runs through all 256 values because 7 is odd. For v = 3
        // the address is 3.252.3.21.
        const quint32 address = v << 24 | (255 - v) << 16 | v << 8 | ((v * 7) & 0xFF);
        const auto parsed = Ipv4Text::parse(Ipv4Text::format(address).view());
        ASSERT_TRUE(parsed.has_value()) << v;
        EXPECT_EQ(*parsed, address) << v;
    }
}

// Random texts of digits and dots (and the odd other byte) against the form
// written out plainly: four decimal parts of at most three digits, no
// leading zero, none above 255.
TEST(Ipv4Text, ReadsExactlyThePlainDottedForm)
{
    // The pattern allows only the shape of each part, so the 255 limit is checked separately
    // below.
    const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\."
                                                 "(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})$"));
    std::mt19937 random(11);
    // The explicit size of 20 keeps the trailing zero byte. The alphabet leans heavily toward
    // digits and dots so that valid addresses come up often.
    const QByteArray alphabet("0123456789......12x\0", 20);
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        QByteArray text;
        // Text lengths run from 0 to 16, which covers both too-short texts and four three-digit
        // parts with their dots.
        const int length = int(random() % 17);
        for (int k = 0; k < length; ++k)
            text += alphabet[int(random() % alphabet.size())];
        const auto match = form.match(QString::fromLatin1(text));
        std::optional<quint32> expected;
        // A text holding a zero byte is expected to fail whatever the pattern says, just as in the
        // zero-byte cases above.
        if (match.hasMatch() && !text.contains('\0')) {
            quint32 address = 0;
            bool inRange = true;
            for (int part = 1; part <= 4; ++part) {
                const uint value = match.captured(part).toUInt();
                inRange = inRange && value <= 255;
                // The parts are packed with the first one as the most significant byte, the same
                // layout that parse and format use.
                address = address << 8 | value;
            }
            if (inRange)
                expected = address;
        }
        ASSERT_EQ(Ipv4Text::parse(text), expected) << text.toStdString();
        accepted += expected.has_value();
    }
    // This guards against a generator that hardly ever produces a valid address, which would let
    // the comparison pass without proving anything.
    EXPECT_GT(accepted, 100); // the plain form came up often enough to count
}
