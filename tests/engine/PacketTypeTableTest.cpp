// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PacketTypeTable.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {
// Prepends the four 0xFF bytes that begin the out-of-band replies in the table below.
QByteArray ff(const QByteArray &text)
{
    return QByteArray("\xFF\xFF\xFF\xFF") + text;
}
} // namespace

// Each case gives the raw datagram, the steam flag and the expected type name; an empty name means
// the datagram has no known type.
TEST(PacketTypeTable, EveryRowAndItsOverrides)
{
    struct Case
    {
        QByteArray data;
        bool steam;
        const char *type;
    };
    // The byte after getserversResponse decides the type: other bytes or none give sof2, a
    // backslash gives q3, a space gives ef2, and without the 0xFF header the list still reads as
    // q3. The "f\n" list depends on the steam flag and, when the flag is off, on size: 4 + 2 +
    // 1494 = 1500 bytes stays hl_serverlist, while 1506 bytes is hl_serverlist_large.
    const Case cases[] = {
        {ff("getserversResponse\x01\x02"), true, "sof2_serverlist"},
        {ff("getserversResponse"), true, "sof2_serverlist"},
        {ff("getserversResponse\\\x7F\0\0\1"), true, "q3_serverlist"},
        {QByteArray("\xFF\xFFservers\0", 10), true, "d3_serverlist"},
        {ff("getserversResponse \\abc"), true, "ef2_serverlist"},
        {"getserversResponse\\\x7F\x00\x00\x01", true, "q3_serverlist"},
        {QByteArray("\x00\x04\x05\x06\x07hostname\0x\0", 16), true, "gamespy2"},
        {"\\hostname\\x\\final\\", true, "gamespy"},
        {"c**b\x01\x02", true, "tribes"},
        {QByteArray("\x9E\x4C\x23\x00\x00\xCE", 6), true, "savage"},
        {ff("n\\hostname\\x\n"), true, "qw"},
        {ff("print\n\\mapname\\q2dm1\n"), true, "q2"},
        {ff("info\n"), true, "wsw_info"},
        {ff("statusResponse\n\\x\\y\n"), true, "q3"},
        {ff("infoResponse\n\\x\\y"), true, "q3_infostring"},
        {QByteArray("\xFF\xFFinfoResponse\0", 15), true, "d3"},
        {ff("infostringresponse\0\\x\\y"), true, "hl_infostring"},
        {ff("E\x02\x00"), true, "hl_rules"},
        {ff("m127.0.0.1:27015"), true, "hl_details"},
        {ff("D\x00"), true, "hl_players"},
        {ff("I\x30"), true, "sq_details"},
        {ff("d\n\x01\x02\x03\x04\x69\x87"), true, "hl_serverlist"},
        {ff("disconnect"), true, ""},
        {ff("f\n\x01\x02\x03\x04\x69\x87"), true, "steam_serverlist"},
        {ff("f\n\x01\x02\x03\x04\x69\x87"), false, "hl_serverlist"},
        {ff("f\n") + QByteArray(1500, '\x01'), false, "hl_serverlist_large"},
        {ff("f\n") + QByteArray(1494, '\x01'), false, "hl_serverlist"}, // exactly 1500 bytes
        {QByteArray("\xFF\xFF\xFF", 3), true, ""},
        {QByteArray(), true, ""},
        {ff("Z"), true, ""},
        {QByteArray("\x00\x04\x05\x06", 4), true, ""},
    };
    // The data is printed in hex on failure because most cases hold bytes that cannot be printed.
    for (const Case &c : cases)
        EXPECT_EQ(packetTypeOf(c.data, c.steam), QByteArray(c.type)) << c.data.toHex().toStdString();
}

// Captured replies from real servers, all read with the steam flag set. Different games share one
// type, for example the Call of Duty and Warsow status replies both read as q3 and Quake 4 reads
// as d3.
TEST(PacketTypeTable, RealRepliesGetTheirTypes)
{
    struct Case
    {
        const char *file;
        const char *type;
    };
    const Case cases[] = {
        {"reference/quake3-getstatus-1.bin", "q3"},
        {"reference/cod-getstatus-1.bin", "q3"},
        {"reference/warsow-getstatus-1.bin", "q3"},
        {"reference/quake2-status-1.bin", "q2"},
        {"reference/quakeworld-status-megatf.bin", "qw"},
        {"reference/doom3-getinfo-1.bin", "d3"},
        {"reference/quake4-getinfo-1.bin", "d3"},
        {"reference/source-info-csgo.bin", "sq_details"},
        {"reference/goldsrc-cs16-2-info-m.bin", "hl_details"},
        {"reference/source-players-wiki.bin", "hl_players"},
        {"reference/source-rules-wiki-cs16.bin", "hl_rules"},
        {"reference/gamespy-ut-3-part1.bin", "gamespy"},
        {"reference/quakeworld-master-d-reply.bin", "hl_serverlist"},
        {"captures/oa-getstatus.bin", "q3"},
        {"captures/oa-getinfo.bin", "q3_infostring"},
        {"captures/mvdsv-status.bin", "qw"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(packetTypeOf(test::readData(c.file), true), QByteArray(c.type)) << c.file;
}
