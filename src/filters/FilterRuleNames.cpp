// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterRuleNames.h"

namespace vantix {

// Putting '%' first does no harm, because no replacement code contains '%', ' ' or '.', so no
// later step rewrites an earlier one's output.
QString FilterRuleNames::encode(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('%'), QLatin1String("_percent"));
    out.replace(QLatin1Char(' '), QLatin1String("_space_"));
    out.replace(QLatin1Char('.'), QLatin1String("_fullstop_"));
    return out;
}

// Matching ignores case, so "_SPACE_" also decodes to a space.
QString FilterRuleNames::decode(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("_percent"), QLatin1String("%"), Qt::CaseInsensitive);
    out.replace(QLatin1String("_space_"), QLatin1String(" "), Qt::CaseInsensitive);
    out.replace(QLatin1String("_fullstop_"), QLatin1String("."), Qt::CaseInsensitive);
    return out;
}

// Only the exact lower-case prefixes count, wherever they occur in the text.
bool FilterRuleNames::usesRules(const QString &filterText)
{
    for (const char *prefix : {"rulematch_", "ruleexist_", "rulemorethan_", "rulelessthan_"})
        if (filterText.contains(QLatin1String(prefix), Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace vantix
