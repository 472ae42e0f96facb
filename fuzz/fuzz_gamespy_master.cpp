// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a GameSpy master sends: the greeting and the challenge taken from
// it, the validation computed over that challenge in every mode, and the list
// reply read by the "\ip\" parser.
#include "keycalc/keycalc.h"
#include "masters/GameSpyIpList.h"
#include "masters/Ttcp.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QByteArray challenge = vantix::Ttcp::challengeFromGreeting(bytes);
    if (challenge.contains('\\') || challenge.size() > bytes.size())
        __builtin_trap();
    (void)vantix::GameSpyIpList::parse(bytes);

    // First input byte picks the key length, the rest splits into key and
    // challenge; the buffers are sized exactly as the library documents.
    if (size >= 2) {
        const std::size_t keyLength = 1 + data[0] % 16;
        if (size - 1 >= keyLength) {
            std::vector<char> key(data + 1, data + 1 + keyLength);
            key.push_back('\0');
            std::vector<char> src(data + 1 + keyLength, data + size);
            src.push_back('\0');
            const std::size_t n = std::strlen(src.data());
            // An empty key (a NUL first) answers with an empty string.
            const std::size_t expected = key[0] == '\0' ? 0 : 4 * (n / 3);
            for (int mode = 0; mode <= 3; ++mode) {
                std::vector<char> copy = src;
                std::vector<char> dst(4 * (n / 3) + 1);
                gsseckey(dst.data(), copy.data(), key.data(), mode);
                if (std::strlen(dst.data()) != expected)
                    __builtin_trap();
            }
            (void)stristr(src.data(), key.data());
        }
    }
    return 0;
}
