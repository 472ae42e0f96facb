// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace vantix {

// Writes whole files so that a crash, a full disk or a kill at any moment
// leaves either the old or the new contents on disk, never a torn file.
class AtomicFile
{
public:
    // Permissions for files that may hold anything private to the user.
    static constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Returns false and fills *error when the file could not be written; the
    // previous file (if any) is then left exactly as it was.
    static bool write(const QString &path, const QByteArray &contents, QString *error = nullptr,
                      QFileDevice::Permissions permissions = OwnerOnly);

    // Test hook: makes the next write abort after its data was written but
    // before the commit, as a crash or failing disk would.
    static void failNextWriteForTesting();
};

} // namespace vantix
