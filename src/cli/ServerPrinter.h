// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/QueryOptions.h"
#include "cli/ServerRow.h"
#include "engine/Tserverdata.h"

#include <QByteArray>
#include <functional>
#include <vector>

namespace vantix {

// Writes server records as a table, one JSON array or CSV.
class ServerPrinter
{
public:
    // ansi: render Quake colour codes as terminal colours (table only).
    ServerPrinter(OutputStyle style, bool ansi) : m_style(style), m_ansi(ansi) {}

    // Calls its argument once for every server to print, in order.
    using Walk = std::function<void(const std::function<void(const Tserverdata &)> &)>;
    // The same for the rows of a table or CSV, which need no whole record.
    using RowWalk = std::function<void(const std::function<void(const ServerRow &)> &)>;
    // Takes each piece of output as it is made.
    using Output = std::function<void(QByteArrayView)>;

    // Writes the servers piece by piece, so that a long list is never held
    // twice; a table walks the servers twice (column widths first).
    void write(const Walk &walk, const Output &out) const;
    // A table or CSV from rows; JSON needs whole records (write()).
    void writeRows(const RowWalk &walk, const Output &out) const;
    QByteArray format(const std::vector<const Tserverdata *> &servers) const;

    // Bytes as text: QuakeWorld's own character set for its servers,
    // otherwise UTF-8 when they are valid UTF-8, else Latin-1.
    static QString text(const QByteArray &bytes, QByteArrayView gametype = {});
    // A player's name as shown: the bytes without the quotes a Quake-family
    // status line puts around it, then as text().
    static QByteArrayView playerNameBytes(QByteArrayView bytes, QByteArrayView gametype);
    static QString playerName(const QByteArray &bytes, QByteArrayView gametype);

private:
    void table(const RowWalk &walk, const Output &out) const;
    static void json(const Walk &walk, const Output &out);
    static void csv(const RowWalk &walk, const Output &out);

    OutputStyle m_style;
    bool m_ansi;
};

} // namespace vantix
