// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ListExporter.h"
#include "files/ListImporter.h"
#include "files/NativeListFormat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace vantix;

namespace {

// Builds a server in which every field differs from its default, so a round trip shows each field.
// The port is passed twice, and the round-trip test later expects gameport to equal port.
Tserverdata sample(const QByteArray &name, const QByteArray &ip, int port)
{
    Tserverdata s = Tserverdata::filePlaceholder(ip, port, port);
    s.hostname = name;
    s.actplayers = 3;
    s.maxplayers = 16;
    s.resplayers = 2;
    s.gametype = "Q3";
    s.modtype = "baseq3";
    s.map = "q3dm17";
    s.servertype = 'd';
    s.ostype = 'l';
    s.ping = 48;
    s.country = "NL";
    s.serverver = "ioq3 1.36";
    s.passworded = 1;
    return s;
}

// A file that cannot be opened reads as an empty array, so a missing file simply fails the
// comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Cycles through the categories by index: with three categories, server 3 gets categories[0]. Each
// row holds a pointer into `servers`, so that vector must outlive the rows and must not be
// resized.
std::vector<ListFileRow> rowsOf(const std::vector<Tserverdata> &servers, const std::vector<int> &categories)
{
    std::vector<ListFileRow> rows;
    for (size_t i = 0; i < servers.size(); ++i)
        rows.push_back({categories[i % categories.size()], &servers[i]});
    return rows;
}

} // namespace

// The native line has fifteen fields, each followed by a 0xFF byte, the last one included. The
// category comes first (CategoryFiltered is written as "1"), and servertype and ostype share one
// field as two characters, "dl".
TEST(ListExport, NativeLineLayout)
{
    const QByteArray line =
        NativeListFormat::formatLine(CategoryFiltered, sample("My server", "10.0.0.1", 27960));
    EXPECT_EQ(line, QByteArray("1\xff"
                               "10.0.0.1\xff"
                               "27960\xffMy server\xff"
                               "3\xff"
                               "16\xff"
                               "2\xffQ3\xff"
                               "baseq3\xffq3dm17\xff"
                               "dl\xff"
                               "48\xffNL\xffioq3 1.36\xff"
                               "1\xff"));
}

// Text fields may contain the 0xFF separator and line breaks. On export each 0xFF becomes 'y' and
// each CR or LF becomes a space, so a field can never add fields or lines. For example,
// "two\r\nlines\rhere\n" comes back as "two  lines here ".
TEST(ListExport, SeparatorsAndLineBreaksInFieldsRoundTrip)
{
    std::vector<Tserverdata> servers = {
        sample("plain", "10.0.0.1", 27960),
        sample("evil\xff"
               "7\xff"
               "10.0.0.9\xff",
               "10.0.0.2", 27961),
        sample("two\r\nlines\rhere\n", "10.0.0.3", 27962),
        sample("caf\xe9 \xff\xff", "10.0.0.4", 27963),
    };
    servers[2].map = "map\xffwith";
    servers[3].servertype = char(0xFF);
    servers[3].ostype = '\n';
    QTemporaryDir dir;
    const QString path = dir.filePath("tab.lst");
    // With three categories and four servers, the fourth server wraps around to
    // CategoryUnfiltered.
    const auto rows = rowsOf(servers, {CategoryUnfiltered, CategoryFiltered, CategoryNotQueried});
    const auto written = ListExporter::exportFile(ExportFormat::List, path, rows);
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(written.written, 4);

    const ImportResult back = ListImporter().importFile(path);
    // A file written in the List format is detected on reading as the native Vantix4 format.
    ASSERT_EQ(back.format, ImportFormat::Vantix4);
    ASSERT_EQ(back.entries.size(), servers.size());
    EXPECT_EQ(back.badLineCount, 0);
    EXPECT_EQ(back.entries[0].server.hostname, "plain");
    EXPECT_EQ(back.entries[0].category, CategoryUnfiltered);
    EXPECT_EQ(back.entries[1].server.hostname, "evily7y10.0.0.9y");
    EXPECT_EQ(back.entries[1].server.ip, "10.0.0.2");
    EXPECT_EQ(back.entries[1].server.port, 27961);
    EXPECT_EQ(back.entries[1].category, CategoryFiltered);
    EXPECT_EQ(back.entries[2].server.hostname, "two  lines here ");
    EXPECT_EQ(back.entries[2].server.map, "mapywith");
    EXPECT_EQ(back.entries[2].category, CategoryNotQueried);
    EXPECT_EQ(back.entries[3].server.hostname, "caf\xe9 yy");
    EXPECT_EQ(back.entries[3].server.servertype, 'y');
    EXPECT_EQ(back.entries[3].server.ostype, ' ');
    for (size_t i = 0; i < servers.size(); ++i) {
        const Tserverdata &a = servers[i];
        const Tserverdata &b = back.entries[i].server;
        EXPECT_EQ(b.actplayers, a.actplayers);
        EXPECT_EQ(b.maxplayers, a.maxplayers);
        EXPECT_EQ(b.resplayers, a.resplayers);
        EXPECT_EQ(b.ping, a.ping);
        EXPECT_EQ(b.country, a.country);
        EXPECT_EQ(b.serverver, a.serverver);
        EXPECT_EQ(b.passworded, a.passworded);
        // `sample` set gameport equal to port, so the round trip must keep that.
        EXPECT_EQ(b.gameport, a.port);
    }
}

