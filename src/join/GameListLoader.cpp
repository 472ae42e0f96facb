// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameListLoader.h"

#include "services/DebugLog.h"

#include <QFile>
#include <QFileInfo>

namespace vantix {

QString GameListLoader::corruptMessage()
{
    return QStringLiteral(
        "Your Vantix Game List is corrupt / invalid.\n\rClick OK to re-download the latest game "
        "file, IGNORE to use a default copy, or Cancel to close Vantix");
}

// Checks run cheapest first: existence, kind, size on disk, then the read itself. Every refusal
// after the existence check leaves status Unreadable with a reason filled in; only Missing carries
// no reason.
GameListLoader::Result GameListLoader::load(const QString &path)
{
    Result result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.status = Status::Missing;
        return result;
    }
    result.status = Status::Unreadable;
    if (!info.isFile()) {
        result.reason = QStringLiteral("not a file");
        return result;
    }
    if (info.size() > kMaxFileSize) {
        result.reason = QStringLiteral("file too large");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = file.errorString();
        return result;
    }
    // Reads one byte past the limit, so a file that grew after the size check is still caught: a
    // result of kMaxFileSize + 1 bytes counts as too large.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxFileSize) {
        result.reason =
            file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("file too large");
        return result;
    }
    // A text list never holds a zero byte; a download cut off into a
    // zero-filled file or a binary saved under this name does.
    if (bytes.contains('\0')) {
        result.reason = QStringLiteral("binary data");
        return result;
    }
    // Status becomes Loaded even when some lines fail to parse; those lines are only logged at
    // alert level and the rest of the list is kept.
    result.list = Tgamelist::parse(bytes);
    result.status = Status::Loaded;
    for (const Tgamelist::LineError &error : result.list.errors())
        debugLog(LevelAlert, error.message());
    return result;
}

// Only an Unreadable file reaches the user's choice; a Loaded list returns at once, and a Missing
// one starts a download without asking.
Tgamelist GameListLoader::loadInstalled(const QString &installDir, const Recovery &recovery)
{
    debugLog(LevelNormal, QStringLiteral("Building Game Database"));
    Result result = load(installDir + QLatin1Char('/') + QLatin1String(kFileName));
    switch (result.status) {
    case Status::Loaded:
        return std::move(result.list);
    case Status::Missing:
        // A missing callback is skipped, and the caller still gets an empty list.
        if (recovery.startDownload)
            recovery.startDownload();
        return {};
    case Status::Unreadable:
        break;
    }
    debugLog(LevelAlert, QStringLiteral("Game Definition file could not be read: ") + result.reason);
    // Without an askCorrupt callback the choice falls to the default copy, so a start with no
    // window still tries the fallback file.
    const CorruptGameListChoice choice =
        recovery.askCorrupt ? recovery.askCorrupt(corruptMessage()) : CorruptGameListChoice::UseDefaultCopy;
    switch (choice) {
    case CorruptGameListChoice::Redownload:
        if (recovery.startDownload)
            recovery.startDownload();
        return {};
    case CorruptGameListChoice::UseDefaultCopy: {
        // The fallback goes through the same checks; if it is missing or unreadable the result is
        // an empty list and the user is not asked again.
        Result fallback = load(installDir + QLatin1Char('/') + QLatin1String(kFallbackFileName));
        if (fallback.status == Status::Loaded)
            return std::move(fallback.list);
        debugLog(LevelAlert, QStringLiteral("Default Game Definition file could not be read"));
        return {};
    }
    case CorruptGameListChoice::Quit:
        if (recovery.quit)
            recovery.quit();
        return {};
    }
    // Reached only when the choice is outside the three enumerators.
    return {};
}

} // namespace vantix
