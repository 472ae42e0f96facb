// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/ListFileEntry.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <span>

namespace vantix {

enum class ExportFormat {
    List,   // the native ".lst" format
    Csv,    // ip:port,hostname,actplayers,maxplayers,resplayers,gametype,modtype,map,types,ping,country
    IpList, // ip:port
    Json,   // an array of records by field name, with their category
    Qstat,  // a qstat host file ("-f"): "TYPE ip:port", the type left out when unknown
};

// Writes server lists. Every file is written to a temporary file and renamed
// over the old one only when complete, so a failed save never costs the
// previous list.
class ListExporter
{
public:
    struct Result
    {
        bool ok = false;
        qsizetype written = 0; // servers written
        QString error;
    };
    // Servers written of the total; a total of -1 ends the progress display.
    using Progress = std::function<void(qint64 position, qint64 total)>;

    static constexpr int kAllCategories = -1;

    // Rows of another category than 'category' are left out (kAllCategories:
    // none). A row without a server is logged and skipped.
    static Result exportFile(ExportFormat format, const QString &path, std::span<const ListFileRow> rows,
                             int category = kAllCategories, const Progress &progress = {});

    // One line of each text format, without its line break.
    static QByteArray csvLine(const Tserverdata &server);
    static QByteArray ipLine(const Tserverdata &server);
    static QByteArray qstatLine(const Tserverdata &server);
    // qstat's server type for a game code ("Q3" -> "Q3S"), empty when it has none.
    static QByteArray qstatType(const QByteArray &gametype);
};

} // namespace vantix
