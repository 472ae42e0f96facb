// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/ParseSupport.h"

namespace vantix::parse {

ServerPtr newRecord(const Tpacket &packet, const ParseContext &context, const char *gametype, bool lookUpCountry)
{
    auto server = std::make_unique<Tserverdata>(Tserverdata::fromPacket(packet));
    server->gametype = gametype;
    if (lookUpCountry && context.country)
        server->country = context.country(packet.ip.bytes());
    return server;
}

QByteArrayView trimmedView(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && quint8(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && quint8(text[end - 1]) <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

QByteArray trimmed(QByteArrayView text)
{
    return trimmedView(text).toByteArray();
}

int number(QByteArrayView text, const char *what)
{
    bool ok = false;
    const int value = trimmedView(text).toInt(&ok, 10);
    if (!ok)
        throw ParseError(QStringLiteral("%1 is not a number: \"%2\"")
                             .arg(QLatin1StringView(what), QString::fromLatin1(text.first(qMin<qsizetype>(text.size(), 40)))));
    return value;
}

int numberBeforeDot(QByteArrayView text, const char *what)
{
    const qsizetype dot = text.indexOf('.');
    return number(dot >= 0 ? text.first(dot) : text, what);
}

QByteArray addRule(Tserverdata &server, QByteArrayView key, QByteArrayView value, QByteArray *valueOut)
{
    QByteArray k = trimmed(key).toLower();
    QByteArray v = trimmed(value);
    server.addRule(k, v);
    if (valueOut)
        *valueOut = std::move(v);
    return k;
}

QByteArray stripColourDigits(QByteArray text)
{
    for (char digit = '0'; digit <= '9'; ++digit) {
        const char pair[3] = {'^', digit, '\0'};
        text.replace(pair, "");
    }
    return text;
}

} // namespace vantix::parse
