// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vantix {

// host[:port] as given on the command line; port 0 = unknown (probed).
struct QueryAddress
{
    QByteArray host;
    int port = 0;
    QByteArray protocols; // game code of a list-file entry; empty = from the port
};

enum class OutputStyle { Table, Json, Csv };

// Everything vantix4-query was asked to do.
struct QueryOptions
{
    QList<QueryAddress> addresses;
    QString listFile; // "-" = standard input
    std::optional<QByteArray> masterCode;
    QueryAddress master;
    QByteArray masterQuery = "68"; // protocol number a Quake 3 master is asked for
    bool listOnly = false;
    QStringList decodeFiles;
    QByteArray game; // protocol code, upper case; empty = from the port / the bytes
    OutputStyle style = OutputStyle::Table;
    bool color = false;
    std::optional<int> packetRate;
    std::optional<int> byteRate;
    int timeoutMs = 1000;
    // Tries come a measured round trip apart, so two more than qstat's three
    // cost a dead server a few tens of milliseconds, and with 5 % loss each
    // way they leave about one server in a million unanswered instead of one
    // in ten thousand.
    int retries = 5;
    QString filterFile;
    bool quiet = false; // no progress line
    bool help = false;
};

struct ParsedOptions
{
    QueryOptions options;
    QString error; // non-empty: a usage error, already saying what and where
};

// Reads the arguments (without the program name).
ParsedOptions parseQueryOptions(const QStringList &arguments);
// "host[:port]"; false with *error on a bad address.
bool parseQueryAddress(const QString &text, QueryAddress *out, QString *error);
QString queryUsageText();

} // namespace vantix
