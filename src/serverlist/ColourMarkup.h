// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/ColourText.h"

#include <QList>
#include <QString>
#include <optional>

namespace vantix {

// One piece of a marked-up text: its characters and, for a tagged run, the
// tag's colour. No colour means the base colour (plain text, or a tag whose
// name is not a colour).
struct MarkupRun
{
    QString text;
    std::optional<Colour> colour;

    friend bool operator==(const MarkupRun &, const MarkupRun &) = default;
};

// Splits "<clRed>", "<$xxxxxxxx>" ... "</>" markup into runs. Only tags that
// start with "<cl" or "<$" open a run; a tag without its ">" is plain text,
// and a run without its "</>" lasts to the end. Empty pieces are dropped.
QList<MarkupRun> parseMarkup(const QString &text);

// The characters of a marked-up text without its tags.
QString markupPlainText(const QString &text);

// A quoted Quake 3 style name ("^1Red^7Name", quotes included) as markup.
QString quake3_name_to_markup(const QString &quotedName);
// A name with Quake digit codes (^0..^9) as markup; other "^x" stay.
QString digit_codes_to_markup(const QString &name);
// The name with every "^0".."^9" removed; other "^" sequences stay.
QString stripQuakeColourCodes(const QString &name);

} // namespace vantix
