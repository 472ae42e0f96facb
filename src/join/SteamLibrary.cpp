// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/SteamLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vantix {

namespace {

// 4 MiB (4,194,304 bytes). A larger file is read only up to this size, and a quoted string cut off
// there ends the parse early with the entries read so far.
constexpr qint64 kMaxKeyValuesFile = 4 * 1024 * 1024;

// Empty when the file cannot be opened, which parseKeyValues turns into no entries.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxKeyValuesFile);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Tokens alternate key, value: a key followed by '{' opens a block named by it, and a key followed
// by another token makes a leaf. For example, "AppState" { "installdir" "Foo" } yields one Entry
// with path ["AppState"], key "installdir" and value "Foo".
QList<SteamLibrary::Entry> SteamLibrary::parseKeyValues(QByteArrayView bytes)
{
    QList<Entry> entries;
    QStringList blocks;
    QString pendingKey;
    bool haveKey = false;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const char c = bytes[pos];
        if (isSpace(c)) {
            ++pos;
            continue;
        }
        if (c == '/' && pos + 1 < bytes.size() && bytes[pos + 1] == '/') {
            while (pos < bytes.size() && bytes[pos] != '\n')
                ++pos;
            continue;
        }
        if (c == '{') {
            // A '{' with no key before it is malformed and ends the parse. So does a '}' while a
            // key still waits for its value, or a '}' with no open block.
            if (!haveKey)
                return entries;
            blocks.append(pendingKey);
            haveKey = false;
            ++pos;
            continue;
        }
        if (c == '}') {
            if (haveKey || blocks.isEmpty())
                return entries;
            blocks.removeLast();
            ++pos;
            continue;
        }
        QByteArray token;
        if (c == '"') {
            ++pos;
            bool closed = false;
            while (pos < bytes.size()) {
                const char t = bytes[pos++];
                if (t == '"') {
                    closed = true;
                    break;
                }
                // Only \n and \t are translated; any other escaped character, such as \" or \\,
                // stands for itself.
                if (t == '\\' && pos < bytes.size()) {
                    const char e = bytes[pos++];
                    token.append(e == 'n' ? '\n' : e == 't' ? '\t' : e);
                    continue;
                }
                token.append(t);
            }
            if (!closed)
                return entries;
        } else {
            // An unquoted token runs until whitespace, a brace or a quote.
            while (pos < bytes.size() && !isSpace(bytes[pos]) && bytes[pos] != '{' && bytes[pos] != '}' &&
                   bytes[pos] != '"')
                token.append(bytes[pos++]);
        }
        const QString text = QString::fromUtf8(token);
        if (haveKey) {
            entries.append({blocks, pendingKey, text});
            haveKey = false;
        } else {
            pendingKey = text;
            haveKey = true;
        }
    }
    // A key left without a value at the end of the input is dropped.
    return entries;
}

QStringList SteamLibrary::libraryFolders(const QStringList &steamRoots)
{
    QStringList folders;
    QStringList seen;
    // Duplicates are judged by canonical path, so different spellings or symlinks to one folder
    // count once. The cleaned, not canonical, spelling is what gets returned.
    const auto add = [&](const QString &folder) {
        const QFileInfo info(folder);
        if (!info.isDir())
            return;
        const QString canonical = info.canonicalFilePath();
        if (seen.contains(canonical))
            return;
        seen.append(canonical);
        folders.append(QDir::cleanPath(folder));
    };
    for (const QString &root : steamRoots) {
        // A root without a steamapps folder is skipped entirely, its libraryfolders.vdf included.
        if (!QFileInfo(root + QLatin1String("/steamapps")).isDir())
            continue;
        add(root);
        const QByteArray vdf = readSmallFile(root + QLatin1String("/steamapps/libraryfolders.vdf"));
        for (const Entry &entry : parseKeyValues(vdf)) {
            // Current files: "libraryfolders" { "0" { "path" "/..." } }.
            // Older ones: "LibraryFolders" { "1" "/..." }.
            const bool current =
                entry.key.compare(QLatin1String("path"), Qt::CaseInsensitive) == 0 && entry.path.size() == 2;
            bool numeric = false;
            entry.key.toInt(&numeric);
            const bool older = numeric && entry.path.size() == 1;
            // Only absolute values are taken. A root that lists itself again is dropped by the
            // canonical check in add.
            if ((current || older) && entry.value.startsWith(QLatin1Char('/')))
                add(entry.value);
        }
    }
    return folders;
}

QString SteamLibrary::appInstallDir(const QStringList &libraries, const QString &appId)
{
    // The id must be 1 to 10 ASCII digits, so no path characters can reach the manifest file name.
    if (appId.isEmpty() || appId.size() > 10 ||
        !std::all_of(appId.cbegin(), appId.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    for (const QString &library : libraries) {
        const QString manifest =
            library + QLatin1String("/steamapps/appmanifest_") + appId + QLatin1String(".acf");
        if (!QFileInfo(manifest).isFile())
            continue;
        for (const Entry &entry : parseKeyValues(readSmallFile(manifest))) {
            // installdir must sit directly inside the top block, at depth one.
            if (entry.path.size() != 1 ||
                entry.key.compare(QLatin1String("installdir"), Qt::CaseInsensitive) != 0)
                continue;
            // The folder name comes from a file; it must stay inside "common".
            const QString name = entry.value;
            // A rejected or missing folder ends this manifest, and the search moves on to the next
            // library.
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
                name == QLatin1String("."))
                break;
            const QString dir = library + QLatin1String("/steamapps/common/") + name;
            if (QFileInfo(dir).isDir())
                return dir;
            break;
        }
    }
    return {};
}

} // namespace vantix
