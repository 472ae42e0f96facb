// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameListHolder.h"

#include <QMutexLocker>
#include <utility>

namespace vantix {

// Starts with an empty list rather than a null pointer, so current() and every query can be called
// before the first replace().
GameListHolder::GameListHolder() : m_list(std::make_shared<const Tgamelist>()) {}

std::shared_ptr<const Tgamelist> GameListHolder::current() const
{
    const QMutexLocker lock(&m_mutex);
    return m_list;
}

void GameListHolder::replace(Tgamelist list)
{
    // The new list is built before the lock is taken, so readers wait only for the pointer swap
    // and never for the move of the whole list; a reader still holding the old pointer keeps that
    // list alive until it drops it.
    auto fresh = std::make_shared<const Tgamelist>(std::move(list));
    const QMutexLocker lock(&m_mutex);
    m_list = std::move(fresh);
}

// Each query takes its own snapshot through current(), so two calls in a row may see different
// lists if a replace() lands between them.
QList<QByteArray> GameListHolder::codesForPort(int port) const
{
    return current()->codesForPort(port);
}

QList<QByteArray> GameListHolder::codesForMatchKey(const QByteArray &upperKey) const
{
    return current()->codesForMatchKey(upperKey);
}

QList<GameCatalog::PortProbe> GameListHolder::defaultPortProbes() const
{
    return current()->defaultPortProbes();
}

} // namespace vantix
