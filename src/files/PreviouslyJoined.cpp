// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/PreviouslyJoined.h"

#include "files/ListFileEntry.h"
#include "files/NativeListFormat.h"
#include "services/DebugLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantix {

namespace {

// The history grows by one line per joined server; far beyond any real one.
constexpr qint64 kMaxHistory = 64 * 1024 * 1024;

bool readHistory(const QString &path, QByteArray &bytes)
{
    if (!QFileInfo::exists(path)) {
        bytes.clear();
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxHistory)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// Compares the parsed address and port of each line, so a host name that
// happens to hold the same text cannot make a server look already listed.
bool holds(const QByteArray &bytes, const QByteArray &ip, int port)
{
    for (const QByteArray &line : bytes.split('\n')) {
        QByteArray text = line;
        if (text.endsWith('\r'))
            text.chop(1);
        const auto entry = NativeListFormat::parseLine(text);
        if (entry && entry->server.ip.bytes() == ip && entry->server.port == port)
            return true;
    }
    return false;
}

} // namespace

bool PreviouslyJoined::contains(const QString &path, const QByteArray &ip, int port)
{
    QByteArray bytes;
    return readHistory(path, bytes) && holds(bytes, ip, port);
}

bool PreviouslyJoined::add(const QString &path, const Tserverdata &server)
{
    QByteArray bytes;
    if (readHistory(path, bytes)) {
        if (holds(bytes, server.ip.bytes(), server.port))
            return true;
        if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
            bytes += '\n';
        bytes += NativeListFormat::formatLine(CategoryFiltered, server) + '\n';
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return true;
    }
    debugLog(LevelMilestone, QStringLiteral("Menu handler for send to menu failed"));
    return false;
}

bool PreviouslyJoined::clear(const QString &path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace vantix
