// SPDX-License-Identifier: GPL-3.0-or-later
// Plain ASCII names are copied into table and CSV rows as they are; any
// other is decoded. Both must give the rows the decoding always gave.
#include "CliRunner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix::test;

namespace {

struct RowCase
{
    QByteArray name;
    QByteArray csvName;
    QByteArray tableName;
};

} // namespace

TEST(RowText, PlainAndDecodedNamesInCsvAndTable)
{
    const QList<RowCase> cases = {
        {"plain name", "plain name", "plain name"},
        {"a^b", "a^b", "a^b"},
        {"del\x7f tab\tx", "del\x7f tab x", "del\x7f tab x"},
        {"comma, \"q\"", "\"comma, \"\"q\"\"\"", "comma, \"q\""},
        {"Caf\xE9", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"ok \xC3\xA9", "ok \xC3\xA9", "ok \xC3\xA9"},
    };
    QTemporaryDir dir;
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.filePath("reply.bin");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The map keeps its colour code in CSV and loses it in a table.
        f.write("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\" + c.name + "\\mapname\\m^1ap\n");
        f.close();
        const CliResult csv = runCli({"--decode", path, "--csv"});
        ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
        EXPECT_EQ(csv.out.split('\n').value(1), "127.0.0.1:0,0,0,-1,m^1ap,Q3," + c.csvName + ",1\r");
        const CliResult table = runCli({"--decode", path});
        ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
        EXPECT_EQ(table.out.split('\n').value(1), "127.0.0.1:0     0      0/?  map  " + c.tableName);
    }
}
