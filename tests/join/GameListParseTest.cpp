// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/Tgamelist.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Joins fields with the FF separator, as the list files do.
QByteArray row(const QList<QByteArray> &fields)
{
    // The separator goes between fields only, so a row never ends with one.
    return fields.join(char(0xFF));
}

// Builds a row of sixteen fields, with the two icon numbers as the fourth and fifth. Every other
// field gets a fixed value, which the first test checks position by position.
QByteArray fullRow(const QByteArray &name, const QByteArray &code, const QByteArray &key,
                   const QByteArray &small = "1", const QByteArray &large = "2")
{
    return row({name, code, key, small, large, "exe_x", "params_x", "7", ",27960,", "9", "+set a 1",
                "HKEY_LOCAL_MACHINE", "SOFTWARE\\X", "InstallPath", "x.exe", "EXE"});
}

} // namespace

TEST(GameListParse, CommentHeadersAndTwoGames)
{
    // Uses CRLF endings, one comment line and three header lines. The padded " 2.5 " header value
    // and the padded name are expected back trimmed. The match key is empty.
    const QByteArray file = "// shipped list\r\n"
                            "VX_GAMEDEFVER  2.5 \r\n"
                            "VX_GAMEDEFDATE 2026-01-02\r\n"
                            "VX_GAMEDEFID 42\r\n" +
                            fullRow(" Quake III Arena ", "Q3", "") + "\r\n" + fullRow("Half-Life", "HL", "") +
                            "\r\n";
    const Tgamelist list = Tgamelist::parse(file);
    // Only the two game rows count: the comment line and the header lines add no games.
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.errors().isEmpty());
    EXPECT_EQ(list.definitionVersion(), "2.5");
    EXPECT_EQ(list.definitionDate(), "2026-01-02");
    EXPECT_EQ(list.definitionId(), "42");
    const Tgame &q3 = list.at(0);
    EXPECT_EQ(q3.name, "Quake III Arena");
    EXPECT_EQ(q3.gameCode, "Q3");
    EXPECT_EQ(q3.smallIcon, 1);
    EXPECT_EQ(q3.largeIcon, 2);
    EXPECT_EQ(q3.exeSetting, "exe_x");
    EXPECT_EQ(q3.appId, "7");
    EXPECT_EQ(q3.defaultPorts, ",27960,");
    EXPECT_EQ(q3.note, "9");
    EXPECT_EQ(q3.defaultParams, "+set a 1");
    EXPECT_EQ(q3.registryHive, "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(q3.registryKey, "SOFTWARE\\X");
    EXPECT_EQ(q3.registryValue, "InstallPath");
    EXPECT_EQ(q3.exeFile, "x.exe");
    EXPECT_EQ(q3.detectKind, "EXE");
    EXPECT_EQ(list.at(1).name, "Half-Life");
}

TEST(GameListParse, LetterInIconFieldKeepsTheFieldsBeforeIt)
{
    const QByteArray file =
        "// c\n" + fullRow("Broken", "Q3", "key", "x1") + "\n" + fullRow("Good", "HL", "");
    const Tgamelist list = Tgamelist::parse(file);
    ASSERT_EQ(list.count(), 2);
    const Tgame &broken = list.at(0);
    EXPECT_EQ(broken.name, "Broken");
    EXPECT_EQ(broken.gameCode, "Q3");
    EXPECT_EQ(broken.matchKey, "key");
    // Parsing stops at the bad icon. Both icons stay 0 and every field after them stays empty,
    // while name, code and key are kept.
    EXPECT_EQ(broken.smallIcon, 0);
    EXPECT_EQ(broken.largeIcon, 0);
    EXPECT_TRUE(broken.exeSetting.isEmpty());
    EXPECT_TRUE(broken.defaultPorts.isEmpty());
    EXPECT_TRUE(broken.detectKind.isEmpty());
    ASSERT_EQ(list.errors().size(), 1);
    EXPECT_EQ(list.errors().at(0).line, 2);
    EXPECT_EQ(list.errors().at(0).message(), "Game Definition file has an error at line 2 - " +
                                                 QString::fromLatin1(fullRow("Broken", "Q3", "key", "x1")));
    EXPECT_EQ(list.at(1).name, "Good");
}

