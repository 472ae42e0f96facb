// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTabBar>

namespace vantix {

// The tab strip of the named server lists (object name "TabControl"). Rows
// dragged from a server tree can be dropped on a tab other than the shown
// one; a right click names the tab under the mouse (-1 for none).
class ServerTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit ServerTabBar(QWidget *parent = nullptr);

    // The drag format that marks server rows (the list model's); drags
    // without it are refused. Empty: no drops at all.
    void setServerRowFormat(const QString &format) { m_rowFormat = format; }

signals:
    void serversDropped(int tab);
    void tabMenuRequested(int tab, const QPoint &globalPos);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool carriesServers(const QDropEvent *event) const;
    // The tab a drop at this point would go to, or -1.
    int targetAt(const QDropEvent *event) const;

    QString m_rowFormat;
};

} // namespace vantix
