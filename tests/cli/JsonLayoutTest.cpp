// SPDX-License-Identifier: GPL-3.0-or-later
// The tool writes its JSON itself: it must be exactly what QJsonDocument
// makes of the same values, and carry every field of a record's JSON.
#include "CliRunner.h"
#include "files/ServerJson.h"
#include "support/TestData.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

// The array as QJsonDocument lays out each object, indented one level.
QByteArray relaidOut(const QJsonArray &all)
{
    QByteArray out = "[\n";
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (i > 0)
            out += ",\n";
        const QList<QByteArray> lines =
            QJsonDocument(all[i].toObject()).toJson(QJsonDocument::Indented).trimmed().split('\n');
        for (qsizetype l = 0; l < lines.size(); ++l)
            out += (l > 0 ? "\n    " : "    ") + lines[l];
    }
    out += all.isEmpty() ? "]\n" : "\n]\n";
    return out;
}

QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

} // namespace

TEST(JsonLayout, SameBytesAsQJsonDocumentAndEveryRecordField)
{
    // Names with quotes, backslashes, control characters, Latin-1, UTF-8
    // (valid and not) and a character outside the basic plane.
    QTemporaryDir dir;
    const QString odd = dir.filePath("odd.bin");
    {
        QFile f(odd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray name = "q\"\\ \x01\x1f\t\r\x7f Caf\xE9 \xF0\x9F\x98\x80 \xED\xA0\x80";
        f.write("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\" + name + "\\mapname\\m\\x\\" + name +
                "\n0 5 \"" + name + "\"\n");
    }
    const QList<QStringList> runs = {
        {"--decode", dataPath("captures/oa-getstatus.bin")},
        {"--decode", dataPath("captures/mvdsv-status.bin")},
        {"--decode", dataPath("reference/goldsrc-hl1-1-rules-E.bin"),
         dataPath("reference/goldsrc-hl1-1-info-m.bin"), dataPath("reference/goldsrc-hl1-1-players-D.bin")},
        {"--decode", odd},
        {"--decode", odd, "--game", "SQ"},
        {"--decode", odd, "--game", "QW"},
    };
    const QStringList serverKeys = sortedKeys(ServerJson::toJson(Tserverdata()));
    const QStringList playerKeys = sortedKeys(ServerJson::toJson(Tplayerdata()));
    for (QStringList arguments : runs) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        arguments << "--json";
        const CliResult r = runCli(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonArray all = r.json();
        ASSERT_EQ(all.size(), 1) << r.out.toStdString();
        EXPECT_EQ(r.out, relaidOut(all));
        const QJsonObject server = all[0].toObject();
        EXPECT_EQ(sortedKeys(server), serverKeys);
        const QJsonArray players = server.value("players").toArray();
        ASSERT_FALSE(players.isEmpty());
        for (const QJsonValue &p : players)
            EXPECT_EQ(sortedKeys(p.toObject()), playerKeys);
        for (const QJsonValue &rule : server.value("rules").toArray())
            EXPECT_EQ(sortedKeys(rule.toObject()), (QStringList{"key", "value"}));
    }
}
