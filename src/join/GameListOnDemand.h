// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/GameCatalog.h"
#include "join/Tgamelist.h"

#include <QStringList>
#include <mutex>

namespace vantix {

// A game list read the first time a query needs it. A short run whose
// servers all name their protocol never asks, and then never pays for
// reading and parsing the file. Safe to ask from any thread.
class GameListOnDemand : public GameCatalog
{
public:
    // The first of these files that exists is read; when it cannot be
    // used the list stays empty.
    explicit GameListOnDemand(QStringList candidates);

    // Reads the list now if nobody has yet.
    const Tgamelist &list() const;

    QList<QByteArray> codesForPort(int port) const override;
    QList<QByteArray> codesForMatchKey(const QByteArray &upperKey) const override;
    QList<PortProbe> defaultPortProbes() const override;

private:
    QStringList m_candidates;
    mutable std::once_flag m_read;
    mutable Tgamelist m_list;
};

} // namespace vantix
