// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ListText.h"

#include <array>
#include <climits>

namespace vantix {

// Bytes up to 0x20 include tab, CR, LF and NUL, so "\t 12\r" trims to "12"; an all-blank input
// ends with from == to and yields an empty view.
QByteArrayView ListText::trimmed(QByteArrayView bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && static_cast<unsigned char>(bytes[from]) <= 0x20)
        ++from;
    while (to > from && static_cast<unsigned char>(bytes[to - 1]) <= 0x20)
        --to;
    return bytes.sliced(from, to - from);
}

std::optional<int> ListText::toInt(QByteArrayView bytes)
{
    bytes = trimmed(bytes);
    // Eleven bytes is "-2147483648", the longest int text, so the long long accumulator below can
    // never overflow before the range check.
    if (bytes.isEmpty() || bytes.size() > 11)
        return std::nullopt;
    // A lone "+" or "-" leaves nothing after the sign and is rejected; a sign is allowed only as
    // the first byte.
    qsizetype i = (bytes[0] == '-' || bytes[0] == '+') ? 1 : 0;
    if (i == bytes.size())
        return std::nullopt;
    long long value = 0;
    for (; i < bytes.size(); ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return std::nullopt;
        value = value * 10 + (bytes[i] - '0');
    }
    if (bytes[0] == '-')
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

std::optional<int> ListText::toPort(QByteArrayView bytes)
{
    const auto port = toInt(bytes);
    // Narrows toInt to 1..65535, so "0" and "70000" both give nothing.
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return port;
}

bool ListText::isHost(QByteArrayView bytes)
{
    // The table is built at compile time; the quint8 cast below lets bytes above 0x7F index it and
    // be refused.
    static constexpr std::array<bool, 256> kHostByte = [] {
        std::array<bool, 256> ok{};
        for (int c = 0; c < 256; ++c)
            ok[size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '.' || c == '-' || c == '_';
        return ok;
    }();
    if (bytes.isEmpty() || bytes.size() > 15)
        return false;
    for (const char c : bytes) {
        if (!kHostByte[quint8(c)])
            return false;
    }
    return true;
}

QByteArray ListText::lineSafe(const QByteArray &field)
{
    // The field itself is returned when no byte needs replacing.
    if (!field.contains(char(0xFF)) && !field.contains('\n') && !field.contains('\r'))
        return field;
    QByteArray safe = field;
    for (char &c : safe) {
        if (c == char(0xFF))
            c = 'y';
        else if (c == '\n' || c == '\r')
            c = ' ';
    }
    return safe;
}

} // namespace vantix
