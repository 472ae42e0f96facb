// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/BinaryAddressList.h"
#include "files/ListImporter.h"
#include "services/DebugLog.h"
#include "support/TestData.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Lists each entry as "ip:port", in import order.
QStringList addresses(const ImportResult &result)
{
    QStringList out;
    for (const ListFileEntry &e : result.entries)
        out << e.server.ip.toString() + ":" + QString::number(e.server.port);
    return out;
}

QList<qsizetype> badLineNumbers(const ImportResult &result)
{
    QList<qsizetype> out;
    for (const ImportBadLine &bad : result.badLines)
        out << bad.line;
    return out;
}

ListImporter::Options fakeResolver()
{
    ListImporter::Options options;
    options.resolve = [](const QByteArray &host) -> QByteArray {
        return host == "long-host-name.example.org" ? "10.9.8.7" : "";
    };
    options.masterHint = "Q3";
    return options;
}

// One sample file with its expected detected format, its servers in order and the line numbers of
// its bad lines.
struct FormatCase
{
    const char *file;
    ImportFormat format;
    QStringList servers;
    QList<qsizetype> badLines;
};

} // namespace

// Every sample file must be detected as its own format and yield exactly the listed addresses and
// bad lines. sendQueries is expected for every format except the native one.
TEST(ListImport, EachTextFormatImportsItsAddresses)
{
    const QList<FormatCase> cases = {
        {"vantix4.lst",
         ImportFormat::Vantix4,
         {"10.0.0.1:27960", "10.0.0.2:27961", "10.0.0.3:27015", "10.0.0.5:28960"},
         {4}},
        {"tcp-type1.txt",
         ImportFormat::TcpConnectionData,
         {"192.0.2.1:27960", "192.0.2.2:27961", "192.0.2.4:28960"},
         {1}},
        {"ut2003.txt",
         ImportFormat::Ut2003Web,
         {"192.0.2.10:7777", "192.0.2.11:7787", "192.0.2.12:7777"},
         {3}},
        {"agsm.txt", ImportFormat::AgsmWeb, {"192.0.2.20:27015", "192.0.2.21:27016"}, {3}},
        {"gamespy.txt", ImportFormat::GamespyDelimited, {"192.0.2.30:27960", "192.0.2.31:27961"}, {}},
        {"vantix3.txt", ImportFormat::Vantix3, {"192.0.2.40:27960", "192.0.2.41:27961"}, {}},
        {"crlf.txt",
         ImportFormat::CrlfDelimited,
         {"10.0.0.1:27960", "10.9.8.7:27961", "10.0.0.3:27500"},
         {3, 5}},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.file);
        ListImporter importer(fakeResolver());
        const ImportResult result = importer.importFile(test::dataPath(QStringLiteral("lists/") + c.file));
        EXPECT_EQ(result.format, c.format);
        EXPECT_EQ(addresses(result), c.servers);
        EXPECT_EQ(badLineNumbers(result), c.badLines);
        EXPECT_EQ(result.badLineCount, c.badLines.size());
        EXPECT_EQ(result.sendQueries, c.format != ImportFormat::Vantix4);
        EXPECT_TRUE(result.error.isEmpty());
    }
}

