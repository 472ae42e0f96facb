// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/ListFileEntry.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace vantix {

// The text formats a server list can be imported from, tried in this order.
enum class ImportFormat {
    Unrecognised,
    Vantix4,           // the native ".lst" lines
    TcpConnectionData, // "\ip\a.b.c.d:port" repeated on the first line
    Ut2003Web,         // address TAB x TAB port
    AgsmWeb,           // x TAB address TAB port TAB x
    GamespyDelimited,  // x|x|address|port|x|x
    Vantix3,           // address:port,... with seven commas
    CrlfDelimited,     // host:port
};

// A server of a list read for its address alone; the texts are valid during
// the call that hands it over.
struct ListAddress
{
    QByteArrayView ip; // as a record's ip holds it
    int port = 0;
    QByteArrayView gametype; // as a record's gametype holds it (cut to its width)
};

struct ImportBadLine
{
    qsizetype line = 0; // 1-based
    QByteArray text;
};

struct ImportResult
{
    ImportFormat format = ImportFormat::Unrecognised;
    bool fileMissing = false;
    QString error;       // a failure outside the lines (unreadable file, read error)
    qsizetype lines = 0; // lines read
    qsizetype imported = 0;
    qsizetype badLineCount = 0;
    QList<ImportBadLine> badLines; // the first kMaxBadLinesKept of them
    // The imported servers, unless Options::batch took them as they came.
    std::vector<ListFileEntry> entries;
    // Servers of every format but the native one are queried (queued) after
    // the import, unless the options said not to.
    bool sendQueries = false;
};

// Reads a server list in any of the seven text formats. The format is decided
// by the first line; every line is then parsed on its own, so one bad line
// costs only itself. Reading is streamed: memory stays bounded and the caller
// sees progress and batches of servers while a large file is read (run it off
// the GUI thread and hand the batches over).
class ListImporter
{
public:
    static constexpr qsizetype kMaxBadLinesKept = 100;
    // Texts of the progress window shown while a list is imported or exported.
    static constexpr const char *kProgressTitle = "Import/Export operation";
    static constexpr const char *kProgressLine = "Parsing File...";

    struct Options
    {
        // gametype given to "TCP connection data" entries (the current master hint).
        QByteArray masterHint;
        // false: the debug option "On Master Reply don't auto query servers".
        bool autoQuery = true;
        // Resolves a host name longer than 15 characters in a "CRLF delimited
        // list" to a dotted address; empty when it does not resolve. Without
        // it such hosts are skipped as bad lines.
        std::function<QByteArray(const QByteArray &host)> resolve;
        // Bytes read of the total; a total of -1 ends the progress display.
        std::function<void(qint64 position, qint64 total)> progress;
        // Receives the servers in batches instead of ImportResult::entries.
        std::function<void(std::vector<ListFileEntry> &&batch)> batch;
        qsizetype batchSize = 1000;
        // Receives each server's address, port and game code instead of
        // entries or batches: no record is made for a line. Takes precedence
        // over batch.
        std::function<void(const ListAddress &server)> addresses;
        // Polled between lines; true stops the import with what was read.
        std::function<bool()> cancelled;
    };

    ListImporter();
    explicit ListImporter(Options options);

    // Source "file": logs and yields nothing when the file does not exist.
    ImportResult importFile(const QString &path);
    // Source "memory": lines already held (the GameSpy TCP master's answer).
    ImportResult importLines(const QList<QByteArray> &lines);
    // Any readable device; total is its size for progress, or -1 when unknown.
    ImportResult importDevice(QIODevice &device, qint64 total);

    static ImportFormat detect(QByteArrayView firstLine);
    // "Vantix 4 Server List", "CRLF delimited list", ...
    static QString formatName(ImportFormat format);
    // Resolves with the system resolver (blocking): the first IPv4 address.
    static QByteArray resolveHostName(const QByteArray &host);
    // What the user is told after importing a file, or empty when every line
    // was read: a missing or unreadable file, an unknown format, or how many
    // lines were skipped with the number and text of the first of them.
    static QString problemText(const QString &path, const ImportResult &result);

private:
    class Run;
    Options m_options;
};

} // namespace vantix
