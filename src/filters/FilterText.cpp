// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterText.h"

namespace vantix::filtertext {

QByteArray asciiLower(const QByteArray &s)
{
    return s.toLower(); // QByteArray changes ASCII letters only
}

QByteArray asciiUpper(const QByteArray &s)
{
    return s.toUpper();
}

// Shifts ASCII A–Z and Latin-1 0xC0–0xDE up by 0x20, so 0xC9 (É) becomes 0xE9 (é). 0xD7 (×) is
// skipped because it is not a letter.
QByteArray latin1Lower(const QByteArray &s)
{
    QByteArray out = s;
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = char(u + 0x20);
    }
    return out;
}

// The mirror of latin1Lower. 0xF7 (÷) is skipped, and 0xFF (ÿ) is outside the range, so it stays
// unchanged.
QByteArray latin1Upper(const QByteArray &s)
{
    QByteArray out = s;
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
            c = char(u - 0x20);
    }
    return out;
}

char asciiUpperChar(char c)
{
    // Only a–z change. Bytes at 0x80 and above may be negative as a signed char, fall outside the
    // range and are returned as they are.
    return (c >= 'a' && c <= 'z') ? char(c - 0x20) : c;
}

namespace {

bool isBlank(char c)
{
    // The byte is compared as unsigned, so 0x00–0x20 count as blank while bytes at 0x80 and above
    // do not.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

QByteArray trimLeft(const QByteArray &s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    return i == 0 ? s : s.mid(i);
}

QByteArray trimRight(const QByteArray &s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlank(s.at(n - 1)))
        --n;
    return n == s.size() ? s : s.left(n);
}

QByteArray trimBoth(const QByteArray &s)
{
    return trimLeft(trimRight(s));
}

std::optional<qint32> parseInteger(const QByteArray &s)
{
    qsizetype i = 0;
    // Only spaces are skipped before the number, so a leading tab makes the parse fail.
    while (i < s.size() && s.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == '-' || s.at(i) == '+')) {
        negative = s.at(i) == '-';
        ++i;
    }
    // The prefix comes after the sign, so "-$10" gives -16. "0x" alone switches to base 16 but
    // leaves no digits, so it fails.
    int base = 10;
    if (i < s.size() && s.at(i) == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s.at(i) == '0' && (s.at(i + 1) == 'x' || s.at(i + 1) == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char c = s.at(i);
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Values above 0xFFFFFFFF fail at once, which keeps the qint64 from overflowing however
        // many digits follow. Any other character fails at the first such character, including
        // trailing blanks.
        value = value * base + digit;
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal spells the 32 bits: $FFFFFFFF is -1.
        const auto bits = static_cast<quint32>(value);
        const auto v = static_cast<qint32>(bits);
        return negative ? static_cast<qint32>(0u - bits) : v;
    }
    // Decimal values must fit in the signed range: "4294967295" gets past the digit loop but fails
    // here, while "-2147483648" is accepted.
    if (negative)
        value = -value;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return static_cast<qint32>(value);
}

int compareText(const QByteArray &a, const QByteArray &b)
{
    // Both bytes are uppercased in ASCII and compared as unsigned. The result is the difference at
    // the first mismatch, so "abc" against "ABD" gives 'C' - 'D' = -1. If one text is a prefix of
    // the other, the length difference decides: "ab" against "abc" gives -1.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(asciiUpperChar(a.at(i)));
        const int cb = static_cast<unsigned char>(asciiUpperChar(b.at(i)));
        if (ca != cb)
            return ca - cb;
    }
    return int(a.size() - b.size());
}

int compareStr(const QByteArray &a, const QByteArray &b)
{
    // Bytes compare as unsigned without case folding, so 'a' sorts after 'B', and bytes at 0x80
    // and above sort after all ASCII.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(a.at(i));
        const int cb = static_cast<unsigned char>(b.at(i));
        if (ca != cb)
            return ca - cb;
    }
    return int(a.size() - b.size());
}

} // namespace vantix::filtertext
