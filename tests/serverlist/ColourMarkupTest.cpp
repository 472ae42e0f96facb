// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ColourMarkup.h"
#include "serverlist/ColourScheme.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace vantix;

namespace {

// ConvCase pairs an input with its expected output; the loops read both as Latin-1, so each char
// is one byte.
struct ConvCase
{
    const char *in;
    const char *out;
};

} // namespace

// quake3_name_to_markup expects the name inside double quotes, as a status reply sends it, and
// drops them. Each ^digit or ^x code opens a colour tag that the next code or the end closes with
// "</>". A caret in the last two places stays as text, and an unknown code keeps its character
// under the colour it selects.
TEST(ColourMarkup, Quake3NamesBecomeMarkup)
{
    const ConvCase cases[] = {
        {"\"^1Red^7Name\"", "<clRed>Red</><clGray>Name</>"},
        {"\"^xAB\"", "<$000080F9>AB</>"}, // lower case code is upper-cased
        {"\"abc^1\"", "abc^1"},           // caret in the last two places is left
        {"\"plain\"", "plain"},
        {"\"\"", ""},
        {"\"^8Hi^9x\"", "<$00067BFF>Hi</><clSilver>x</>"},
        {"\"^!ab\"", "<clBlack>!ab</>"}, // unknown code keeps its character
        {"\"^[a^]b\"", "<$00BBC0BE>a</><$000B7C7F>b</>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quake3_name_to_markup(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    // An input too short to hold both quotes, here just "x", comes back empty rather than as the
    // text itself.
    EXPECT_EQ(quake3_name_to_markup(QStringLiteral("x")), QString());
}

// digit_codes_to_markup reacts only to a caret followed by a digit, so "^xHi" stays as it is. Two
// codes in a row give an empty run for the first: "^9^0z" yields an empty silver run, then a black
// "z". In this mode ^8 and ^9 are both silver.
TEST(ColourMarkup, DigitCodesBecomeMarkup)
{
    const ConvCase cases[] = {
        {"^8Hi", "<clSilver>Hi</>"},
        {"^xHi", "^xHi"},
        {"^1a^2b", "<clRed>a</><clGreen>b</>"},
        {"ab^1", "ab^1"},
        {"^9^0z", "<clSilver></><clBlack>z</>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(digit_codes_to_markup(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// The doubled form "^^22" is removed whole along with plain digit codes, while "^x" and "^^B" are
// left untouched. A string made only of codes therefore strips to empty.
TEST(ColourMarkup, StripQuakeCodesRemovesDigitCodesOnly)
{
    EXPECT_EQ(stripQuakeColourCodes(QStringLiteral("^1Red^^22")), QStringLiteral("Red"));
    EXPECT_EQ(stripQuakeColourCodes(QStringLiteral("^xA^^B")), QStringLiteral("^xA^^B"));
    EXPECT_EQ(stripQuakeColourCodes(QStringLiteral("^9^0^5")), QString());
}

// Text outside tags has no colour (nullopt, meaning the caller's base colour). A tag naming an
// unknown colour also falls back to nullopt and keeps its text.
TEST(ColourMarkup, ParsesRunsAndFallsBackToBase)
{
    const auto runs = parseMarkup(QStringLiteral("a<clRed>b</>c<clNonsense>d</>e"));
    const QList<MarkupRun> expected{
        {QStringLiteral("a"), std::nullopt}, {QStringLiteral("b"), colours::Red},
        {QStringLiteral("c"), std::nullopt}, {QStringLiteral("d"), std::nullopt},
        {QStringLiteral("e"), std::nullopt},
    };
    EXPECT_EQ(runs, expected);
}

// Shapes that are not colour tags stay literal: a <b> tag, an unclosed "<clRed" and a lone "</>".
// A colour tag with no closing "</>" still colours the rest. The $ form keeps blue in the high
// byte: $000000FF is Red and $00FF0000 is Blue. A null string gives no runs.
TEST(ColourMarkup, EdgeShapes)
{
    struct Case
    {
        QString in;
        QList<MarkupRun> out;
    };
    const Case cases[] = {
        {QStringLiteral("<b>bold</b>"), {{QStringLiteral("<b>bold</b>"), std::nullopt}}},
        {QStringLiteral("<$000000FF>red"), {{QStringLiteral("red"), colours::Red}}},
        {QStringLiteral("x<clRed"), {{QStringLiteral("x<clRed"), std::nullopt}}},
        {QStringLiteral("<$00FF0000>1</><clLime>2</>"),
         {{QStringLiteral("1"), colours::Blue}, {QStringLiteral("2"), colours::Lime}}},
        {QString(), {}},
        {QStringLiteral("</>"), {{QStringLiteral("</>"), std::nullopt}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseMarkup(c.in), c.out) << c.in.toStdString();
    // markupPlainText keeps only the run texts and drops every tag.
    EXPECT_EQ(markupPlainText(QStringLiteral("<clRed>Red</><clGray>Name</>")), QStringLiteral("RedName"));
}

// colour_from_text returns 0 for an unknown name, an empty string or bad hex, so 0 also means
// unreadable. colour_to_text prefers a known name such as <clRed> and otherwise writes the
// eight-digit $ form. The loop checks both directions round-trip, even 0xFF00000F with its top
// byte set.
TEST(ColourText, ConvertsBothWays)
{
    EXPECT_EQ(colour_from_text(QStringLiteral("<$000000FF>")), colours::Red);
    EXPECT_EQ(colour_from_text(QStringLiteral("<nonsense>")), 0u);
    EXPECT_EQ(colour_from_text(QStringLiteral("<clNavy>")), colours::Navy);
    EXPECT_EQ(colour_from_text(QStringLiteral("<clBtnFace>")), colours::BtnFace);
    EXPECT_EQ(colour_from_text(QStringLiteral("")), 0u);
    EXPECT_EQ(colour_from_text(QStringLiteral("<$ZZ>")), 0u);
    EXPECT_EQ(colour_to_text(colours::Red), QStringLiteral("<clRed>"));
    EXPECT_EQ(colour_to_text(0xE6CBB9), QStringLiteral("<$00E6CBB9>"));
    EXPECT_EQ(colour_to_text(colours::BtnFace), QStringLiteral("<clBtnFace>"));
    for (Colour c : {0x123456u, 0xF7F7F7u, 0u, 0xFF00000Fu})
        EXPECT_EQ(colour_from_text(colour_to_text(c)), c);
}

// load asks the reader callback for each key, and an empty answer keeps the built-in default
// (pingHigh Olive, sortColumn 0xF7F7F7). A stored "<garbage>" parses to 0 instead of falling back
// to the default. textOk keeps its stored tag text as a string.
TEST(ColourScheme, LoadsDefaultsAndStoredValuesAndSavesThemBack)
{
    QHash<QString, QString> store;
    store.insert(QStringLiteral("VX_CS_BUSY"), QStringLiteral("<clLime>"));
    store.insert(QStringLiteral("VX_CT_TEXTOK"), QStringLiteral("<$00123456>"));
    store.insert(QStringLiteral("VX_CS_EMPTY"), QStringLiteral("<garbage>"));
    // A key that is absent reads as an empty string, which load treats as not set.
    auto read = [&store](const QString &k) { return store.contains(k) ? store.value(k) : QString(); };
    const ColourScheme s = ColourScheme::load(read);
    EXPECT_EQ(s.busy, colours::Lime);
    EXPECT_EQ(s.textOk, QStringLiteral("<$00123456>"));
    EXPECT_EQ(s.empty, 0u);
    EXPECT_EQ(s.pingHigh, colours::Olive);
    EXPECT_EQ(s.sortColumn, 0xF7F7F7u);
    EXPECT_EQ(s.debugLevelTag(1), QStringLiteral("<clRed>"));
    EXPECT_EQ(s.debugLevelTag(0), QStringLiteral("<clOlive>"));
    EXPECT_EQ(s.debugLevelTag(10), QStringLiteral("<clSilver>"));
    EXPECT_EQ(s.debugLevelTag(3), QStringLiteral("<clBlack>"));

    QHash<QString, QString> saved;
    // save also writes values that were never in the store, such as the default selected colour
    // <$00E6CBB9>. Loading that output again must reproduce the same fields.
    s.save([&saved](const QString &k, const QString &v) { saved.insert(k, v); });
    EXPECT_EQ(saved.value(QStringLiteral("VX_CS_BUSY")), QStringLiteral("<clLime>"));
    EXPECT_EQ(saved.value(QStringLiteral("VX_VT_SELECTEDCOLOUR")), QStringLiteral("<$00E6CBB9>"));
    const ColourScheme again = ColourScheme::load([&saved](const QString &k) { return saved.value(k); });
    EXPECT_EQ(again.busy, s.busy);
    EXPECT_EQ(again.selected, s.selected);
    EXPECT_EQ(again.showGridLines, s.showGridLines);
}
