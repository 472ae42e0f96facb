// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ColourText.h"

#include <array>

namespace vantix {
namespace {

struct NamedColour
{
    const char *name;
    Colour value;
    Colour resolved; // what a system colour looks like on a light desktop
};

// The identifiers older themes were written with, system colours included,
// so every stored theme still loads.
constexpr std::array<NamedColour, 43> kNamed{{
    {"clBlack", 0x000000, 0x000000},
    {"clMaroon", 0x000080, 0x000080},
    {"clGreen", 0x008000, 0x008000},
    {"clOlive", 0x008080, 0x008080},
    {"clNavy", 0x800000, 0x800000},
    {"clPurple", 0x800080, 0x800080},
    {"clTeal", 0x808000, 0x808000},
    {"clGray", 0x808080, 0x808080},
    {"clSilver", 0xC0C0C0, 0xC0C0C0},
    {"clRed", 0x0000FF, 0x0000FF},
    {"clLime", 0x00FF00, 0x00FF00},
    {"clYellow", 0x00FFFF, 0x00FFFF},
    {"clBlue", 0xFF0000, 0xFF0000},
    {"clFuchsia", 0xFF00FF, 0xFF00FF},
    {"clAqua", 0xFFFF00, 0xFFFF00},
    {"clWhite", 0xFFFFFF, 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0, 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6, 0xF0CAA6},
    {"clCream", 0xF0FBFF, 0xF0FBFF},
    {"clMedGray", 0xA4A0A0, 0xA4A0A0},
    {"clScrollBar", 0xFF000000, 0xC8C8C8},
    {"clBackground", 0xFF000001, 0x000000},
    {"clActiveCaption", 0xFF000002, 0xD1B499},
    {"clInactiveCaption", 0xFF000003, 0xDBCDBF},
    {"clMenu", 0xFF000004, 0xF0F0F0},
    {"clWindow", 0xFF000005, 0xFFFFFF},
    {"clWindowFrame", 0xFF000006, 0x646464},
    {"clMenuText", 0xFF000007, 0x000000},
    {"clWindowText", 0xFF000008, 0x000000},
    {"clCaptionText", 0xFF000009, 0x000000},
    {"clActiveBorder", 0xFF00000A, 0xB4B4B4},
    {"clInactiveBorder", 0xFF00000B, 0xFCF7F4},
    {"clAppWorkSpace", 0xFF00000C, 0xABABAB},
    {"clHighlight", 0xFF00000D, 0xFF9933},
    {"clHighlightText", 0xFF00000E, 0xFFFFFF},
    {"clBtnFace", 0xFF00000F, 0xF0F0F0},
    {"clBtnShadow", 0xFF000010, 0xA0A0A0},
    {"clGrayText", 0xFF000011, 0x6D6D6D},
    {"clBtnText", 0xFF000012, 0x000000},
    {"clInactiveCaptionText", 0xFF000013, 0x000000},
    {"clBtnHighlight", 0xFF000014, 0xFFFFFF},
    {"cl3DDkShadow", 0xFF000015, 0x696969},
    {"cl3DLight", 0xFF000016, 0xE3E3E3},
}};

} // namespace

std::optional<Colour> parseColourName(const QString &name)
{
    // Names are matched first and case-insensitively, so "CLRED" gives 0x0000FF before any number
    // parsing is tried.
    for (const auto &c : kNamed)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    if (name.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 value = 0;
    // "$" takes one to eight hex digits, "0x" takes hex digits of any count, and anything else is
    // read as decimal; "$FF" and "255" both give 0xFF.
    if (name.startsWith(QLatin1Char('$'))) {
        const QString digits = name.mid(1);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        value = digits.toLongLong(&ok, 16);
    } else if (name.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        value = name.mid(2).toLongLong(&ok, 16);
    } else {
        value = name.toLongLong(&ok, 10);
    }
    // Stored numbers are 32-bit, negative ones being system colours.
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        return std::nullopt;
    // A negative number wraps into the top range: "-16777201" becomes 0xFF00000F, the value listed
    // for clBtnFace.
    return Colour(std::uint32_t(value));
}

Colour colour_from_text(const QString &text)
{
    // Text shorter than two characters has nothing between its delimiters and gives black.
    if (text.size() < 2)
        return colours::Black;
    // The outer characters are dropped without being checked, so "<clRed>" and "xclRedx" both give
    // 0x0000FF.
    return parseColourName(text.mid(1, text.size() - 2)).value_or(colours::Black);
}

QString colour_to_text(Colour colour)
{
    // The first entry with an equal value supplies the name; a value without one, such as
    // 0xE6CBB9, becomes "<$00E6CBB9>", zero-padded to eight digits.
    for (const auto &c : kNamed)
        if (c.value == colour)
            return QLatin1Char('<') + QLatin1String(c.name) + QLatin1Char('>');
    return QStringLiteral("<$%1>").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
}

Colour resolveColour(Colour colour)
{
    // A zero top byte means the value already holds blue, green and red.
    if ((colour & 0xFF000000u) == 0)
        return colour;
    // System colours take their light-desktop value from the table, so 0xFF00000F gives 0xF0F0F0.
    for (const auto &c : kNamed)
        if (c.value == colour)
            return c.resolved;
    // Any other top byte is cut off: 0x01123456 gives 0x123456.
    return colour & 0x00FFFFFFu;
}

} // namespace vantix
