// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>

namespace vantix {

// Two-letter country code of an IPv4 address, empty when unknown. Supplied by
// the engine (libGeoIP); empty function = country lookup is off.
using CountryLookup = std::function<QByteArray(const QByteArray &ip)>;

// What a parser may consult besides the reply bytes. Read-only; shared by all
// parser threads.
struct ParseContext
{
    CountryLookup country;
    // Setting "filter_descent3server": drop the pseudo-player Descent 3
    // servers list first.
    bool filterDescent3Server = true;
    // False: a Quake 3 status reply's rules fill the record's fields but are
    // not kept (a caller that shows only the list's columns; ~45 rules a reply).
    bool keepRules = true;
    // False: Quake 3 and Quake 2 player lines are checked and counted into
    // actplayers, but no player is stored (the same callers).
    bool keepPlayers = true;
};

// Thrown by a reply parser on a malformed reply; the registry turns it into a
// Failed verdict.
class ParseError
{
public:
    explicit ParseError(QString what) : m_what(std::move(what)) {}
    const QString &what() const { return m_what; }

private:
    QString m_what;
};

namespace parse {

// A fresh record for this reply with the parser's default game code and,
// unless skipped, the country of the sender.
ServerPtr newRecord(const Tpacket &packet, const ParseContext &context, const char *gametype,
                    bool lookUpCountry = true);

// Cuts bytes up to and including 0x20 from both ends (control bytes too,
// like the padding some Halo servers put in front of their names).
QByteArray trimmed(QByteArrayView text);
// Inline: every rule and player field goes through it.
inline QByteArrayView trimmedView(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && quint8(*begin) <= 0x20)
        ++begin;
    while (end > begin && quint8(end[-1]) <= 0x20)
        --end;
    return QByteArrayView(begin, end - begin);
}

// A signed decimal integer; anything else fails the reply.
int numberGeneral(QByteArrayView text, const char *what);
// Plain digits (every score and ping of a reply) are read here without a
// call; anything else, spaces included, takes the general path above.
inline int number(QByteArrayView text, const char *what)
{
    const char *at = text.data();
    const qsizetype size = text.size();
    if (size > 0 && size <= 9) {
        int value = 0;
        qsizetype i = 0;
        for (; i < size; ++i) {
            const unsigned digit = unsigned(quint8(at[i])) - '0';
            if (digit > 9)
                break;
            value = value * 10 + int(digit);
        }
        if (i == size)
            return value;
    }
    return numberGeneral(text, what);
}
// Part before the first '.', as a number ("2.000000" gives 2).
int numberBeforeDot(QByteArrayView text, const char *what);
// Exact match with a literal whose length the compiler knows: the key tables
// of the parsers run this for every rule of every reply.
template <std::size_t N> inline bool equals(QByteArrayView text, const char (&literal)[N])
{
    if (text.size() != qsizetype(N - 1))
        return false;
    if constexpr (N == 1)
        return true;
    else
        return std::memcmp(text.data(), literal, N - 1) == 0;
}

// Position of a byte at or after from, or -1.
inline qsizetype find(QByteArrayView text, char byte, qsizetype from = 0)
{
    if (from >= text.size())
        return -1;
    const void *at = std::memchr(text.data() + from, byte, size_t(text.size() - from));
    return at ? static_cast<const char *>(at) - text.data() : -1;
}

// How often a byte occurs.
qsizetype countOf(QByteArrayView text, char byte);

// 1 when the text is exactly "1", else 0.
inline int flag(QByteArrayView text)
{
    return equals(text, "1") ? 1 : 0;
}
inline bool beginsWithDigit(QByteArrayView text)
{
    return !text.isEmpty() && text[0] >= '0' && text[0] <= '9';
}

// What addRule stored, for the parser's own key table. The key is trimmed and
// lower-cased at full length; it reads the rule in place, so it is valid only
// until the next rule is added. The value is trimmed and reads the reply.
class AddedRule
{
public:
    QByteArrayView key() const { return m_longKey.isNull() ? m_key : QByteArrayView(m_longKey); }
    QByteArrayView value() const { return m_value; }

private:
    friend AddedRule addRule(Tserverdata &server, QByteArrayView key, QByteArrayView value);
    QByteArrayView m_key;
    QByteArrayView m_value;
    // Only keys longer than a stored rule key keep a copy, so that a cut key
    // never matches what the whole key would not.
    QByteArray m_longKey;
};

// ASCII only, as QByteArray::toLower: a byte gets 0x20 added when it lies in
// 'A'..'Z'; bytes from 0x80 up stay as they are. Eight bytes at a time.
inline quint64 lowerWord(quint64 word)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    const quint64 low7 = word & (kOnes * 0x7F);
    const quint64 atLeastA = low7 + kOnes * (0x80 - 'A');
    const quint64 aboveZ = low7 + kOnes * (0x80 - 'Z' - 1);
    const quint64 upper = atLeastA & ~aboveZ & ~word & (kOnes * 0x80);
    return word | (upper >> 2);
}

// Copies size bytes lower-cased. From eight bytes on, whole words cover the
// text, the last one overlapping the one before where the size is not a
// multiple of eight (it writes the same bytes again).
inline void copyLowered(const char *from, qsizetype size, char *to)
{
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) {
            const char c = from[i];
            to[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        }
        return;
    }
    const auto word = [&](qsizetype at) {
        quint64 w;
        std::memcpy(&w, from + at, 8);
        w = lowerWord(w);
        std::memcpy(to + at, &w, 8);
    };
    for (qsizetype at = 0; at + 8 <= size; at += 8)
        word(at);
    if (size % 8 != 0)
        word(size - 8);
}

