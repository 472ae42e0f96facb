// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace vantix {

// A generated filter: the name it is saved under and its six-line text.
struct QuickFilter
{
    QString name;
    QString text;
};

// Filters made with one click from a server or a rule, and the starting
// text of a new filter.
class QuickFilters
{
public:
    // "Servers with this Gametype" / "Servers not running this Gametype".
    static QuickFilter game(bool is, const QString &gametype, const QString &modtype);
    // "Servers with this map" / "Servers not running this map".
    static QuickFilter map(bool is, const QString &map);
    // "Filter servers matching selected Rule/Value" and its negation. Key
    // and value are the rule's own texts; they are encoded here. Null when
    // they hold characters no identifier can carry even encoded.
    static std::optional<QuickFilter> rule(bool matches, const QString &key, const QString &value);

    // The six lines around one test line.
    static QString unitAround(const QString &testLine);
    // Makes a text usable as a file name: removes "\", turns "/" into "-",
    // removes * : ? " < > | and ".".
    static QString clean(const QString &text);
    // The starting text of a new filter ("Default Filter (ping < 100)").
    static QString defaultText();
};

} // namespace vantix
