// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ServerSorter.h"

#include "serverlist/ServerListDisplay.h"

#include <algorithm>

namespace vantix {

std::vector<std::size_t> sortedOrder(const std::vector<const Tserverdata *> &servers, int column,
                                     Qt::SortOrder order)
{
    std::vector<std::size_t> out;
    out.reserve(servers.size());
    // Keys are worked out once per row, not once per comparison: a 100,000
    // row sort would otherwise spend its time rebuilding address keys.
    struct Keyed
    {
        const QByteArray *ref = nullptr; // a field of the record, compared as it is
        quint64 prefix[3] = {0, 0, 0};   // its first 24 bytes upper-cased, big-endian
        qsizetype length = 0;
        QByteArray text;
        qint64 number = 0;
        bool valid = true;
        std::size_t position = 0;
        const Tserverdata *server = nullptr;
    };
    enum class Mode { Number, Ref, Text, Digits };
    Mode mode = Mode::Text;
    switch (column) {
    case ColumnIp:
    case ColumnStatus:
    case ColumnOs:
    case ColumnPing:
        mode = Mode::Number;
        break;
    case ColumnName:
    case ColumnType:
    case ColumnMap:
    case ColumnCountry:
        mode = Mode::Ref;
        break;
    default:
        break;
    }
    // Player counts beyond a million would overflow the numeric status key:
    // then the digits are compared as text.
    bool statusAsDigits = false;
    if (column == ColumnStatus)
        for (const Tserverdata *s : servers)
            if (s->actplayers > 1000000 || s->maxplayers > 1000000)
                statusAsDigits = true;
    if (statusAsDigits)
        mode = Mode::Digits;
    auto upper = [](char c) {
        return int(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? char(c - 32) : c));
    };
    std::vector<Keyed> rows;
    rows.reserve(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const Tserverdata &s = *servers[i];
        Keyed k;
        switch (column) {
        case ColumnIp: {
            // The dotted parts as one number: the same order as their
            // zero-padded twelve-digit text.
            const auto key = ipSortNumber(s.ip.bytes());
            k.valid = key.has_value();
            k.number = key.value_or(0);
            break;
        }
        case ColumnName:
            k.ref = &s.hostname.bytes();
            break;
        case ColumnStatus:
            k.valid = s.actplayers >= 0 && s.maxplayers >= 0;
            if (k.valid && statusAsDigits)
                k.text = statusSortKey(s);
            else if (k.valid)
                k.number = statusSortNumber(s);
            break;
        case ColumnType:
            k.ref = &s.gametype.bytes();
            break;
        case ColumnMap:
            k.ref = &s.map.bytes();
            break;
        case ColumnOs:
            k.number = upper(s.servertype) << 8 | upper(s.ostype);
            break;
        case ColumnPing:
            k.number = s.ping;
            break;
        case ColumnCountry:
            k.ref = &s.country.bytes();
            break;
        default:
            break;
        }
        if (k.ref) {
            // Most comparisons end inside the first 24 bytes: compare them
            // as three numbers and read the records only on a tie.
            QByteArray joined; // Type is game "/" mod
            const QByteArray *t = k.ref;
            if (column == ColumnType) {
                joined = s.gametype.bytes() + '/' + s.modtype.bytes();
                t = &joined;
            }
            k.length = t->size();
            for (int i = 0; i < 24; ++i)
                k.prefix[i / 8] = k.prefix[i / 8] << 8 | quint64(i < t->size() ? upper((*t)[i]) : 0);
        }
        k.position = i;
        k.server = &s;
        rows.push_back(std::move(k));
    }
    auto ascending = [mode, column](const Keyed &a, const Keyed &b) {
        if (!a.valid || !b.valid)
            return 0; // not comparable: the two keep their order
        switch (mode) {
        case Mode::Number:
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case Mode::Ref:
            if (a.prefix[0] != b.prefix[0])
                return a.prefix[0] < b.prefix[0] ? -1 : 1;
            if (a.prefix[1] != b.prefix[1])
                return a.prefix[1] < b.prefix[1] ? -1 : 1;
            if (a.prefix[2] != b.prefix[2])
                return a.prefix[2] < b.prefix[2] ? -1 : 1;
            if (a.length <= 24 && b.length <= 24) // the prefix was the whole text
                return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
            return compareServers(*a.server, *b.server, column);
        case Mode::Digits:
            return compareDigits(a.text, b.text);
        case Mode::Text:
            break;
        }
        return a.text < b.text ? -1 : (b.text < a.text ? 1 : 0);
    };
    const bool descending = order == Qt::DescendingOrder;
    std::stable_sort(rows.begin(), rows.end(), [&](const Keyed &a, const Keyed &b) {
        const int c = ascending(a, b);
        return descending ? c > 0 : c < 0;
    });
    for (const auto &k : rows)
        out.push_back(k.position);
    return out;
}

} // namespace vantix
