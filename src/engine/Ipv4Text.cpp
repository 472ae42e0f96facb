// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Ipv4Text.h"

namespace vantix::Ipv4Text {

std::optional<quint32> parse(QByteArrayView text)
{
    // Every datagram's peer passes through here: one pass, no more checks
    // per character than the form needs.
    if (text.size() < 7 || text.size() > 15)
        return std::nullopt;
    const char *p = text.data();
    const char *const end = p + text.size();
    const auto digit = [&p, end]() -> int {
        if (p == end)
            return -1;
        const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0';
        return d <= 9 ? int(d) : -1;
    };
    quint32 address = 0;
    for (int part = 0; part < 4; ++part) {
        int value = digit();
        if (value < 0)
            return std::nullopt;
        ++p;
        // "010" may mean 8 to some readers: only the plain form is taken here.
        if (const int second = digit(); second >= 0) {
            if (value == 0)
                return std::nullopt;
            value = value * 10 + second;
            ++p;
            if (const int third = digit(); third >= 0) {
                value = value * 10 + third;
                ++p;
                if (value > 255)
                    return std::nullopt;
            }
        }
        address = address << 8 | quint32(value);
        if (part < 3) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
    }
    if (p != end)
        return std::nullopt;
    return address;
}

ShortString<15> format(quint32 address)
{
    char out[16];
    int length = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int part = int((address >> shift) & 0xFF);
        if (part >= 100)
            out[length++] = char('0' + part / 100);
        if (part >= 10)
            out[length++] = char('0' + part / 10 % 10);
        out[length++] = char('0' + part % 10);
        if (shift > 0)
            out[length++] = '.';
    }
    return ShortString<15>(QByteArrayView(out, length));
}

} // namespace vantix::Ipv4Text
