// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HostAddresses.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <gtest/gtest.h>

using namespace vantix;

// The engine used Qt's network classes for these before; the adapter
// setting counts in the interface order, so the lists must agree exactly.
TEST(HostAddresses, LocalAddressesAreQtsInItsOrder)
{
    // Builds the reference list from Qt: the IPv4 addresses of all interfaces, in Qt's order, as
    // host-order integers. IPv6 entries are dropped, so only the two IPv4 sequences are compared.
    std::vector<quint32> qt;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            qt.push_back(a.toIPv4Address());
    const std::vector<quint32> ours = HostAddresses::localIpv4();
    // Comparing the vectors checks order as well as content, so the same addresses in a different
    // order still fail.
    EXPECT_EQ(ours, qt);
    // This lookup would fail if the list held the loopback address in network byte order instead
    // of host order.
    EXPECT_NE(std::find(ours.begin(), ours.end(), 0x7F000001u), ours.end()) << "loopback is always up";
}

TEST(HostAddresses, Ipv4LiteralsAsQtReadsThem)
{
    struct Case
    {
        const char *text;
        std::optional<quint32> expected;
    };
    // Each case pairs a text with its host-order value, or with nullopt where the text must be
    // refused. For example, in "127.1" the 127 is the first byte and the 1 fills the remaining
    // three bytes, giving 0x7F000001. In "10.1.2" the 2 fills the last two bytes, giving
    // 0x0A010002. In "0300.0250.1.1" the octal 0300 is 192 and 0250 is 168.
    const Case cases[] = {
        {"192.168.1.20", 0xC0A80114u},    {"127.1", 0x7F000001u},      // fewer parts: the last fills the rest
        {"10.1.2", 0x0A010002u},          {"0x7f.0.0.1", 0x7F000001u}, // hex part
        {"0300.0250.1.1", 0xC0A80101u},                                // octal parts
        {"4294967295", 0xFFFFFFFFu},                                   // one number
        {"255.255.255.255", 0xFFFFFFFFu}, {"256.1.1.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},      {" 1.2.3.4\t", 0x01020304u},
        {"1.2.3.4 junk", std::nullopt}, // inet_aton would take this
        {"1.2 .3.4", std::nullopt},       {"", std::nullopt},
        {"host.example", std::nullopt},   {"::1", std::nullopt},
        {"1.2.3.", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HostAddresses::parseIpv4(c.text), c.expected);
        QHostAddress qt;
        // Qt parses each text too, so every case pins the same verdict for both parsers. Qt reads
        // "::1" as an address, but it is counted as refused because only the IPv4 protocol counts
        // here.
        const bool qtTakes =
            qt.setAddress(QString::fromLatin1(c.text)) && qt.protocol() == QAbstractSocket::IPv4Protocol;
        EXPECT_EQ(qtTakes, c.expected.has_value());
        if (qtTakes && c.expected) {
            EXPECT_EQ(qt.toIPv4Address(), *c.expected);
        }
    }
    // isAddressLiteral, unlike parseIpv4, also accepts IPv6 literals, including one with a "%"
    // scope suffix. It still refuses plain names.
    EXPECT_TRUE(HostAddresses::isAddressLiteral("::1"));
    EXPECT_TRUE(HostAddresses::isAddressLiteral("fe80::1%lo"));
    EXPECT_TRUE(HostAddresses::isAddressLiteral("127.1"));
    EXPECT_FALSE(HostAddresses::isAddressLiteral("localhost"));
}

TEST(HostAddresses, NamesResolveAsQtResolvesThem)
{
    EXPECT_EQ(HostAddresses::lookupIpv4("localhost"), std::optional<quint32>(0x7F000001u));
    // An address literal given to lookupIpv4 comes back as its own host-order value.
    EXPECT_EQ(HostAddresses::lookupIpv4("10.0.0.7"), std::optional<quint32>(0x0A000007u));
    // A reserved name that never resolves; no network is asked.
    EXPECT_EQ(HostAddresses::lookupIpv4("no-such-host.invalid"), std::nullopt);
    EXPECT_EQ(HostAddresses::lookupIpv4(""), std::nullopt);
    // Qt's resolver must also find localhost, so a failure above points to HostAddresses and not
    // to the machine's name service.
    const QHostInfo qt = QHostInfo::fromName(QStringLiteral("localhost"));
    ASSERT_FALSE(qt.addresses().isEmpty());
}