// "Plain name" contains a space yet stays unquoted. The name with a comma and quotes is wrapped in
// quotes and each inner quote is doubled. A CSV line holds the address as ip:port, then ten
// fields; version and passworded are not written.
TEST(ListExport, CsvQuotesOnlyWhatNeedsIt)
{
    const Tserverdata plain = sample("Plain name", "10.0.0.1", 27960);
    EXPECT_EQ(ListExporter::csvLine(plain), "10.0.0.1:27960,Plain name,3,16,2,Q3,baseq3,q3dm17,dl,48,NL");
    const Tserverdata comma = sample("Fast, \"fun\" & free", "10.0.0.2", 27961);
    EXPECT_EQ(ListExporter::csvLine(comma),
              "10.0.0.2:27961,\"Fast, \"\"fun\"\" & free\",3,16,2,Q3,baseq3,q3dm17,dl,48,NL");
}

// The optional category argument limits output to rows of that category; without it, every row is
// written. IpList lines end in LF and CSV lines in CRLF.
TEST(ListExport, CategoryExportsAndOtherFormats)
{
    std::vector<Tserverdata> servers = {sample("a", "10.0.0.1", 27960), sample("b", "10.0.0.2", 27015),
                                        sample("c", "10.0.0.3", 27500)};
    servers[1].gametype = "Source";
    servers[2].gametype = "Unknown";
    const auto rows = rowsOf(servers, {CategoryFiltered, CategoryUnfiltered, CategoryFiltered});
    QTemporaryDir dir;

    ASSERT_TRUE(
        ListExporter::exportFile(ExportFormat::IpList, dir.filePath("ip.txt"), rows, CategoryFiltered).ok);
    EXPECT_EQ(readAll(dir.filePath("ip.txt")), "10.0.0.1:27960\n10.0.0.3:27500\n");

    ASSERT_TRUE(
        ListExporter::exportFile(ExportFormat::Csv, dir.filePath("u.csv"), rows, CategoryUnfiltered).ok);
    EXPECT_EQ(readAll(dir.filePath("u.csv")), "10.0.0.2:27015,b,3,16,2,Source,baseq3,q3dm17,dl,48,NL\r\n");

    // The Qstat lines take a prefix from the game type: Q3 gives "Q3S", Source gives "A2S", and
    // Unknown gives no prefix.
    ASSERT_TRUE(ListExporter::exportFile(ExportFormat::Qstat, dir.filePath("hosts"), rows).ok);
    EXPECT_EQ(readAll(dir.filePath("hosts")), "Q3S 10.0.0.1:27960\nA2S 10.0.0.2:27015\n10.0.0.3:27500\n");

    ASSERT_TRUE(ListExporter::exportFile(ExportFormat::Json, dir.filePath("list.json"), rows).ok);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(readAll(dir.filePath("list.json")), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonArray array = json.array();
    ASSERT_EQ(array.size(), 3);
    const QJsonObject first = array.at(0).toObject();
    EXPECT_EQ(first.value("hostname").toString(), "a");
    EXPECT_EQ(first.value("ip").toString(), "10.0.0.1");
    EXPECT_EQ(first.value("port").toInt(), 27960);
    EXPECT_EQ(first.value("maxplayers").toInt(), 16);
    EXPECT_EQ(first.value("servertype").toString(), "d");
    EXPECT_EQ(first.value("category").toInt(), CategoryFiltered);
    EXPECT_TRUE(first.value("players").isArray());

    // An empty row list still produces a valid, empty JSON array.
    ASSERT_TRUE(ListExporter::exportFile(ExportFormat::Json, dir.filePath("empty.json"), {}).ok);
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(dir.filePath("empty.json"))).array().isEmpty());
}

// A row with a null server pointer is skipped and not counted in `written`.
TEST(ListExport, RowsWithoutAServerAreSkipped)
{
    const Tserverdata s = sample("a", "10.0.0.1", 27960);
    const std::vector<ListFileRow> rows = {{CategoryFiltered, nullptr}, {CategoryFiltered, &s}};
    QTemporaryDir dir;
    const auto result = ListExporter::exportFile(ExportFormat::IpList, dir.filePath("ip.txt"), rows);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.written, 1);
}

// A save that fails partway must leave the old file unchanged and leave no other file in the
// directory.
TEST(ListExport, FailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.lst");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous contents\n");
    }
    // 2000 rows with 90-byte names come to far more than the 4096-byte limit set below, so the
    // write is sure to fail partway.
    std::vector<Tserverdata> servers(2000, sample(QByteArray(90, 'n'), "10.0.0.1", 27960));
    const auto rows = rowsOf(servers, {CategoryFiltered});

    // A file-size limit makes the disk "full" after 4 KiB, even for root.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Past RLIMIT_FSIZE, POSIX sends SIGXFSZ, which ends the process by default. Ignoring it makes
    // the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const auto result = ListExporter::exportFile(ExportFormat::List, path, rows);
    // The limit and the handler are restored straight after the call, so the checks below and
    // later tests write without the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(readAll(path), "previous contents\n");
    // Only the original file is left; the export left nothing else in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.lst"});
}