// Copies size bytes with a few fixed-size moves instead of a call: rule
// values are mostly short. Reads and writes only [0, size).
inline void copyShort(const char *from, qsizetype size, char *to)
{
    if (size >= 8) {
        for (qsizetype at = 0; at + 8 <= size; at += 8)
            std::memcpy(to + at, from + at, 8);
        if (size % 8 != 0)
            std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
        for (qsizetype i = 0; i < size; ++i)
            to[i] = from[i];
    }
}

// The same as assigning the text to the field (cut at its capacity), for the
// short texts of every rule and player, without a library call.
template <int N> Q_ALWAYS_INLINE void assignShort(ShortString<N> &field, QByteArrayView text)
{
    const qsizetype kept = qMin<qsizetype>(text.size(), N);
    field.fillInPlace([&](char *to) {
        copyShort(text.data(), kept, to);
        return kept;
    });
}

// A text lower-cased as QByteArray::toLower would, cut as the field cuts it:
// only the bytes kept are lower-cased.
template <int N> void assignLowered(ShortString<N> &field, QByteArrayView text)
{
    std::array<char, N> lower;
    const qsizetype kept = qMin<qsizetype>(text.size(), N);
    copyLowered(text.data(), kept, lower.data());
    field = QByteArrayView(lower.data(), kept);
}

// Key trimmed and lower-cased, value trimmed; the rule is appended to the
// record without allocating for its texts. Inline: every rule of every reply
// comes here.
Q_ALWAYS_INLINE AddedRule addRule(Tserverdata &server, QByteArrayView key, QByteArrayView value)
{
    const QByteArrayView k = trimmedView(key);
    AddedRule added;
    added.m_value = trimmedView(value);
    // The stored key is cut at its capacity anyway: lower-case only that much,
    // straight into the rule.
    const qsizetype kept = qMin<qsizetype>(k.size(), decltype(Truledata::key)::capacity);
    Truledata &rule = server.rules.emplace_back();
    rule.key.fillInPlace([&](char *to) {
        copyLowered(k.data(), kept, to);
        return kept;
    });
    assignShort(rule.value, added.m_value);
    added.m_key = rule.key.view();
    if (k.size() > kept) [[unlikely]]
        added.m_longKey = k.toByteArray().toLower();
    return added;
}

// A text trimmed and lower-cased (ASCII, as QByteArray::toLower), kept on the
// stack when short; only longer texts allocate.
class LowerText
{
public:
    explicit LowerText(QByteArrayView text);
    QByteArrayView view() const
    {
        return m_long.isNull() ? QByteArrayView(m_buffer.data(), m_size) : QByteArrayView(m_long);
    }

private:
    std::array<char, 128> m_buffer;
    qsizetype m_size = 0;
    QByteArray m_long;
};

// Walks "key<sep>value<sep>key<sep>value..."; the last value runs to the end
// of the text, and a key with nothing after it gets an empty value. The
// callback returns false to stop early.
template <typename F> void forEachPair(QByteArrayView text, QByteArrayView separator, F &&pair)
{
    // Most replies separate with one byte: memchr finds it without the
    // general substring search.
    const auto next = [&](qsizetype from) {
        return separator.size() == 1 ? find(text, separator[0], from) : text.indexOf(separator, from);
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype cut = next(pos);
        const QByteArrayView key = text.sliced(pos, (cut < 0 ? text.size() : cut) - pos);
        QByteArrayView value;
        if (cut < 0) {
            pos = text.size();
        } else {
            pos = cut + separator.size();
            cut = next(pos);
            value = text.sliced(pos, (cut < 0 ? text.size() : cut) - pos);
            pos = cut < 0 ? text.size() : cut + separator.size();
        }
        if (!pair(key, value))
            return;
    }
}

// Deletes "^0".."^9" pairs, digit by digit as the list has always shown them.
QByteArray stripColourDigits(QByteArray text);

// The same in place, without allocating: a pass per digit, so a pair that a
// pass joins ("^^10" loses "^1", leaving "^0") stays as it always has. Only
// digits that follow a '^' get a pass: a pass changes nothing else, and it
// can make a later digit follow a '^' only where it joins two pieces, which
// it notes.
template <int N> void stripColourDigits(ShortString<N> &text)
{
    const int size = text.size();
    const char *data = text.data();
    unsigned digits = 0; // bit d: "^d" may be in the text
    for (int i = 0; i + 1 < size; ++i) {
        if (data[i] == '^') {
            const unsigned digit = unsigned(quint8(data[i + 1])) - '0';
            if (digit <= 9)
                digits |= 1u << digit;
        }
    }
    if (digits == 0)
        return;
    std::array<char, N> buffer;
    std::copy_n(data, size, buffer.begin());
    int kept = size;
    for (unsigned digit = 0; digit <= 9; ++digit) {
        if (!(digits & (1u << digit)))
            continue;
        const char wanted = char('0' + digit);
        int out = 0;
        for (int in = 0; in < kept;) {
            if (buffer[size_t(in)] == '^' && in + 1 < kept && buffer[size_t(in) + 1] == wanted) {
                in += 2;
                if (out > 0 && buffer[size_t(out) - 1] == '^' && in < kept) {
                    const unsigned next = unsigned(quint8(buffer[size_t(in)])) - '0';
                    if (next <= 9)
                        digits |= 1u << next;
                }
                continue;
            }
            buffer[size_t(out++)] = buffer[size_t(in++)];
        }
        kept = out;
    }
    text = QByteArrayView(buffer.data(), kept);
}

} // namespace parse
} // namespace vantix
