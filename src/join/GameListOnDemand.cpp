// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameListOnDemand.h"

#include "join/GameListLoader.h"

#include <QFileInfo>

namespace vantix {

GameListOnDemand::GameListOnDemand(QStringList candidates) : m_candidates(std::move(candidates)) {}

const Tgamelist &GameListOnDemand::list() const
{
    // call_once runs the search a single time even when several threads ask at once; the others
    // wait for it and then read the same m_list, which is never written afterwards.
    std::call_once(m_read, [this] {
        for (const QString &path : std::as_const(m_candidates)) {
            if (!QFileInfo::exists(path))
                continue;
            GameListLoader::Result loaded = GameListLoader::load(path);
            if (loaded.status == GameListLoader::Status::Loaded)
                m_list = std::move(loaded.list);
            // The loop stops at the first existing file whether or not it loaded, so a later
            // candidate is never tried after an unusable earlier one.
            return;
        }
    });
    return m_list;
}

// Any of these queries may be the one that triggers the first read.
QList<QByteArray> GameListOnDemand::codesForPort(int port) const
{
    return list().codesForPort(port);
}

QList<QByteArray> GameListOnDemand::codesForMatchKey(const QByteArray &upperKey) const
{
    return list().codesForMatchKey(upperKey);
}

QList<GameCatalog::PortProbe> GameListOnDemand::defaultPortProbes() const
{
    return list().defaultPortProbes();
}

} // namespace vantix
