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
    // Keys are worked out once per row, not once per comparison, and kept
    // small (40 bytes) so the merge passes move little memory: a number,
    // or the first 24 bytes of a text upper-cased as three big-endian words
    // with the record read again only when those tie.
    struct Keyed
    {
        quint64 key[3] = {0, 0, 0};
        quint32 length = 0;
        quint32 position = 0;
        bool valid = true;
    };
    enum class Mode { Number, Ref, Digits };
    Mode mode = Mode::Number;
    switch (column) {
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
    std::vector<QByteArray> digits;
    if (statusAsDigits)
        digits.resize(servers.size());
    auto upper = [](char c) {
        return int(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? char(c - 32) : c));
    };
    // Signed numbers kept in order as unsigned words.
    auto ordered = [](qint64 v) { return quint64(v) ^ (quint64(1) << 63); };
    std::vector<Keyed> rows(servers.size());
    // The field a column reads, asked for a few records ahead: records are
    // scattered on the heap and waiting on each in turn is most of the cost.
    auto field = [column](const Tserverdata &s) -> const void * {
        switch (column) {
        case ColumnIp:
            return &s.ip;
        case ColumnMap:
            return &s.map;
        case ColumnType:
            return &s.gametype;
        case ColumnCountry:
            return &s.country;
        case ColumnStatus:
            return &s.actplayers;
        case ColumnPing:
            return &s.ping;
        case ColumnOs:
            return &s.servertype;
        default:
            return &s.hostname;
        }
    };
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (i + 8 < servers.size()) {
            const char *ahead = static_cast<const char *>(field(*servers[i + 8]));
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const Tserverdata &s = *servers[i];
        Keyed &k = rows[i];
        k.position = quint32(i);
        QByteArrayView text;
        switch (column) {
        case ColumnIp: {
            // The dotted parts as one number: the same order as their
            // zero-padded twelve-digit text.
            const auto key = ipSortNumber(s.ip.view());
            k.valid = key.has_value();
            k.key[0] = ordered(key.value_or(0));
            break;
        }
        case ColumnName:
            text = s.hostname.view();
            break;
        case ColumnStatus:
            k.valid = s.actplayers >= 0 && s.maxplayers >= 0;
            if (k.valid && statusAsDigits)
                digits[i] = statusSortKey(s);
            else if (k.valid)
                k.key[0] = ordered(statusSortNumber(s));
            break;
        case ColumnType: {
            // game "/" mod, built in place: no text per row.
            const QByteArrayView game = s.gametype.view();
            const QByteArrayView mod = s.modtype.view();
            k.length = quint32(game.size() + 1 + mod.size());
            for (int b = 0; b < 24; ++b) {
                const qsizetype m = b - game.size() - 1;
                const int c =
                    b < game.size() ? upper(game[b]) : (m < 0 ? '/' : (m < mod.size() ? upper(mod[m]) : 0));
                k.key[b / 8] = k.key[b / 8] << 8 | quint64(c);
            }
            continue;
        }
        case ColumnMap:
            text = s.map.view();
            break;
        case ColumnOs:
            k.key[0] = quint64(upper(s.servertype) << 8 | upper(s.ostype));
            break;
        case ColumnPing:
            k.key[0] = ordered(s.ping);
            break;
        case ColumnCountry:
            text = s.country.view();
            break;
        default:
            break;
        }
        if (mode == Mode::Ref) {
            k.length = quint32(text.size());
            for (int b = 0; b < 24; ++b)
                k.key[b / 8] = k.key[b / 8] << 8 | quint64(b < text.size() ? upper(text[b]) : 0);
        }
    }
    auto ascending = [&](const Keyed &a, const Keyed &b) {
        if (!a.valid || !b.valid)
            return 0; // not comparable: the two keep their order
        for (int w = 0; w < 3; ++w)
            if (a.key[w] != b.key[w])
                return a.key[w] < b.key[w] ? -1 : 1;
        switch (mode) {
        case Mode::Number:
            return 0;
        case Mode::Ref:
            if (a.length <= 24 && b.length <= 24) // the prefix was the whole text
                return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
            return compareServers(*servers[a.position], *servers[b.position], column);
        case Mode::Digits:
            return compareDigits(digits[a.position], digits[b.position]);
        }
        return 0;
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
