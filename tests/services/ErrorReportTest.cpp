// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Tpacket.h"
#include "services/AppMessages.h"
#include "services/DebugLog.h"
#include "services/ErrorCodes.h"
#include "services/ErrorReporter.h"
#include "services/PacketPage.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace vantix;

// Covers the error path. errorMessage and errorLine map codes to fixed texts, with "Unknown Error
// Code [n]" for any code outside the table, and isPacketError tells which codes carry a packet.
// PacketPage turns a packet into an escaped, ASCII-only HTML page with a hex dump. ErrorReporter
// logs an alert line per report, drops reports during its hold-off, and writes packet.html for
// packet errors. A packet error reported from another thread reaches the reporter's reported
// signal through the event loop, while reportError arrives before the call returns.
TEST(ErrorCodes, ExactTexts)
{
    const std::pair<int, const char *> cases[] = {
        {-999, "This is a dummy error message used for testing"},
        {-100, "TgameUDP1.storeSourceChallenge challenge storage failed"},
        {-40, "A directory path for Vantix4s installation could not be found under HKEY_CURRENT_USER"},
        {-26, "FormCreate : A critical startup function failed"},
        {-21, "UpdateDebugInfo failed to update the debug area"},
        {-19,
         "TThreadParse.UpdateServerlist_Single failed trying to udpate serverlist nodes with server data"},
        {-3, "TgameUDP1.create could not activate UDP objects<BR><font color=red><B>HINT : </B>Please try "
             "selecting a correct network adapter from the Setup->Network section.</font>"},
        {-1, "TThreadParse.Execute crashed trying to parse packet data"},
        {-66, "Unknown Error Code [-66]"},
        {5, "Unknown Error Code [5]"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(errorMessage(code), QString::fromLatin1(text)) << code;
    EXPECT_EQ(errorLine(-48), "ERROR [-48] Save-State routine failed");
    EXPECT_TRUE(isPacketError(-62));
    EXPECT_TRUE(isPacketError(-2));
    // -62 and -2 count as packet errors while -58 does not.
    EXPECT_FALSE(isPacketError(-58));
}

TEST(PacketPage, HexDumpOfTwentyBytesHasTwoLinesSecondPadded)
{
    const QByteArray data("ABCDEFGHIJKLMNOPQRST");
    // The dump shows 16 bytes per line, with the text column padded to 16 characters and the hex
    // column to 48 (16 × 3). So the second line's four bytes get 12 spaces after QRST and 36 after
    // their 12 hex characters, with five spaces between the columns.
    const QByteArray dump = PacketPage::hexDump(data);
    const QByteArray expected = "<pre>\r\n"
                                "<span class=hex>ABCDEFGHIJKLMNOP</span>     <span class=hex>41 42 43 44 45 "
                                "46 47 48 49 4A 4B 4C 4D 4E 4F "
                                "50 </span>\r\n"
                                "<span class=hex>QRST            </span>     <span class=hex>51 52 53 54 " +
                                QByteArray(36, ' ') + "</span>\r\n</pre>";
    EXPECT_EQ(dump, expected);
}

TEST(PacketPage, BackslashAndNulAreMarkedControlBytesAreDots)
{
    // Of the six bytes, backslash and NUL get dl spans in both columns, space and 0x80 show as
    // dots, 0x7F becomes a numeric entity and < becomes &lt;. The 10 spaces fill the text column
    // to 16.
    const QByteArray data("\\\x00 \x7f\x80<", 6);
    const QByteArray dump = PacketPage::hexDump(data);
    EXPECT_TRUE(dump.contains(
        "<span class=hex><span class=dl>\\</span><span class=dl>.</span>.&#127;.&lt;          </span>"));
    EXPECT_TRUE(dump.contains("<span class=dl>5C</span> <span class=dl>00</span> 20 7F 80 3C "));
}

TEST(PacketPage, NetworkBytesAreEscaped)
{
    Tpacket packet;
    // The data mixes four 0xFF bytes with every HTML special character, so both kinds of escaping
    // are checked.
    packet.data = QByteArray("\xff\xff\xff\xffstatusResponse\n\\sv_hostname\\<script>alert(1)</script>&\"'");
    packet.ip = "10.0.0.1";
    packet.port = 27960;
    PacketPage::Info info;
    info.revisionText = "Revision 1.91";
    info.osVersion = "Test OS <1>";
    info.code = -1;
    info.message = errorMessage(-1);
    info.when = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QByteArray page = PacketPage::build(info, packet);
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_TRUE(page.contains("&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;&#39;"));
    // In the page itself, bytes above 0x7F appear as numeric entities such as &#255;, not as dots.
    EXPECT_TRUE(page.contains("&#255;&#255;&#255;&#255;statusResponse"));
    EXPECT_TRUE(
        page.startsWith("<html><head><title>Vantix Debug Packet Info</title><style type=\"text/css\">"));
    EXPECT_TRUE(page.contains("<b>Vantix version : </b> CVS Revision 1.91 123<br>"));
    EXPECT_TRUE(page.contains("<b>OS version : </b>Test OS &lt;1&gt;<br>"));
    EXPECT_TRUE(page.contains("<b>Error Code : </b>WM_ERRORHANDLER -1<br>"));
    EXPECT_TRUE(page.contains(
        "<b>Error Description : </b> TThreadParse.Execute crashed trying to parse packet data<br>"));
    EXPECT_TRUE(page.contains("<b>IP and Port : </b>10.0.0.1:27960<br><hr>"));
    EXPECT_TRUE(page.endsWith("</pre></body></html>"));
    // Every byte of the page must be below 0x80, so non-ASCII input never passes through raw.
    for (const char c : page)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(ErrorReporter, HoldOffDropsSecondReportUntilTicksPass)
{
    QTemporaryDir tmp;
    ErrorReporter reporter([&] { return tmp.path(); });
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    EXPECT_TRUE(reporter.report(-999));
    // The second report falls inside the hold-off, so report returns false and only one line is
    // logged.
    EXPECT_FALSE(reporter.report(-998));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][0].toInt(), LevelAlert);
    EXPECT_EQ(lines[0][1].toString(), "ERROR [-999] This is a dummy error message used for testing");
    // Ticking HoldOff::AfterError times ends the hold-off, after which the next report is
    // accepted.
    for (int i = 0; i < HoldOff::AfterError; ++i)
        reporter.holdOff().tick();
    EXPECT_TRUE(reporter.report(-3));
    EXPECT_EQ(lines.last()[1].toString(), "ERROR [-3] " + errorMessage(-3));
    // Neither of these reports writes packet.html, unlike the reportPacketError path in the next
    // test.
    EXPECT_FALSE(QFile::exists(tmp.path() + "/packet.html"));
}

TEST(ErrorReporter, PacketErrorFromAnotherThreadWritesThePage)
{
    QTemporaryDir tmp;
    ErrorReporter reporter([&] { return tmp.path(); });
    QSignalSpy reported(&reporter, &ErrorReporter::reported);
    std::thread worker([] {
        Tpacket packet;
        packet.data = "\\hostname\\x";
        packet.ip = "127.0.0.1";
        packet.port = 1;
        reportPacketError(-59, packet);
    });
    worker.join();
    // reported arrives through this thread's event loop, which wait() runs for up to five seconds,
    // and the page is checked only after that.
    ASSERT_TRUE(reported.wait(5000));
    EXPECT_EQ(reported[0][0].toInt(), -59);
    QFile page(tmp.path() + "/packet.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The backslashes in the packet data come out wrapped in dl spans in the written page as well.
    EXPECT_TRUE(page.readAll().contains("<span class=dl>\\</span>hostname<span class=dl>\\</span>x"));
}

TEST(ErrorReporter, ReportErrorOfDebugLogReachesReporter)
{
    ErrorReporter reporter([] { return QString(); });
    QSignalSpy reported(&reporter, &ErrorReporter::reported);
    reportError(-48, "save");
    ASSERT_EQ(reported.size(), 1);
    // The second signal argument is the bare message, without the "ERROR [-48]" prefix of
    // errorLine.
    EXPECT_EQ(reported[0][1].toString(), "Save-State routine failed");
}
