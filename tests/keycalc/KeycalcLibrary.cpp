// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeycalcLibrary.h"

#include <vector>

namespace vantix::test {

// Loads the library by its build path. If loading fails, no export is resolved, the pointers stay
// null and loaded() reports false.
KeycalcLibrary::KeycalcLibrary() : m_library(QStringLiteral(VANTIX_BINARY_DIR "/libkeycalc.so"))
{
    if (!m_library.load())
        return;
    // A missing export leaves its pointer null, which also makes loaded() false.
    m_seckey = reinterpret_cast<keycalc_gsseckey_fn>(m_library.resolve("gsseckey"));
    m_valfunc = reinterpret_cast<keycalc_gsvalfunc_fn>(m_library.resolve("gsvalfunc"));
    m_stristr = reinterpret_cast<keycalc_stristr_fn>(m_library.resolve("stristr"));
}

KeycalcLibrary::~KeycalcLibrary()
{
    m_library.unload();
}

QByteArray KeycalcLibrary::seckey(const QByteArray &challenge, const QByteArray &key, int mode,
                                  QByteArray *scrambled) const
{
    // Room for the whole buffer (not just up to a NUL) plus a guard byte that
    // must stay untouched.
    std::vector<char> src(challenge.begin(), challenge.end());
    // The NUL ends the C string the library reads. It is stripped again when the buffer is copied
    // out.
    src.push_back('\0');
    // Room for 4*(size/3) digits, the NUL and a '#' guard. A six-byte challenge gives 10 bytes:
    // digits at 0-7, NUL at 8 and guard at 9. The size counts bytes after an embedded NUL too,
    // which only adds room.
    std::vector<char> dst(4 * (challenge.size() / 3) + 2, '#');
    const QByteArray keyCopy = key; // keeps its terminating NUL
    char *result = m_seckey(dst.data(), src.data(), keyCopy.constData(), mode);
    // The returned strings contain '<' and spaces, which base64 digits never do, so they cannot
    // equal any expected answer.
    if (result != dst.data())
        return QByteArrayLiteral("<wrong return value>");
    if (dst.back() != '#')
        return QByteArrayLiteral("<wrote past the end>");
    if (scrambled)
        *scrambled = QByteArray(src.data(), qsizetype(src.size() - 1));
    // Reads up to the library's NUL, so the guard byte never enters the result.
    return QByteArray(dst.data());
}

QByteArray referenceSeckey(const QByteArray &challenge, const QByteArray &key, int mode,
                           QByteArray *scrambled)
{
    // The table starts as the identity and is shuffled by the key bytes, indexed modulo the key
    // length, so callers pass a non-empty key.
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = i;
    const int keyLength = int(key.size());
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + table[i] + static_cast<unsigned char>(key.at(i % keyLength))) % 256;
        const int t = table[i];
        table[i] = table[j];
        table[j] = t;
    }

    QByteArray data = challenge;
    // Only bytes before the first NUL are scrambled; the bytes after it stay as given.
    const qsizetype nul = data.indexOf('\0');
    const qsizetype n = nul < 0 ? data.size() : nul;
    int x = 0;
    int y = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const int c = static_cast<unsigned char>(data.at(k));
        // x advances by the challenge byte plus one, so each output byte depends on the challenge
        // bytes before it.
        x = (x + c + 1) % 256;
        y = (y + table[x]) % 256;
        const int t = table[x];
        table[x] = table[y];
        table[y] = t;
        data[k] = char(c ^ table[(table[x] + table[y]) % 256]);
    }
    // scrambled is taken before the mode-2 XOR, so in every mode it holds the output of the
    // keystream step.
    if (scrambled)
        *scrambled = data;
    // Only mode 2 also XORs each scrambled byte with the key, cycling through the key. Every other
    // mode value goes straight to encoding.
    if (mode == 2) {
        for (qsizetype k = 0; k < n; ++k)
            data[k] = char(static_cast<unsigned char>(data.at(k)) ^
                           static_cast<unsigned char>(key.at(k % keyLength)));
    }
    // Whole groups of three are exactly what standard Base64 encodes without
    // padding, so Qt's encoder serves as an independent check of the digits.
    return data.left(n - n % 3).toBase64();
}

} // namespace vantix::test