// Native lines fill the server fields directly and keep the category from their first field. The
// NotQueried entry stays a placeholder, with a blank servertype.
TEST(ListImport, NativeLinesKeepTheirFieldsAndCategories)
{
    const ImportResult result = ListImporter().importFile(test::dataPath("lists/vantix4.lst"));
    ASSERT_EQ(result.entries.size(), 4u);
    const Tserverdata &first = result.entries[0].server;
    EXPECT_EQ(result.entries[0].category, CategoryUnfiltered);
    EXPECT_EQ(first.hostname, "Unfiltered one");
    EXPECT_EQ(first.gameport, 27960);
    EXPECT_EQ(first.actplayers, 3);
    EXPECT_EQ(first.maxplayers, 16);
    EXPECT_EQ(first.gametype, "Q3");
    EXPECT_EQ(first.modtype, "baseq3");
    EXPECT_EQ(first.map, "q3dm17");
    EXPECT_EQ(first.servertype, 'd');
    EXPECT_EQ(first.ostype, 'l');
    EXPECT_EQ(first.ping, 42);
    EXPECT_EQ(first.country, "DE");
    EXPECT_EQ(first.serverver, "ioq3 1.36");
    EXPECT_EQ(first.passworded, 0);
    EXPECT_EQ(result.entries[1].category, CategoryFiltered);
    EXPECT_EQ(result.entries[1].server.hostname, "Filtered, two");
    EXPECT_EQ(result.entries[1].server.passworded, 1);
    EXPECT_EQ(result.entries[2].category, CategoryNotQueried);
    EXPECT_TRUE(result.entries[2].server.isPlaceholder());
    EXPECT_EQ(result.entries[2].server.servertype, ' ');
    // No fifteenth field: passworded stays as the placeholder has it.
    EXPECT_EQ(result.entries[3].server.passworded, 0);
    EXPECT_EQ(result.entries[3].server.gametype, "Call of Duty");
}

// The TCP connection data carries no game, so each entry takes the master hint as its gametype and
// stays an unqueried placeholder. autoQuery set to false turns sendQueries off.
TEST(ListImport, TcpDataCarriesTheMasterHint)
{
    ListImporter::Options options;
    options.masterHint = "WARSOW";
    options.autoQuery = false;
    const ImportResult result = ListImporter(options).importFile(test::dataPath("lists/tcp-type1.txt"));
    ASSERT_EQ(result.entries.size(), 3u);
    EXPECT_EQ(result.entries[0].server.gametype, "WARSOW");
    EXPECT_EQ(result.entries[0].category, CategoryNotQueried);
    EXPECT_TRUE(result.entries[0].server.isPlaceholder());
    EXPECT_FALSE(result.sendQueries);
}

// Lines already held in memory go through the same detection. The backslash-separated ip pairs
// ending in "\final\" are read as TcpConnectionData.
TEST(ListImport, HeldLinesFromTheMasterClient)
{
    const ImportResult result =
        ListImporter().importLines({"\\ip\\192.0.2.1:27960\\ip\\192.0.2.2:27961\\final\\"});
    EXPECT_EQ(result.format, ImportFormat::TcpConnectionData);
    EXPECT_EQ(addresses(result), (QStringList{"192.0.2.1:27960", "192.0.2.2:27961"}));
}

// Only the first line decides the format: "ip:port" means CrlfDelimited, while tab- and
// comma-separated lines are not recognised.
TEST(ListImport, DetectionByTheFirstLine)
{
    EXPECT_EQ(ListImporter::detect("10.0.0.1:27960"), ImportFormat::CrlfDelimited);
    EXPECT_EQ(ListImporter::detect("10.0.0.1\t27960"), ImportFormat::Unrecognised);
    EXPECT_EQ(ListImporter::detect("a,b,c"), ImportFormat::Unrecognised);
    EXPECT_EQ(ListImporter::detect("1\xff"), ImportFormat::CrlfDelimited); // too short for the native format
    EXPECT_EQ(ListImporter::formatName(ImportFormat::GamespyDelimited), "Gamespy | delimited list");

    // An unrecognised file yields no entries and asks for no queries.
    const ImportResult result = ListImporter().importFile(test::dataPath("lists/one-tab.txt"));
    EXPECT_EQ(result.format, ImportFormat::Unrecognised);
    EXPECT_TRUE(result.entries.empty());
    EXPECT_FALSE(result.sendQueries);
}

// The expected log levels are 2 for the start message, 1 for the missing file and 10 for the
// finish message.
TEST(ListImport, MissingFileIsLoggedAndYieldsNothing)
{
    QStringList lines;
    const auto connection =
        QObject::connect(&DebugLog::instance(), &DebugLog::line, [&](int level, const QString &text) {
            lines << QString::number(level) + " " + text;
        });
    const ImportResult result = ListImporter().importFile("/nonexistent/list.lst");
    // Disconnected straight after the import, because the lambda captures the local `lines` by
    // reference.
    QObject::disconnect(connection);
    EXPECT_TRUE(result.fileMissing);
    EXPECT_TRUE(result.entries.empty());
    EXPECT_EQ(lines, (QStringList{"2 Attempting to import list /nonexistent/list.lst",
                                  "1 Importlist - the file /nonexistent/list.lst does not exist!",
                                  "10 Import list finished."}));
}

