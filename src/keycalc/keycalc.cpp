// SPDX-License-Identifier: GPL-3.0-or-later
#include "keycalc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// The steps below are fixed by the master servers that check the answer:
// an RC4-style key schedule over the game's secret key, a keystream whose
// index also advances by each challenge byte, then Base64 digits without
// padding. Everything lives on the stack of the call, so calls may run on any
// number of threads at once.

namespace {

using State = std::array<std::uint8_t, 256>;

State scheduleKey(const std::uint8_t *key, std::size_t keyLength)
{
    State s{};
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + key[i % keyLength]);
        std::swap(s[i], s[j]);
    }
    return s;
}

// Scrambles the NUL-terminated bytes in place and returns how many there were.
std::size_t scramble(State &s, std::uint8_t *bytes)
{
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::size_t n = 0;
    for (; bytes[n] != 0; ++n) {
        const std::uint8_t c = bytes[n];
        x = static_cast<std::uint8_t>(x + c + 1);
        y = static_cast<std::uint8_t>(y + s[x]);
        std::swap(s[x], s[y]);
        bytes[n] = static_cast<std::uint8_t>(c ^ s[static_cast<std::uint8_t>(s[x] + s[y])]);
    }
    return n;
}

// Writes four digits per complete group of three bytes; a shorter tail is
// not encoded.
void encode(char *dst, const std::uint8_t *bytes, std::size_t n)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        const std::uint8_t b0 = bytes[i];
        const std::uint8_t b1 = bytes[i + 1];
        const std::uint8_t b2 = bytes[i + 2];
        dst[out++] = gsvalfunc(b0 >> 2);
        dst[out++] = gsvalfunc(((b0 & 3) << 4) | (b1 >> 4));
        dst[out++] = gsvalfunc(((b1 & 15) << 2) | (b2 >> 6));
        dst[out++] = gsvalfunc(b2 & 63);
    }
    dst[out] = '\0';
}

} // namespace

extern "C" {

char *gsseckey(char *dst, char *src, const char *key, int mode)
{
    if (dst == nullptr)
        return nullptr;
    // An empty key would divide by zero in the schedule; answer with nothing.
    if (src == nullptr || key == nullptr || key[0] == '\0') {
        dst[0] = '\0';
        return dst;
    }
    const auto *keyBytes = reinterpret_cast<const std::uint8_t *>(key);
    const std::size_t keyLength = std::strlen(key);
    auto *bytes = reinterpret_cast<std::uint8_t *>(src);

    State s = scheduleKey(keyBytes, keyLength);
    const std::size_t n = scramble(s, bytes);
    if (mode == 2) {
        for (std::size_t k = 0; k < n; ++k)
            bytes[k] = static_cast<std::uint8_t>(bytes[k] ^ keyBytes[k % keyLength]);
    }
    encode(dst, bytes, n);
    return dst;
}

char gsvalfunc(int v)
{
    if (v >= 0 && v <= 25)
        return static_cast<char>('A' + v);
    if (v >= 26 && v <= 51)
        return static_cast<char>('a' + (v - 26));
    if (v >= 52 && v <= 61)
        return static_cast<char>('0' + (v - 52));
    if (v == 62)
        return '+';
    if (v == 63)
        return '/';
    return 0;
}

char *stristr(const char *haystack, const char *needle)
{
    if (haystack == nullptr || needle == nullptr || haystack[0] == '\0')
        return nullptr;
    // Only A-Z fold; bytes above 127 compare exactly whatever the locale.
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const char *start = haystack; *start != '\0'; ++start) {
        std::size_t i = 0;
        while (needle[i] != '\0' && start[i] != '\0' && fold(start[i]) == fold(needle[i]))
            ++i;
        if (needle[i] == '\0')
            return const_cast<char *>(start);
    }
    return nullptr;
}

} // extern "C"
