// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/GameSpyIpList.h"

#include <optional>

namespace vantix {

namespace {

// Every byte at or below the space character counts as blank, so tabs, CR and LF are trimmed as
// well as spaces.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Strips blanks from both ends only; blanks inside the text, such as around the dots of an
// address, stay and make the item fail later.
QByteArray trimBlanks(QByteArray text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Accepts only a run of 1 to maxDigits plain digits with no sign. The length check comes first, so
// the value cannot overflow int before the maxValue test; for example "065535" fails on length
// with maxDigits 5.
std::optional<int> decimal(const QByteArray &digits, int maxDigits, int maxValue)
{
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > maxValue)
        return std::nullopt;
    return value;
}

std::optional<GameSpyIpList::Entry> parseItem(const QByteArray &item)
{
    const qsizetype colon = item.lastIndexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray address = trimBlanks(item.left(colon));
    const auto port = decimal(trimBlanks(item.mid(colon + 1)), 5, 65535);
    if (!port || *port == 0)
        return std::nullopt;
    const QList<QByteArray> octets = address.split('.');
    if (octets.size() != 4)
        return std::nullopt;
    for (const QByteArray &octet : octets) {
        if (!decimal(octet, 3, 255))
            return std::nullopt;
    }
    return GameSpyIpList::Entry{QString::fromLatin1(address), quint16(*port)};
}

} // namespace

GameSpyIpList::Result GameSpyIpList::parse(const QByteArray &reply)
{
    Result result;
    // pos always sits on the backslash that opens a key. After each key and value pair it moves to
    // the backslash that closes the value, which also opens the next key.
    qsizetype pos = reply.indexOf('\\');
    while (pos >= 0) {
        const qsizetype keyEnd = reply.indexOf('\\', pos + 1);
        if (keyEnd < 0)
            break;
        const QByteArray key = reply.mid(pos + 1, keyEnd - pos - 1);
        // Reading stops at the marker, so anything after "\final\" is ignored.
        if (key == "final") {
            result.finalSeen = true;
            break;
        }
        const qsizetype valueEnd = reply.indexOf('\\', keyEnd + 1);
        if (valueEnd < 0)
            break; // the last value is not closed: the reply was cut short
        if (key == "ip") {
            if (const auto entry = parseItem(reply.mid(keyEnd + 1, valueEnd - keyEnd - 1)))
                result.entries.append(*entry);
            else
                ++result.skipped;
        }
        pos = valueEnd;
    }
    return result;
}

} // namespace vantix