// The importer is fed from a device in batches of 1000, with progress reports, while bad lines are
// counted.
TEST(ListImport, LargeInputIsStreamedInBatchesWithProgress)
{
    // 5000 good lines with garbage mixed in: bad lines are counted with their
    // numbers, every good line still arrives.
    QByteArray data;
    for (int i = 0; i < 5000; ++i) {
        // i / 250 and i % 250 make distinct addresses; for example, i = 4999 gives 10.1.19.249.
        data += "10.1." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250) + ":27960\n";
        // This is true for i = 500, 1500, 2500, 3500 and 4500, giving five garbage lines. Each
        // ends in CR only, and the next good line still counts, so CR alone ends a line. The
        // binary tail makes the sixth bad line.
        if (i % 1000 == 500)
            data += "garbage:line:" + QByteArray::number(i) + "\r";
    }
    data += QByteArray(300, char(0xFE)) + ":1\n"; // binary tail
    QBuffer device(&data);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));

    qsizetype batches = 0;
    qsizetype received = 0;
    QList<qint64> positions;
    ListImporter::Options options;
    // 5000 good lines in batches of 1000 make exactly five batches. Since the batch callback takes
    // the entries, result.entries stays empty.
    options.batchSize = 1000;
    options.batch = [&](std::vector<ListFileEntry> &&batch) {
        ++batches;
        received += qsizetype(batch.size());
    };
    // A total of -1 is recorded as -1 and marks the final report. Earlier positions must not
    // decrease.
    options.progress = [&](qint64 position, qint64 total) { positions << (total == -1 ? -1 : position); };
    const ImportResult result = ListImporter(options).importDevice(device, data.size());

    EXPECT_EQ(result.imported, 5000);
    EXPECT_EQ(received, 5000);
    EXPECT_EQ(batches, 5);
    EXPECT_TRUE(result.entries.empty());
    EXPECT_EQ(result.badLineCount, 6);
    ASSERT_FALSE(result.badLines.isEmpty());
    EXPECT_EQ(result.badLines.first().line, 502);
    ASSERT_GE(positions.size(), 2);
    EXPECT_EQ(positions.last(), -1);
    // The final -1 is left out of the order check.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end() - 1));
}

// `cancelled` returns true from the start, yet 256 entries are expected. So the test requires the
// importer to read that many lines before it first honours the flag.
TEST(ListImport, CancelStopsWithWhatWasRead)
{
    QByteArray data;
    for (int i = 0; i < 3000; ++i)
        data += "10.2.0." + QByteArray::number(i % 250) + ":27960\n";
    QBuffer device(&data);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ListImporter::Options options;
    options.cancelled = [] { return true; };
    const ImportResult result = ListImporter(options).importDevice(device, data.size());
    EXPECT_EQ(result.imported, 256);
}

// Each accepted binary entry becomes an unqueried entry whose gameport equals its port. Parsing
// stops at the first entry marked as the end.
TEST(BinaryList, EntriesUntilTheEndMarker)
{
    const QByteArray bytes = QByteArray::fromHex("7E41030000"
                                                 "0A000001 6B6D" // second octet 0: skipped
                                                 "C0A80201 E06D" // 192.168.2.1:28128
                                                 "0A010203 3930" // 10.1.2.3:12345
                                                 "0A010204 0000" // port 0: end
                                                 "0A010205 3930");
    const auto entries = BinaryAddressList::parse(bytes);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].server.ip, "192.168.2.1");
    EXPECT_EQ(entries[0].server.port, 28128);
    EXPECT_EQ(entries[0].server.gameport, 28128);
    EXPECT_EQ(entries[1].server.ip, "10.1.2.3");
    EXPECT_EQ(entries[1].server.port, 12345);
    EXPECT_EQ(entries[1].category, CategoryNotQueried);

    EXPECT_TRUE(BinaryAddressList::parse(QByteArray::fromHex("7E41030001C00002016B6D")).empty());
    EXPECT_TRUE(BinaryAddressList::parse(QByteArray::fromHex("7E4103")).empty());
    // A short tail ends the list quietly.
    EXPECT_EQ(BinaryAddressList::parse(QByteArray::fromHex("7E41030000C0A802016B6DC0")).size(), 1u);
    // First octet 0 ends it too.
    EXPECT_TRUE(BinaryAddressList::parse(QByteArray::fromHex("7E4103000000000201 6B6D")).empty());
}

