// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantix {

// Finds libkeycalc.so and asks it for one validation string. The library is
// loaded for each call and unloaded afterwards, so a replaced library takes
// effect at the next master request.
class KeycalcLoader
{
public:
    static constexpr const char *kFileName = "libkeycalc.so";

    enum class Status {
        Ok,
        NotLoaded, // no directory held a loadable library
        NoEntry,   // the library has no gsseckey export
    };

    struct Answer
    {
        Status status = Status::NotLoaded;
        QByteArray validation;
    };

    // Directories are tried in order; empty entries are skipped.
    explicit KeycalcLoader(QStringList directories);

    const QStringList &directories() const { return m_directories; }

    // The validation for challenge under key. The challenge is copied, since
    // the library scrambles the buffer it is given.
    Answer validate(const QByteArray &challenge, const QByteArray &key, int mode = 0) const;

    // The text the user is shown for a failed status (empty for Ok).
    static QString messageFor(Status status);

private:
    QStringList m_directories;
};

} // namespace vantix
