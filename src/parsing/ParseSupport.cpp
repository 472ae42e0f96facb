// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/ParseSupport.h"

#include <array>
#include <cstring>
#include <optional>

namespace vantix::parse {

namespace {

// Turns into the fresh record where make_unique builds it, so the record is
// made in its final place instead of being made and then moved there.
struct RecordOf
{
    const Tpacket &packet;
    operator Tserverdata() const { return Tserverdata::fromPacket(packet); }
};

} // namespace

ServerPtr newRecord(const Tpacket &packet, const ParseContext &context, const char *gametype,
                    bool lookUpCountry)
{
    auto server = std::make_unique<Tserverdata>(RecordOf{packet});
    server->gametype = gametype;
    if (lookUpCountry && context.country) {
        // The lookup wants a QByteArray: refill one per thread rather than
        // allocating one per reply (a copy the lookup keeps stays its own).
        thread_local QByteArray ipText;
        const QByteArrayView ip = packet.ip.view();
        ipText.resize(ip.size());
        if (!ip.isEmpty())
            std::memcpy(ipText.data(), ip.data(), size_t(ip.size()));
        server->country = context.country(ipText);
    }
    return server;
}

qsizetype countOf(QByteArrayView text, char byte)
{
    // Eight bytes a step: a byte equal to the one sought becomes zero, each
    // zero byte leaves its top bit in found, and the multiply adds those up.
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kLow7 = kOnes * 0x7F;
    const quint64 pattern = kOnes * quint8(byte);
    const char *at = text.data();
    const char *end = at + text.size();
    qsizetype count = 0;
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        const quint64 x = word ^ pattern;
        const quint64 found = ~(((x & kLow7) + kLow7) | x | kLow7);
        count += qsizetype(((found >> 7) * kOnes) >> 56);
    }
    for (; at < end; ++at)
        count += *at == byte ? 1 : 0;
    return count;
}

QByteArray trimmed(QByteArrayView text)
{
    return trimmedView(text).toByteArray();
}

namespace {

// Plain decimals of up to nine digits, with an optional minus, cannot
// overflow an int and mean the same to every reader: they are read here
// directly, as every score and ping of a reply is. Anything else (a plus
// sign, ten digits, stray bytes) returns nullopt and takes the general path.
std::optional<int> shortDecimal(QByteArrayView text)
{
    const char *at = text.data();
    const char *end = at + text.size();
    const bool negative = at < end && *at == '-';
    if (negative)
        ++at;
    if (at == end || end - at > 9)
        return std::nullopt;
    int value = 0;
    for (; at < end; ++at) {
        const unsigned digit = unsigned(quint8(*at)) - '0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + int(digit);
    }
    return negative ? -value : value;
}

} // namespace

int numberGeneral(QByteArrayView text, const char *what)
{
    const QByteArrayView trimmedText = trimmedView(text);
    if (const std::optional<int> quick = shortDecimal(trimmedText))
        return *quick;
    bool ok = false;
    const int value = trimmedText.toInt(&ok, 10);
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
