// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keycalc/keycalc.h"

#include <QByteArray>
#include <QLibrary>

namespace vantix::test {

// The built libkeycalc.so, loaded the way the program loads it: by path, at
// run time, resolving the C exports by name.
class KeycalcLibrary
{
public:
    KeycalcLibrary();
    ~KeycalcLibrary();
    KeycalcLibrary(const KeycalcLibrary &) = delete;
    KeycalcLibrary &operator=(const KeycalcLibrary &) = delete;

    bool loaded() const { return m_seckey && m_valfunc && m_stristr; }
    QString errorString() const { return m_library.errorString(); }
    QLibrary &library() { return m_library; }

    // Runs gsseckey on a private copy of the challenge; scrambled receives
    // the challenge buffer as the library left it.
    QByteArray seckey(const QByteArray &challenge, const QByteArray &key, int mode,
                      QByteArray *scrambled = nullptr) const;
    char valfunc(int v) const { return m_valfunc(v); }
    const char *stristr(const char *haystack, const char *needle) const
    {
        return m_stristr(haystack, needle);
    }

private:
    QLibrary m_library;
    keycalc_gsseckey_fn m_seckey = nullptr;
    keycalc_gsvalfunc_fn m_valfunc = nullptr;
    keycalc_stristr_fn m_stristr = nullptr;
};

// A second, deliberately plain rendering of the validation steps used to
// check modes and lengths no public vector covers. scrambled receives the
// challenge bytes after the keystream step.
QByteArray referenceSeckey(const QByteArray &challenge, const QByteArray &key, int mode,
                           QByteArray *scrambled = nullptr);

} // namespace vantix::test
