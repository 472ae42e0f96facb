// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vantix {

// A colour as the settings and themes store it: $00BBGGRR, red in the lowest
// byte. Values with the top byte $FF name a system colour by its index.
using Colour = std::uint32_t;

namespace colours {
inline constexpr Colour Black = 0x000000;
inline constexpr Colour Maroon = 0x000080;
inline constexpr Colour Green = 0x008000;
inline constexpr Colour Olive = 0x008080;
inline constexpr Colour Navy = 0x800000;
inline constexpr Colour Purple = 0x800080;
inline constexpr Colour Teal = 0x808000;
inline constexpr Colour Gray = 0x808080;
inline constexpr Colour Silver = 0xC0C0C0;
inline constexpr Colour Red = 0x0000FF;
inline constexpr Colour Lime = 0x00FF00;
inline constexpr Colour Yellow = 0x00FFFF;
inline constexpr Colour Blue = 0xFF0000;
inline constexpr Colour Fuchsia = 0xFF00FF;
inline constexpr Colour Aqua = 0xFFFF00;
inline constexpr Colour White = 0xFFFFFF;
inline constexpr Colour BtnFace = 0xFF00000F;
} // namespace colours

// Parses a colour name ("clRed", "clBtnFace") or number ("$000000FF",
// decimal); nullopt when it is neither.
std::optional<Colour> parseColourName(const QString &name);

// "<clRed>" / "<$000000FF>" to a colour: the first and last characters are
// dropped and the rest parsed; anything unreadable is black.
Colour colour_from_text(const QString &text);
// The reverse: "<" + identifier + ">" when the colour has a name, else
// "<$" + eight upper-case hex digits + ">".
QString colour_to_text(Colour colour);

// The red/green/blue a colour stands for on screen; system colours resolve
// to the usual light desktop values.
Colour resolveColour(Colour colour);
inline int colourRed(Colour c)
{
    return int(resolveColour(c) & 0xFF);
}
inline int colourGreen(Colour c)
{
    return int((resolveColour(c) >> 8) & 0xFF);
}
inline int colourBlue(Colour c)
{
    return int((resolveColour(c) >> 16) & 0xFF);
}

} // namespace vantix