namespace {

// One raw input with its expected format, its good addresses, the line number of its first bad
// line and the number of bad lines.
struct BadInputCase
{
    const char *name;
    QByteArray bytes;
    ImportFormat format;
    QStringList servers;
    qsizetype firstBadLine; // 0: none
    qsizetype badLines;
};

// Builds a fifteen-field native line in category 1 with the given address, port and name. The
// other fields are fixed.
QByteArray nativeLine(const char *ip, int port, const char *name)
{
    return QByteArray("1\xff") + ip + "\xff" + QByteArray::number(port) + "\xff" + name +
           "\xff"
           "2\xff"
           "16\xff"
           "0\xffQ3\xff"
           "baseq3\xffq3dm17\xff"
           "dl\xff"
           "40\xff"
           "DE\xffioq3\xff"
           "0\xff";
}

// A device that makes up a long file as it is read: a line, then a single
// line of binary noise of the given size, then more lines.
class HugeDevice : public QIODevice
{
public:
    // Produces head, noise and tail bytes from the read position alone, so a file of any length is
    // made up without being held in memory.
    HugeDevice(QByteArray head, qint64 noise, QByteArray tail)
        : m_head(std::move(head)), m_tail(std::move(tail)), m_noise(noise)
    {
    }
    // Being sequential, the device cannot seek and has no known size, which is why the test passes
    // -1 as the total.
    bool isSequential() const override { return true; }

protected:
    // Fills up to `max` bytes by working out, for the current position, whether it falls in the
    // head, the noise or the tail. One call may cross from one region into the next.
    qint64 readData(char *data, qint64 max) override
    {
        qint64 done = 0;
        while (done < max) {
            const qint64 at = m_pos + done;
            if (at < m_head.size()) {
                const qint64 n = std::min(max - done, m_head.size() - at);
                memcpy(data + done, m_head.constData() + at, size_t(n));
                done += n;
            } else if (at < m_head.size() + m_noise) {
                const qint64 n = std::min(max - done, m_head.size() + m_noise - at);
                for (qint64 i = 0; i < n; ++i)
                    data[done + i] = char(0x80 | ((at + i) * 7 % 113)); // never a line break
                done += n;
            } else {
                const qint64 off = at - m_head.size() - m_noise;
                const qint64 n = std::min(max - done, m_tail.size() - off);
                // Once the tail is used up, fewer bytes than asked are returned, and 0 at the very
                // end, which ends the data.
                if (n <= 0)
                    break;
                memcpy(data + done, m_tail.constData() + off, size_t(n));
                done += n;
            }
        }
        m_pos += done;
        return done;
    }
    // The device is read-only, so every write fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_noise;
    // Counts the bytes already handed out. It is advanced once per readData call by the number of
    // bytes produced.
    qint64 m_pos = 0;
};

} // namespace

