// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace vantix {

namespace {

QString fromEnvOr(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // The XDG rules say relative paths are invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return fallback;
}

} // namespace

QString XdgPaths::configHome()
{
    return fromEnvOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QString XdgPaths::dataHome()
{
    return fromEnvOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QStringList XdgPaths::configDirs()
{
    QStringList dirs;
    for (const QString &dir :
         qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs << QDir::cleanPath(dir);
    }
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

QString XdgPaths::runtimeDir()
{
    const QString dir =
        fromEnvOr("XDG_RUNTIME_DIR", QDir::tempPath() + QStringLiteral("/vantix4-runtime-") +
                                         QString::number(static_cast<qulonglong>(::getuid())));
    if (!QDir(dir).exists()) {
        // The mkpath result is not checked; the owner check below decides whether the folder is
        // used.
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A folder someone else made (the /tmp fallback) must not hold our socket.
    if (QFileInfo(dir).ownerId() != ::getuid())
        return {};
    return dir;
}

} // namespace vantix
