// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/QueryOptions.h"
#include "engine/Tserverdata.h"

#include <QByteArray>
#include <QJsonObject>
#include <vector>

namespace vantix {

// Writes server records as a table, one JSON array or CSV.
class ServerPrinter
{
public:
    // ansi: render Quake colour codes as terminal colours (table only).
    ServerPrinter(OutputStyle style, bool ansi) : m_style(style), m_ansi(ansi) {}

    QByteArray format(const std::vector<const Tserverdata *> &servers) const;

    // The record as JSON with the record's field names; texts that are
    // valid UTF-8 (Source names) are read as such, all others as Latin-1,
    // so the output is always valid UTF-8.
    static QJsonObject toJson(const Tserverdata &server);
    // Bytes as text: QuakeWorld's own character set for its servers,
    // otherwise UTF-8 when they are valid UTF-8, else Latin-1.
    static QString text(const QByteArray &bytes, QByteArrayView gametype = {});

private:
    QByteArray table(const std::vector<const Tserverdata *> &servers) const;
    static QByteArray json(const std::vector<const Tserverdata *> &servers);
    static QByteArray csv(const std::vector<const Tserverdata *> &servers);

    OutputStyle m_style;
    bool m_ansi;
};

} // namespace vantix
