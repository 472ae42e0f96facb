// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "join/Tgamelist.h"

#include <QString>
#include <functional>

namespace vantix {

// The user's answer to the corrupt-list box: OK, Ignore or Cancel.
enum class CorruptGameListChoice {
    Redownload,     // OK: fetch the latest list from the update service
    UseDefaultCopy, // Ignore: load "gamelist_fallback.txt"
    Quit,           // Cancel: close the program
};

// Loads game list files and handles a missing or unusable "gamelist.txt".
class GameListLoader
{
public:
    enum class Status {
        Loaded,     // read; bad lines (if any) are in list.errors() and logged
        Missing,    // no such file
        Unreadable, // cannot be opened or read, too large, or not text
    };

    struct Result
    {
        Status status = Status::Missing;
        Tgamelist list;
        QString reason; // why an unreadable file was refused
    };

    // What start-up needs from the windows and the update service.
    struct Recovery
    {
        std::function<CorruptGameListChoice(const QString &message)> askCorrupt;
        std::function<void()> startDownload;
        std::function<void()> quit;
    };

    // A genuine list is a few hundred lines; anything this large is not one.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
    static constexpr const char *kFileName = "gamelist.txt";
    static constexpr const char *kFallbackFileName = "gamelist_fallback.txt";
    // Text of the corrupt-list box, offering OK, Ignore and Cancel.
    static QString corruptMessage();

    // Reads one list file; each bad line is logged as a warning.
    static Result load(const QString &path);

    // Start-up load of installDir + "/gamelist.txt": a missing file starts a
    // download and yields an empty list; an unreadable one asks the user and
    // then downloads, loads "gamelist_fallback.txt" or quits.
    static Tgamelist loadInstalled(const QString &installDir, const Recovery &recovery);
};

} // namespace vantix
