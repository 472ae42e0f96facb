// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a list for its addresses alone gives what the records would hold.
#include "files/ListImporter.h"
#include "support/TestData.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Pairs an import result with each server rendered by `shown`, so the record path and the address
// path can be compared as plain byte lists.
struct Read
{
    ImportResult result;
    QList<QByteArray> servers; // "ip:port game"
};

// Both readers build their options here, so they share one resolver and one master hint. Any
// difference between them then comes only from how addresses are delivered. The resolver answers
// for a single host name and returns an empty address for every other name.
ListImporter::Options options(const QByteArray &hint)
{
    ListImporter::Options o;
    o.resolve = [](const QByteArray &host) -> QByteArray {
        return host == "long-host-name.example.org" ? "10.9.8.7" : "";
    };
    o.masterHint = hint;
    return o;
}

QByteArray shown(QByteArrayView ip, int port, QByteArrayView game)
{
    return ip.toByteArray() + ':' + QByteArray::number(port) + ' ' + game.toByteArray();
}

// No address callback is set here, so the servers are taken from result.entries after the import
// returns.
Read asRecords(const QByteArray &data, const QByteArray &hint)
{
    // QBuffer needs a pointer to a modifiable QByteArray, so the const input is copied first.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Read r;
    r.result = ListImporter(options(hint)).importDevice(buffer, bytes.size());
    for (const ListFileEntry &e : r.result.entries)
        r.servers << shown(e.server.ip.view(), e.server.port, e.server.gametype.view());
    return r;
}

// With the addresses callback set, the test expects result.entries to stay empty, so the list
// filled by the callback is the only server output.
Read asAddresses(const QByteArray &data, const QByteArray &hint)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Read r;
    ListImporter::Options o = options(hint);
    // The callback appends into `r`, which lives until this function returns, longer than the
    // importer call.
    o.addresses = [&r](const ListAddress &a) { r.servers << shown(a.ip, a.port, a.gametype); };
    r.result = ListImporter(o).importDevice(buffer, bytes.size());
    return r;
}

} // namespace

// For every sample list, and for a hand-made list of edge cases, both reading paths must agree on
// the servers, the format, the counts and every bad line.
TEST(ListAddressImport, SameServersAndBadLinesAsTheRecords)
{
    QList<QByteArray> inputs;
    for (const char *file :
         {"vantix4.lst", "tcp-type1.txt", "ut2003.txt", "agsm.txt", "gamespy.txt", "vantix3.txt", "crlf.txt"})
        inputs << test::readData(QStringLiteral("lists/") + QLatin1String(file));
    // Blanks around the parts, a host of exactly fifteen bytes, bad ports.
    inputs << QByteArray(" 10.0.0.1 : 27960 \r\n123.123.123.123:1\r\n10.0.0.2:0\r\n10.0.0.3:65536\r\n"
                         "10.0.0.4:+7\r\nhost_name-1.x:5\n\n10.0.0.5:27960");
    // A game code longer than a record keeps.
    const QByteArray longHint = "A-GAME-CODE-LONGER-THAN-TWENTY";
    for (const QByteArray &input : inputs) {
        SCOPED_TRACE(input.left(40).toStdString());
        const Read records = asRecords(input, longHint);
        const Read addresses = asAddresses(input, longHint);
        // Records keep a shortened game code for the long hint, so equality here also checks that
        // the address path shortens it the same way.
        EXPECT_EQ(addresses.servers, records.servers);
        // Without this check, two empty lists would compare equal and the test would prove
        // nothing.
        EXPECT_FALSE(records.servers.isEmpty());
        EXPECT_TRUE(addresses.result.entries.empty());
        EXPECT_EQ(addresses.result.format, records.result.format);
        EXPECT_EQ(addresses.result.imported, records.result.imported);
        EXPECT_EQ(addresses.result.lines, records.result.lines);
        EXPECT_EQ(addresses.result.badLineCount, records.result.badLineCount);
        // ASSERT rather than EXPECT, so the index loop below cannot read past the shorter list.
        ASSERT_EQ(addresses.result.badLines.size(), records.result.badLines.size());
        for (qsizetype i = 0; i < records.result.badLines.size(); ++i) {
            EXPECT_EQ(addresses.result.badLines[i].line, records.result.badLines[i].line);
            EXPECT_EQ(addresses.result.badLines[i].text, records.result.badLines[i].text);
        }
    }
}
