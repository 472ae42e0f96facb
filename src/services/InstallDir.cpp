// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/InstallDir.h"

#include "platform/AtomicFile.h"
#include "platform/XdgPaths.h"
#include "services/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vantix {

namespace {

// Owner read and write, read for group and others (mode 0644), applied to every file seed copies.
constexpr QFileDevice::Permissions kDataFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

QString InstallDir::defaultPath()
{
    return XdgPaths::dataHome() + QStringLiteral("/vantix4");
}

QString InstallDir::shippedDataDir()
{
#ifdef VANTIX_SOURCE_DATA_DIR
    // A build run from the source tree uses its own data folder when that folder exists.
    if (QFileInfo(QStringLiteral(VANTIX_SOURCE_DATA_DIR)).isDir())
        return QStringLiteral(VANTIX_SOURCE_DATA_DIR);
#endif
    return QStringLiteral("/usr/share/vantix4");
}

bool InstallDir::usable(const QString &dir)
{
    const QFileInfo info(dir);
    return !dir.isEmpty() && info.isDir() && info.isWritable();
}

int InstallDir::seed(const QString &from, const QString &to, QString *error)
{
    // A missing source folder is not an error: nothing is copied and 0 is returned.
    if (!QFileInfo(from).isDir())
        return 0;
    const QDir source(from);
    int copied = 0;
    // Walks subfolders and includes hidden files; symlinks in the source are not followed or
    // copied.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Example: with from "/usr/share/vantix4", the file "/usr/share/vantix4/a/b.txt" goes to
        // to + "/a/b.txt".
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(file);
        // Never overwrite: the user's copy (or one they edited) wins.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly) || !QDir().mkpath(QFileInfo(target).absolutePath())) {
            if (error)
                *error = QStringLiteral("Could not copy %1 to %2").arg(file, target);
            // Stops at the first failure; files copied before it stay in place.
            return -1;
        }
        if (!AtomicFile::write(target, in.readAll(), error, kDataFilePermissions))
            return -1;
        ++copied;
    }
    return copied;
}

InstallDir::Result InstallDir::resolve(Settings &settings)
{
    return resolve(settings, shippedDataDir(), defaultPath());
}

InstallDir::Result InstallDir::resolve(Settings &settings, const QString &shippedData,
                                       const QString &dataHome)
{
    Result result;
    // A stored non-empty path is used as it is, without creating or seeding it.
    result.path = settings.string(SettingKey::installdir);
    if (result.path.isEmpty()) {
        result.path = dataHome;
        if (!QDir().mkpath(result.path)) {
            result.error = QStringLiteral("Could not create %1").arg(result.path);
            return result;
        }
        QString error;
        const int copied = seed(shippedData, result.path, &error);
        // On a seeding failure the setting stays empty, so the next start creates and seeds the
        // folder again.
        if (copied < 0) {
            result.error = error;
        } else {
            result.seededFiles = copied;
            result.created = true;
            settings.setString(SettingKey::installdir, result.path);
        }
    }
    // Checked on every path; an earlier error is kept rather than replaced by the generic one.
    result.usable = usable(result.path);
    if (!result.usable && result.error.isEmpty())
        result.error = QStringLiteral("%1 is not a writable folder").arg(result.path);
    return result;
}

} // namespace vantix
