// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameListHolder.h"
#include "join/Windows1252.h"

#include <gtest/gtest.h>

using namespace vantix;

TEST(Windows1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    // All 256 byte values must come out unchanged after decoding and encoding back. 0x81, which
    // the code page leaves unassigned, decodes to U+0081, so it survives too.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Windows1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x99), QChar(0x2122));
    EXPECT_EQ(text.at(0x81), QChar(0x81));
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
    EXPECT_EQ(Windows1252::encode(text), all);
    // Characters the code page cannot hold, such as Ω, become '?', while € maps back to 0x80.
    EXPECT_EQ(Windows1252::encode(QString::fromUtf8("Ω€")), "?\x80");
}

TEST(GameListHolder, ReadersKeepTheListTheyTook)
{
    GameListHolder holder;
    EXPECT_TRUE(holder.codesForPort(27960).isEmpty());
    // Sixteen fields joined by 0xFF bytes form one list row whose ports field is ",27960,".
    const QByteArray row = QList<QByteArray>{"Q3", "Q3", "", "1", "1", "e", "p", "", ",27960,", "", "", "", "", "",
                                             "", ""}
                               .join(char(0xFF));
    holder.replace(Tgamelist::parse(row));
    // The handle taken here still shows the one-game list after replace, while the holder's own
    // lookups already see the empty list.
    const auto taken = holder.current();
    EXPECT_EQ(holder.codesForPort(27960), QList<QByteArray>{"Q3"});
    EXPECT_EQ(holder.defaultPortProbes().size(), 1);
    holder.replace(Tgamelist());
    EXPECT_TRUE(holder.codesForPort(27960).isEmpty());
    EXPECT_EQ(taken->count(), 1);
}