TEST(GameListParse, BadLinesAreCountedWithTheirLineNumbers)
{
    // An empty line, a header with a leading blank, a line missing its last
    // separators: each is a failing game in its own slot.
    const QByteArray missingSeparators = row({"Short", "Q2", "", "3", "4", "exe"});
    const QByteArray file =
        "// comment\n\n VX_GAMEDEFVER 1\r" + missingSeparators + "\r\n" + fullRow("Ok", "QW", "");
    const Tgamelist list = Tgamelist::parse(file);
    ASSERT_EQ(list.count(), 4);
    EXPECT_TRUE(list.definitionVersion().isEmpty());
    ASSERT_EQ(list.errors().size(), 3);
    EXPECT_EQ(list.errors().at(0).line, 2);
    EXPECT_EQ(list.errors().at(1).line, 3);
    EXPECT_EQ(list.errors().at(2).line, 4);
    // Index 2 is the short row, because the empty line and the indented header take slots 0 and 1.
    EXPECT_EQ(list.at(2).name, "Short");
    EXPECT_EQ(list.at(2).smallIcon, 3);
    EXPECT_EQ(list.at(2).largeIcon, 4);
    // "exe" has no separator after it, so it was never read.
    EXPECT_TRUE(list.at(2).exeSetting.isEmpty());
    EXPECT_EQ(list.at(3).gameCode, "QW");
}

TEST(GameListParse, HeadersAreCaseSensitiveAndMustStartTheLine)
{
    // "vx_gamedefid 5" is lowercase, so it becomes one failing game. "VX_GAMEDEFIDENT 7" starts
    // with VX_GAMEDEFID, so the rest of the line, trimmed, becomes the id: "ENT 7".
    const Tgamelist list = Tgamelist::parse("vx_gamedefid 5\nVX_GAMEDEFIDENT 7\n");
    EXPECT_EQ(list.definitionId(), "ENT 7");
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.errors().size(), 1);
}

TEST(GameListParse, LastFieldTakesTheRestOfTheLine)
{
    QByteArray line = fullRow("Game", "Q3", "");
    // Adds one more separator and a padded word after the sixteenth field.
    line += QByteArray(1, char(0xFF)) + " extra ";
    const Tgamelist list = Tgamelist::parse(line);
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.errors().isEmpty());
    // The extra separator byte is decoded as U+00FF and kept inside the last field. Only the
    // trailing blank is trimmed.
    EXPECT_EQ(list.at(0).detectKind, QString("EXE") + QChar(0xFF) + " extra");
}

TEST(GameListParse, TextIsWindows1252)
{
    // 0x80 is the euro sign, 0xE9 e-acute, 0x9F Y-diaeresis.
    const Tgamelist list = Tgamelist::parse(fullRow("Caf\xE9 \x80 \x9F", "Q3", ""));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0).name, QString::fromUtf8("Café € Ÿ"));
}

TEST(GameListParse, NumbersAreStrictDecimal)
{
    // Each bad small-icon text gives exactly one error. The cases are a trailing letter, a $
    // prefix, eleven digits, a lone sign and an empty field.
    for (const QByteArray &bad :
         {QByteArray("1x"), QByteArray("$10"), QByteArray("99999999999"), QByteArray("-"), QByteArray("")}) {
        const Tgamelist list = Tgamelist::parse(fullRow("G", "Q3", "", bad));
        EXPECT_EQ(list.errors().size(), 1) << bad.constData();
    }
    // Surrounding blanks are allowed, and so is a leading sign: " -1 " reads as -1 and "+7" as 7.
    const Tgamelist list = Tgamelist::parse(fullRow("G", "Q3", "", " -1 ", "+7"));
    EXPECT_TRUE(list.errors().isEmpty());
    EXPECT_EQ(list.at(0).smallIcon, -1);
    EXPECT_EQ(list.at(0).largeIcon, 7);
}