TEST(ListImport, BadInputKeepsTheGoodLinesAndNamesTheFirstBadOne)
{
    const QByteArray good =
        nativeLine("10.0.0.1", 27960, "One") + "\r\n" + nativeLine("10.0.0.2", 27961, "Two");
    const QList<BadInputCase> cases = {
        {"truncated native list",
         good + "\r\n" + nativeLine("10.0.0.3", 27962, "Three").left(14),
         ImportFormat::Vantix4,
         {"10.0.0.1:27960", "10.0.0.2:27961"},
         3,
         1},
        {"mixed formats",
         good + "\n10.0.0.9:27960\n192.0.2.1\t0\t7777\n" + nativeLine("10.0.0.4", 1, "Four"),
         ImportFormat::Vantix4,
         {"10.0.0.1:27960", "10.0.0.2:27961", "10.0.0.4:1"},
         3,
         2},
        // An address longer than its field would be cut into another host's.
        {"native address too long",
         nativeLine("long-host-name.example.org", 27960, "Long") + "\n" + good,
         ImportFormat::Vantix4,
         {"10.0.0.1:27960", "10.0.0.2:27961"},
         1,
         1},
        // Short pieces between the line breaks of binary data are passed
        // over like short lines; the first long one is the first bad line.
        {"binary tail",
         "10.0.0.1:27960\n10.0.0.2:27961\n" +
             QByteArray::fromHex("89504e470d0a1a0a deadbeefcafebabe0011 3a99 0a"),
         ImportFormat::CrlfDelimited,
         {"10.0.0.1:27960", "10.0.0.2:27961"},
         5,
         1},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "10.0.0.1:27960\r\n10.0.0.2:27961\r\n",
         ImportFormat::CrlfDelimited,
         {"10.0.0.1:27960", "10.0.0.2:27961"},
         0,
         0},
        {"binary file",
         QByteArray::fromHex("7f454c460201010000000000000000000300"
                             "3e000100000000000000002c0a2c2c2c2c"),
         ImportFormat::Unrecognised,
         {},
         0,
         0},
    };
    for (const BadInputCase &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const ImportResult result = ListImporter().importDevice(device, bytes.size());
        EXPECT_EQ(result.format, c.format);
        EXPECT_EQ(addresses(result), c.servers);
        EXPECT_EQ(result.badLineCount, c.badLines);
        // The summary starts with the number of servers imported and names the first bad line as
        // "line N: ". It is empty when nothing went wrong, and says nothing was imported for an
        // unrecognised file.
        const QString message = ListImporter::problemText("list.txt", result);
        if (c.firstBadLine > 0) {
            ASSERT_FALSE(result.badLines.isEmpty());
            EXPECT_EQ(result.badLines.first().line, c.firstBadLine);
            EXPECT_TRUE(message.contains(QStringLiteral("line %1: ").arg(c.firstBadLine)))
                << message.toStdString();
            EXPECT_TRUE(message.startsWith(QString::number(c.servers.size()) + " server"))
                << message.toStdString();
        } else if (c.format == ImportFormat::Unrecognised) {
            EXPECT_TRUE(message.contains("Nothing was imported")) << message.toStdString();
        } else {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        }
    }
    // Binary bytes of a bad line are not put into the message as they are.
    QByteArray bytes = "10.0.0.1:27960\n\x01\x02garbage\xfe\xfd:1\n";
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const QString message = ListImporter::problemText("x%6.txt", ListImporter().importDevice(device, -1));
    EXPECT_EQ(message,
              "1 server was imported from x%6.txt (CRLF delimited list). 1 line could not be read and "
              "was skipped; the first is line 2: ??garbage??:1");
}

TEST(ListImport, HundredMegabyteLineIsSkippedWithBoundedReading)
{
    // 100 MB of noise without a line break between good lines: one bad line,
    // read through in chunks, and the lines after it still count.
    HugeDevice device("10.0.0.1:27960\n", 100LL * 1024 * 1024, "\n10.0.0.2:27961\n10.0.0.3:27962\n");
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const ImportResult result = ListImporter().importDevice(device, -1);
    EXPECT_EQ(result.format, ImportFormat::CrlfDelimited);
    EXPECT_EQ(addresses(result), (QStringList{"10.0.0.1:27960", "10.0.0.2:27961", "10.0.0.3:27962"}));
    EXPECT_EQ(result.badLineCount, 1);
    ASSERT_EQ(result.badLines.size(), 1);
    EXPECT_EQ(result.badLines.first().line, 2);
    EXPECT_LE(result.badLines.first().text.size(), 200);
    EXPECT_TRUE(result.error.isEmpty());
}
