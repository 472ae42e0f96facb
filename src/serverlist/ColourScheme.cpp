// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ColourScheme.h"

namespace vantix {
namespace {

// Pairs a setting key with the scheme member it fills; the three tables below drive both load and
// save, so each key and member is listed once.
struct TextKey
{
    const char *key;
    QString ColourScheme::*field;
};
struct ColourKey
{
    const char *key;
    Colour ColourScheme::*field;
};
struct PathKey
{
    const char *key;
    QString ColourScheme::*field;
};

const TextKey kTextKeys[] = {
    {"VX_CT_TEXTWARNING", &ColourScheme::textWarning}, {"VX_CT_TEXTHIGHLIGHT", &ColourScheme::textHighlight},
    {"VX_CT_TEXTOK", &ColourScheme::textOk},           {"VX_CT_TEXTBASE", &ColourScheme::textBase},
    {"VX_CT_TEXTBASE2", &ColourScheme::textBase2},     {"VX_CT_TEXTFADE", &ColourScheme::textFade},
    {"VX_CT_TEXTFADE2", &ColourScheme::textFade2},
};

const ColourKey kColourKeys[] = {
    {"VX_CT_HOSTNAME", &ColourScheme::hostname},
    {"VX_CT_MAPNAME", &ColourScheme::mapname},
    {"VX_CS_BUSY", &ColourScheme::busy},
    {"VX_CS_EMPTY", &ColourScheme::empty},
    {"VX_CS_NORMAL", &ColourScheme::normal},
    {"VX_CS_EXPANDED", &ColourScheme::expanded},
    {"VX_CS_NOTQUERIED", &ColourScheme::notQueried},
    {"VX_CS_IP", &ColourScheme::ip},
    {"VX_VT_SORTCOLUMN", &ColourScheme::sortColumn},
    {"VX_VT_SELECTEDCOLOUR", &ColourScheme::selected},
    {"VX_VT_GRIDLINECOLOUR", &ColourScheme::gridLine},
    {"VX_CS_PINGOK", &ColourScheme::pingOk},
    {"VX_CS_PINGHIGH", &ColourScheme::pingHigh},
    {"VX_CS_PINGBAD", &ColourScheme::pingBad},
    {"VX_CB_BACKGROUND", &ColourScheme::background},
    {"VX_RULES_HL_BACKGROUND", &ColourScheme::rulesHighlightBackground},
    {"VX_RULES_HL", &ColourScheme::rulesHighlight},
};

const PathKey kPathKeys[] = {
    {"VX_SL_BACKGROUND", &ColourScheme::serverListPicture},
    {"VX_HD_BACKGROUND", &ColourScheme::headerPicture},
    {"VX_SH_BACKGROUND", &ColourScheme::serverInfoPicture},
    {"VX_PL_BACKGROUND", &ColourScheme::playerListPicture},
};

} // namespace

ColourScheme ColourScheme::load(const Reader &read)
{
    ColourScheme s;
    // Text colours are copied exactly as stored, tag text included; only a missing key, read back
    // as a null string, keeps the default.
    for (const auto &k : kTextKeys) {
        const QString v = read(QLatin1String(k.key));
        if (!v.isNull())
            s.*k.field = v;
    }
    // An empty stored value is not null, so it is applied, and colour_from_text turns it into
    // black.
    for (const auto &k : kColourKeys) {
        const QString v = read(QLatin1String(k.key));
        if (!v.isNull())
            s.*k.field = colour_from_text(v);
    }
    for (const auto &k : kPathKeys) {
        const QString v = read(QLatin1String(k.key));
        if (!v.isNull())
            s.*k.field = v;
    }
    // Anything but "false" in any case or "0" turns the grid on, so "no" or "off" also reads as
    // true.
    const QString grid = read(QStringLiteral("VX_VT_SHOWGRIDLINES"));
    if (!grid.isNull())
        s.showGridLines =
            grid.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && grid != QLatin1String("0");
    return s;
}

// Writes every key in table order, then the grid flag as "true" or "false"; colours go out as tag
// text that load reads back through colour_from_text.
void ColourScheme::save(const Writer &write) const
{
    for (const auto &k : kTextKeys)
        write(QLatin1String(k.key), this->*k.field);
    for (const auto &k : kColourKeys)
        write(QLatin1String(k.key), colour_to_text(this->*k.field));
    for (const auto &k : kPathKeys)
        write(QLatin1String(k.key), this->*k.field);
    write(QStringLiteral("VX_VT_SHOWGRIDLINES"),
          showGridLines ? QStringLiteral("true") : QStringLiteral("false"));
}

// Levels 0, 1, 2 and 10 have their own colours; every other level, negative ones included, gets
// the base text colour. The returned reference points into this scheme and is valid only while the
// scheme exists.
const QString &ColourScheme::debugLevelTag(int level) const
{
    switch (level) {
    case 0:
        return textFade2;
    case 1:
        return textWarning;
    case 2:
        return textOk;
    case 10:
        return textFade;
    default:
        return textBase;
    }
}

} // namespace vantix
