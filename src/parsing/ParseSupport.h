// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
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
};

// Thrown by a reply parser on a malformed reply; the registry turns it into a
// Failed verdict.
class ParseError
{
public:
    explicit ParseError(QString what)
        : m_what(std::move(what))
    {
    }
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
QByteArrayView trimmedView(QByteArrayView text);

// A signed decimal integer; anything else fails the reply.
int number(QByteArrayView text, const char *what);
// Part before the first '.', as a number ("2.000000" gives 2).
int numberBeforeDot(QByteArrayView text, const char *what);
// 1 when the text is exactly "1", else 0.
inline int flag(QByteArrayView text) { return text == "1" ? 1 : 0; }
inline bool beginsWithDigit(QByteArrayView text)
{
    return !text.isEmpty() && text[0] >= '0' && text[0] <= '9';
}

// Key trimmed and lower-cased, value trimmed; the rule is appended to the
// record. Returns the key as compared against the parser's key table.
QByteArray addRule(Tserverdata &server, QByteArrayView key, QByteArrayView value, QByteArray *valueOut);

// Walks "key<sep>value<sep>key<sep>value..."; the last value runs to the end
// of the text, and a key with nothing after it gets an empty value. The
// callback returns false to stop early.
template <typename F>
void forEachPair(QByteArrayView text, QByteArrayView separator, F &&pair)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype cut = text.indexOf(separator, pos);
        const QByteArrayView key = text.sliced(pos, (cut < 0 ? text.size() : cut) - pos);
        QByteArrayView value;
        if (cut < 0) {
            pos = text.size();
        } else {
            pos = cut + separator.size();
            cut = text.indexOf(separator, pos);
            value = text.sliced(pos, (cut < 0 ? text.size() : cut) - pos);
            pos = cut < 0 ? text.size() : cut + separator.size();
        }
        if (!pair(key, value))
            return;
    }
}

// Deletes "^0".."^9" pairs, digit by digit as the list has always shown them.
QByteArray stripColourDigits(QByteArray text);

} // namespace parse
} // namespace vantix
