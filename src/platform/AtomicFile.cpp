// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include <QSaveFile>
#include <atomic>

namespace vantix {

namespace {
std::atomic<bool> g_failNextWrite{false};
}

void AtomicFile::failNextWriteForTesting()
{
    g_failNextWrite.store(true);
}

bool AtomicFile::write(const QString &path, const QByteArray &contents, QString *error,
                       QFileDevice::Permissions permissions)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Could not write %1: %2").arg(path, why);
        return false;
    };
    // QSaveFile writes a temporary file beside the target, syncs it to disk
    // and renames it over the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Set before any byte lands so that a secret is never readable by others,
    // not even in the temporary file.
    file.setPermissions(permissions);
    if (file.write(contents) != contents.size())
        return fail(file.errorString());
    if (g_failNextWrite.exchange(false)) {
        file.cancelWriting();
        file.commit();
        return fail(QStringLiteral("write aborted"));
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace vantix
