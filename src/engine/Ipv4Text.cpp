// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Ipv4Text.h"

namespace vantix::Ipv4Text {

std::optional<quint32> parse(QByteArrayView text)
{
    quint32 address = 0;
    int parts = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (parts < 4) {
        int value = 0;
        int digits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9' && digits < 3) {
            value = value * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        // "010" may mean 8 to some readers: only the plain form is taken here.
        if (digits == 0 || value > 255 || (digits > 1 && text[i - digits] == '0'))
            return std::nullopt;
        address = address << 8 | quint32(value);
        if (++parts < 4) {
            if (i >= n || text[i] != '.')
                return std::nullopt;
            ++i;
        }
    }
    if (i != n)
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
