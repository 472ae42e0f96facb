// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerTabBar.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QTreeView>

namespace vantix {
namespace {

bool fromServerTree(const QDropEvent *event)
{
    return qobject_cast<QTreeView *>(event->source()) != nullptr;
}

} // namespace

ServerTabBar::ServerTabBar(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("TabControl"));
    setAcceptDrops(true);
    setExpanding(false);
    setDocumentMode(true);
}

void ServerTabBar::dragEnterEvent(QDragEnterEvent *event)
{
    if (fromServerTree(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ServerTabBar::dragMoveEvent(QDragMoveEvent *event)
{
    if (fromServerTree(event) && tabAt(event->position().toPoint()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ServerTabBar::dropEvent(QDropEvent *event)
{
    const int tab = tabAt(event->position().toPoint());
    if (!fromServerTree(event) || tab < 0) {
        event->ignore();
        return;
    }
    // The rows leave the tree here; the tree itself must not remove anything.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit serversDropped(tab);
}

void ServerTabBar::contextMenuEvent(QContextMenuEvent *event)
{
    emit tabMenuRequested(tabAt(event->pos()), event->globalPos());
}

} // namespace vantix
