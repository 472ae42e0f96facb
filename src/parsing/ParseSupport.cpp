// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/ParseSupport.h"

#include <array>

namespace vantix::parse {

ServerPtr newRecord(const Tpacket &packet, const ParseContext &context, const char *gametype,
                    bool lookUpCountry)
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
                             .arg(QLatin1StringView(what),
                                  QString::fromLatin1(text.first(qMin<qsizetype>(text.size(), 40)))));
    return value;
}

int numberBeforeDot(QByteArrayView text, const char *what)
{
    const qsizetype dot = text.indexOf('.');
    return number(dot >= 0 ? text.first(dot) : text, what);
}

AddedRule addRule(Tserverdata &server, QByteArrayView key, QByteArrayView value)
{
    const QByteArrayView k = trimmedView(key);
    AddedRule added;
    added.m_value = trimmedView(value);
    // The stored key is cut at its capacity anyway: lower-case only that much.
    using Key = decltype(Truledata::key);
    std::array<char, Key::capacity> lower;
    const qsizetype kept = qMin<qsizetype>(k.size(), Key::capacity);
    for (qsizetype i = 0; i < kept; ++i) {
        const char c = k[i];
        lower[size_t(i)] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    Truledata &rule = server.rules.emplace_back();
    rule.key = QByteArrayView(lower.data(), kept);
    rule.value = added.m_value;
    added.m_key = rule.key.view();
    if (k.size() > kept)
        added.m_longKey = k.toByteArray().toLower();
    return added;
}

LowerText::LowerText(QByteArrayView text)
{
    const QByteArrayView t = trimmedView(text);
    if (t.size() > qsizetype(m_buffer.size())) {
        m_long = t.toByteArray().toLower();
        return;
    }
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        m_buffer[size_t(i)] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    m_size = t.size();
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
