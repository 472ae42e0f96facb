// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerTabBar.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>

namespace vantix {

ServerTabBar::ServerTabBar(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("TabControl"));
    setAcceptDrops(true);
    setExpanding(false);
    setDocumentMode(true);
    setAccessibleName(tr("Server lists"));
    setAccessibleDescription(tr("One tab per saved server list; the arrow keys switch lists and the "
                                "menu key opens the list menu"));
}

bool ServerTabBar::carriesServers(const QDropEvent *event) const
{
    // Decided by what is dragged, not by who drags it: the drag's source
    // object is known only while this process runs the drag itself.
    const QMimeData *data = event->mimeData();
    return !m_rowFormat.isEmpty() && data && data->hasFormat(m_rowFormat);
}

int ServerTabBar::targetAt(const QDropEvent *event) const
{
    const int tab = tabAt(event->position().toPoint());
    return tab == currentIndex() ? -1 : tab;
}

void ServerTabBar::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesServers(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ServerTabBar::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesServers(event) && targetAt(event) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ServerTabBar::dropEvent(QDropEvent *event)
{
    const int tab = targetAt(event);
    if (!carriesServers(event) || tab < 0) {
        event->ignore();
        return;
    }
    // The rows leave the tree only once the other list holds them, so the
    // tree that started the drag must not remove anything itself: a move
    // (the only action it offers) would be its cue to do so.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    emit serversDropped(tab);
}

void ServerTabBar::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard the menu is for the selected tab, shown below it.
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex() >= 0) {
        const QRect r = tabRect(currentIndex());
        emit tabMenuRequested(currentIndex(), mapToGlobal(r.bottomLeft()));
        return;
    }
    emit tabMenuRequested(tabAt(event->pos()), event->globalPos());
}

} // namespace vantix
