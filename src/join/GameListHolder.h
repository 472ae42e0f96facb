// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/GameCatalog.h"
#include "join/Tgamelist.h"

#include <QMutex>
#include <memory>

namespace vantix {

// The process-wide game list. The main thread replaces it as a whole after a
// load; the query engine reads it from its own thread. A reader keeps the list
// it took alive for as long as it uses it, so a load never pulls it away.
class GameListHolder : public GameCatalog
{
public:
    GameListHolder();

    std::shared_ptr<const Tgamelist> current() const;
    void replace(Tgamelist list);

    QList<QByteArray> codesForPort(int port) const override;
    QList<QByteArray> codesForMatchKey(const QByteArray &upperKey) const override;
    QList<PortProbe> defaultPortProbes() const override;

private:
    mutable QMutex m_mutex;
    std::shared_ptr<const Tgamelist> m_list;
};

} // namespace vantix
