// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// Rule keys and values written inside identifiers such as
// rulematch_sv_maxrate__20000, where "%", " " and "." cannot appear.
class FilterRuleNames
{
public:
    // "%" -> "_percent", " " -> "_space_", "." -> "_fullstop_", in that order.
    static QString encode(const QString &text);
    // The reverse, each code matched without regard to case.
    static QString decode(const QString &text);
    // True when the filter text uses any prefixed rule identifier (the
    // case-sensitive substrings rulematch_, ruleexist_, rulemorethan_,
    // rulelessthan_ anywhere in it). Master-list processing reads this too.
    static bool usesRules(const QString &filterText);
};

} // namespace vantix
