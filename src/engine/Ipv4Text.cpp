// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Ipv4Text.h"

#include <array>
#include <cstring>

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

namespace {

// Every octet's digits, made once: each received datagram names its sender.
struct Octet
{
    std::array<char, 3> digits{};
    quint8 size = 0;
};

constexpr std::array<Octet, 256> kOctets = [] {
    std::array<Octet, 256> table{};
    for (int value = 0; value < 256; ++value) {
        Octet &o = table[size_t(value)];
        if (value >= 100)
            o.digits[o.size++] = char('0' + value / 100);
        if (value >= 10)
            o.digits[o.size++] = char('0' + value / 10 % 10);
        o.digits[o.size++] = char('0' + value % 10);
    }
    return table;
}();

} // namespace

ShortString<15> format(quint32 address)
{
    ShortString<15> text;
    text.fillInPlace([address](char *out) {
        int length = 0;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const Octet &o = kOctets[(address >> shift) & 0xFF];
            // Three bytes always fit (15 = 4 x 3 + 3 dots); only o.size count.
            std::memcpy(out + length, o.digits.data(), 3);
            length += o.size;
            if (shift > 0)
                out[length++] = '.';
        }
        return length;
    });
    return text;
}

} // namespace vantix::Ipv4Text
