// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/QuakeNameRuns.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Concatenates run texts for comparison with the stripped name.
QString joined(const QList<MarkupRun> &runs)
{
    QString out;
    for (const auto &r : runs)
        out += r.text;
    return out;
}

MarkupRun run(const char *text, std::optional<Colour> colour)
{
    return {QString::fromLatin1(text), colour};
}

// The non-zero replytime marks the server as answered, which serverNameRuns requires before it
// colours anything.
Tserverdata answeredServer(const QByteArray &game, const QByteArray &name)
{
    Tserverdata s;
    s.ip = "10.0.0.5";
    s.port = 27960;
    s.hostname = name;
    s.replytime = 0.5;
    s.gametype = game;
    s.actplayers = 3;
    s.maxplayers = 8;
    return s;
}

} // namespace

// quakeCodeRuns splits a name at caret-digit codes, and each run takes the colour of the code
// before it; text before the first code has none. The flag picks the palette: ^8 is 0x00067BFF in
// Q3 mode and silver otherwise. Consecutive codes leave only the last one's colour. A name with no
// digit code yields no runs.
TEST(QuakeNameRuns, CodesBecomeRunsOfTheirColour)
{
    struct Case
    {
        const char *name;
        bool quake3;
        QList<MarkupRun> runs;
    };
    const Case cases[] = {
        {"^1Red^7Name", true, {run("Red", colours::Red), run("Name", colours::Gray)}},
        {"Pre^4Blue", true, {run("Pre", std::nullopt), run("Blue", colours::Blue)}},
        {"^8Hi", true, {run("Hi", Colour(0x00067BFF))}},
        {"^8Hi", false, {run("Hi", colours::Silver)}},
        // Removed like the plain cell text: "^^22" goes whole.
        {"^1Red^^22", true, {run("Red", colours::Red)}},
        // A caret before a letter is text.
        {"^3A^xB", true, {run("A^xB", colours::Olive)}},
        {"^2^3Two", true, {run("Two", colours::Olive)}},
        {"Plain ^x name", true, {}},
        {"", true, {}},
        {"end^", true, {}},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const auto runs = quakeCodeRuns(name, c.quake3);
        EXPECT_EQ(runs, c.runs) << c.name;
        // Whenever runs exist, their text must equal the stripped name, so the coloured cell shows
        // the same letters as the plain one.
        if (!runs.isEmpty()) {
            EXPECT_EQ(joined(runs), stripQuakeColourCodes(name)) << c.name;
        }
    }
}

// Mixed doubled carets, repeated codes and trailing carets check that splitting and stripping
// agree on each name.
TEST(QuakeNameRuns, TextAlwaysMatchesTheStrippedName)
{
    const char *const names[] = {"^^11^22x", "a^1^^^233b", "^9^0^5z^", "^1", "x^1y^1z^1", "^^^^1111"};
    for (const char *n : names) {
        const QString name = QString::fromLatin1(n);
        // No runs means the plain cell text, which is the stripped name.
        EXPECT_EQ(joined(quakeCodeRuns(name, true)), stripQuakeColourCodes(name)) << n;
    }
}

// quakeWorldRuns works on raw bytes. The two high-bit bytes come out as the plain letters "Be" in
// one colour, and the trailing control bytes come out as "[01]" in another. The plain "st "
// between them stays uncoloured. quakeWorldPlainText gives the same letters without colour.
TEST(QuakeNameRuns, QuakeWorldHighBitLettersAndGoldDigits)
{
    const QByteArray name("\xC2\xE5st \x10\x12\x13\x11", 9);
    const auto runs = quakeWorldRuns(name);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].text, QStringLiteral("Be"));
    EXPECT_TRUE(runs[0].colour.has_value());
    EXPECT_EQ(runs[1], run("st ", std::nullopt));
    EXPECT_EQ(runs[2].text, QStringLiteral("[01]"));
    EXPECT_TRUE(runs[2].colour.has_value());
    EXPECT_NE(*runs[0].colour, *runs[2].colour);
    EXPECT_EQ(quakeWorldPlainText(name), QStringLiteral("Best [01]"));
    EXPECT_TRUE(quakeWorldRuns("plain name").isEmpty());
    EXPECT_EQ(quakeWorldPlainText("plain name"), QStringLiteral("plain name"));
}

// Runs appear only with q3name on, a non-zero replytime and a game type that uses codes; HL keeps
// its carets. With colours off, the Q3 name cell shows the raw codes and the QW cell shows the raw
// bytes read as Latin-1. "Warsow" uses the digit palette.
TEST(QuakeNameRuns, OnlyAnsweredQuakeServersWithColoursOn)
{
    ServerListOptions on;
    ServerListOptions off;
    off.q3name = false;
    const Tserverdata q3 = answeredServer("Q3", "^1Red^7Name");
    EXPECT_EQ(serverNameRuns(q3, on).size(), 2);
    EXPECT_TRUE(serverNameRuns(q3, off).isEmpty());
    EXPECT_EQ(serverCellText(q3, ColumnName, off), QStringLiteral("^1Red^7Name"));

    Tserverdata silent = q3;
    silent.replytime = 0;
    EXPECT_TRUE(serverNameRuns(silent, on).isEmpty());
    // Games outside the Quake list keep their carets as text.
    EXPECT_TRUE(serverNameRuns(answeredServer("HL", "^1Red"), on).isEmpty());
    // Warsow takes the digit colours (^8 silver).
    EXPECT_EQ(serverNameRuns(answeredServer("Warsow", "^8Hi"), on),
              QList<MarkupRun>{run("Hi", colours::Silver)});

    const Tserverdata qw = answeredServer("QW", QByteArray("\xC2\xE5st", 4));
    EXPECT_EQ(serverNameRuns(qw, on).size(), 2);
    EXPECT_EQ(serverCellText(qw, ColumnName, on), QStringLiteral("Best"));
    EXPECT_TRUE(serverNameRuns(qw, off).isEmpty());
    EXPECT_EQ(serverCellText(qw, ColumnName, off), QString::fromLatin1("\xC2\xE5st"));
}
