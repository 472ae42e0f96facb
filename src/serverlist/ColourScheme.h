// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/ColourText.h"

#include <QString>
#include <functional>

namespace vantix {

// Every colour the main window draws with. The seven text colours are kept
// as tag text ("<clRed>") because coloured messages embed them unchanged.
struct ColourScheme
{
    QString textWarning = QStringLiteral("<clRed>");    // VX_CT_TEXTWARNING
    QString textHighlight = QStringLiteral("<clBlue>"); // VX_CT_TEXTHIGHLIGHT
    QString textOk = QStringLiteral("<clGreen>");       // VX_CT_TEXTOK
    QString textBase = QStringLiteral("<clBlack>");     // VX_CT_TEXTBASE
    QString textBase2 = QStringLiteral("<clGray>");     // VX_CT_TEXTBASE2
    QString textFade = QStringLiteral("<clSilver>");    // VX_CT_TEXTFADE
    QString textFade2 = QStringLiteral("<clOlive>");    // VX_CT_TEXTFADE2

    Colour hostname = colours::Black;                   // VX_CT_HOSTNAME
    Colour mapname = colours::Blue;                     // VX_CT_MAPNAME
    Colour busy = colours::Red;                         // VX_CS_BUSY
    Colour empty = colours::Gray;                       // VX_CS_EMPTY
    Colour normal = colours::Black;                     // VX_CS_NORMAL
    Colour expanded = colours::Navy;                    // VX_CS_EXPANDED
    Colour notQueried = colours::Silver;                // VX_CS_NOTQUERIED
    Colour ip = colours::Gray;                          // VX_CS_IP
    Colour sortColumn = 0xF7F7F7;                       // VX_VT_SORTCOLUMN
    Colour selected = 0xE6CBB9;                         // VX_VT_SELECTEDCOLOUR
    Colour gridLine = colours::BtnFace;                 // VX_VT_GRIDLINECOLOUR
    bool showGridLines = true;                          // VX_VT_SHOWGRIDLINES
    Colour pingOk = colours::Green;                     // VX_CS_PINGOK
    Colour pingHigh = colours::Olive;                   // VX_CS_PINGHIGH
    Colour pingBad = colours::Red;                      // VX_CS_PINGBAD
    Colour background = colours::White;                 // VX_CB_BACKGROUND
    Colour rulesHighlightBackground = colours::BtnFace; // VX_RULES_HL_BACKGROUND
    Colour rulesHighlight = colours::Red;               // VX_RULES_HL
    QString serverListPicture;                          // VX_SL_BACKGROUND
    QString headerPicture;                              // VX_HD_BACKGROUND
    QString serverInfoPicture;                          // VX_SH_BACKGROUND
    QString playerListPicture;                          // VX_PL_BACKGROUND (players and rules)

    // Key/value access to wherever settings live; read returns the stored
    // text or a null QString when the key is missing.
    using Reader = std::function<QString(const QString &key)>;
    using Writer = std::function<void(const QString &key, const QString &value)>;

    // Missing keys keep their defaults; unreadable colours become black.
    static ColourScheme load(const Reader &read);
    void save(const Writer &write) const;

    // Colour of a debug line of this level, as tag text.
    const QString &debugLevelTag(int level) const;
};

} // namespace vantix
