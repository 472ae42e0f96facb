// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/QuakeNameRuns.h"

#include <array>
#include <optional>
#include <vector>

namespace vantix {
namespace {

// The digit colours the player list uses for the same games.
constexpr std::array<Colour, 10> kQuake3Digits{
    colours::Black, colours::Red,    colours::Green, colours::Olive, colours::Blue,
    colours::Teal,  colours::Purple, colours::Gray,  0x00067BFF,     colours::Silver};
constexpr std::array<Colour, 10> kDigitCodes{colours::Black,  colours::Red,   colours::Green,  colours::Olive,
                                             colours::Blue,   colours::Teal,  colours::Purple, colours::Gray,
                                             colours::Silver, colours::Silver};

// The game's brown letters and gold digits, dark enough for a light list.
constexpr Colour kQuakeWorldBrown = 0x00285AB4;
constexpr Colour kQuakeWorldGold = 0x000096C8;

// Extends the last run when the colour matches, nullopt included, so each run is a maximal stretch
// of one colour.
void appendRun(QList<MarkupRun> &runs, QChar c, std::optional<Colour> colour)
{
    if (!runs.isEmpty() && runs.back().colour == colour)
        runs.back().text += c;
    else
        runs.append({QString(c), colour});
}

struct QuakeWorldChar
{
    QChar c;
    std::optional<Colour> colour;
};

// The top bit only selects the brown letter colour, and the low seven bits pick the glyph, so 0x41
// and 0xC1 are both 'A', the second one brown.
QuakeWorldChar quakeWorldChar(unsigned char byte)
{
    const bool high = byte & 0x80;
    const unsigned char low = byte & 0x7F;
    const std::optional<Colour> letters = high ? std::optional<Colour>(kQuakeWorldBrown) : std::nullopt;
    if (low >= 0x20 && low < 0x7F)
        return {QChar(low), letters};
    // Gold digits run from 0x12 for '0' to 0x1B for '9', so 0x15 gives '3', whatever the top bit.
    if (low >= 0x12 && low <= 0x1B)
        return {QChar('0' + (low - 0x12)), kQuakeWorldGold};
    switch (low) {
    case 0x10:
        return {QChar('['), kQuakeWorldGold};
    case 0x11:
        return {QChar(']'), kQuakeWorldGold};
    case 0x05:
    case 0x0E:
    case 0x0F:
    case 0x1C:
        return {QChar(0x2022), letters}; // the dots
    case 0x1D:
        return {QChar('<'), letters}; // bar pieces
    case 0x1E:
        return {QChar('='), letters};
    case 0x1F:
        return {QChar('>'), letters};
    case 0x7F:
        return {QChar('<'), letters};
    // Null, tab, line feed and carriage return become uncoloured spaces even when the top bit is
    // set.
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
        return {QChar(' '), std::nullopt};
    default:
        return {QChar('#'), letters}; // the game's block graphics
    }
}

} // namespace

QList<MarkupRun> quakeCodeRuns(const QString &name, bool quake3Palette)
{
    // Codes go exactly as stripQuakeColourCodes removes them (digit by
    // digit, first occurrence first, so "^^22" goes whole); each removed
    // code takes effect after its digit's place in the name.
    struct Kept
    {
        QChar c;
        qsizetype at;
    };
    // Each kept character remembers its index in the name, because erasing codes shifts positions
    // in this vector but not in the name.
    std::vector<Kept> chars;
    chars.reserve(std::size_t(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i)
        chars.push_back({name[i], i});
    std::vector<int> codeAt(std::size_t(name.size()), -1);
    bool any = false;
    for (int d = 0; d <= 9; ++d) {
        const QChar digit(QLatin1Char(char('0' + d)));
        // After each erase the scan restarts at the start, so a '^' that the removal brings next
        // to a matching digit is taken too.
        for (;;) {
            std::size_t i = 0;
            while (i + 1 < chars.size() && !(chars[i].c == QLatin1Char('^') && chars[i + 1].c == digit))
                ++i;
            if (i + 1 >= chars.size())
                break;
            // The code is stored at its digit's original index, so the colour takes effect from
            // the next kept character after it.
            codeAt[std::size_t(chars[i + 1].at)] = d;
            chars.erase(chars.begin() + std::ptrdiff_t(i), chars.begin() + std::ptrdiff_t(i) + 2);
            any = true;
        }
    }
    QList<MarkupRun> runs;
    if (!any)
        return runs;
    const auto &palette = quake3Palette ? kQuake3Digits : kDigitCodes;
    std::optional<Colour> current;
    std::size_t next = 0;
    // Example: "a^1b^2c" leaves "abc". "a" gets no colour because it comes before any code, "b"
    // gets palette entry 1 (Red) and "c" gets entry 2 (Green).
    for (qsizetype p = 0; p < name.size(); ++p) {
        if (codeAt[std::size_t(p)] >= 0)
            current = palette[std::size_t(codeAt[std::size_t(p)])];
        if (next < chars.size() && chars[next].at == p) {
            appendRun(runs, chars[next].c, current);
            ++next;
        }
    }
    return runs;
}

QList<MarkupRun> quakeWorldRuns(QByteArrayView name)
{
    QList<MarkupRun> runs;
    bool coloured = false;
    for (char byte : name) {
        const QuakeWorldChar q = quakeWorldChar(static_cast<unsigned char>(byte));
        // Once any byte has had a colour, coloured stays set; the runs are built either way and
        // are dropped afterwards if it never was set.
        coloured = coloured || q.colour.has_value();
        appendRun(runs, q.c, q.colour);
    }
    if (!coloured)
        runs.clear();
    return runs;
}

QString quakeWorldPlainText(QByteArrayView name)
{
    QString out;
    out.reserve(name.size());
    // One character per byte, so the text is as long as the byte view and matches the text of
    // quakeWorldRuns character for character.
    for (char byte : name)
        out += quakeWorldChar(static_cast<unsigned char>(byte)).c;
    return out;
}

QList<MarkupRun> serverNameRuns(const Tserverdata &s, const ServerListOptions &options)
{
    if (!options.q3name || s.isPlaceholder() || !s.answered())
        return {};
    const QByteArray game = s.gametype.bytes();
    // QuakeWorld is tested first because isQuakeNameGame does not list "QW"; its name goes to
    // quakeWorldRuns as raw bytes.
    if (game == "QW")
        return quakeWorldRuns(s.hostname.view());
    if (!isQuakeNameGame(game))
        return {};
    // The other Quake-name games (D3, Q4, Q4D, Warsow) get the Doom 3 family palette.
    const bool quake3 =
        game == "Q3" || game == "ET" || game == "CoD:United Offensive" || game == "Call of Duty";
    return quakeCodeRuns(s.hostname.toString(), quake3);
}

} // namespace vantix
