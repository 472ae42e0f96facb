// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/gui/ServerListModel.h"

#include <QTimer>
#include <QTreeView>
#include <array>
#include <functional>

class QMenu;
class QToolButton;

namespace vantix {

// The server list tree (object name "serverlist"): header sorting with the
// list's rules, the category "Refresh" buttons, drag to move, the keys and
// the context menu that act on the tree itself.
class ServerListView : public QTreeView
{
    Q_OBJECT
public:
    explicit ServerListView(QWidget *parent = nullptr);

    void setServerModel(ServerListModel *model);
    ServerListModel *serverModel() const { return m_model; }

    // Sorting by header is refused while packets are being processed,
    // unless live re-sorting is on; this tells whether the queue is empty.
    void setSendQueueEmpty(std::function<bool()> check) { m_queueEmpty = std::move(check); }
    void applyColourScheme(const ColourScheme &scheme);

    // Selected server rows in display order (category rows skipped).
    std::vector<ServerListModel::Node *> selectedServerNodes() const;
    ServerListModel::Node *firstSelectedNode() const;
    // The category that "Refresh This Folder" means now.
    ServerCategory selectedCategory() const;
    // The category "Clear Category" means now (focused row).
    ServerCategory focusedCategory() const;
    // Expand the category, select the row and centre it.
    void reveal(ServerListModel::Node *node);

    void deleteSelected();
    // Clipboard entries of the context menu.
    void copyIpAddress();
    void copyServerDetails();
    void copyCategoryStatistics(const QString &listName, const QString &homePage);

    QMenu *contextMenu() const { return m_menu; }
    QToolButton *refreshButton(ServerCategory c) const { return m_buttons[std::size_t(c)]; }

    // Header click with the list's rules (left button).
    void headerClicked(int column);

signals:
    void refreshCategoryRequested(ServerCategory category);
    void querySelectedRequested();
    // A row was double-clicked, or became current with single-click update.
    void requeryRequested(const QByteArray &ip, int port, const QByteArray &gametype);
    void currentServerChanged(const QByteArray &ip, int port);
    void contextMenuAboutToShow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void placeRefreshButtons();
    // Placing the buttons needs the rows laid out; after a model change it
    // waits for the event loop so a batch or a sort lays out 100,000 rows
    // once, at paint time, not once more on the spot.
    void schedulePlaceRefreshButtons();
    void showContextMenu(const QPoint &pos);

    ServerListModel *m_model = nullptr;
    std::function<bool()> m_queueEmpty;
    std::array<QToolButton *, kCategoryCount> m_buttons{};
    QMenu *m_menu = nullptr;
    bool m_sorted = false;
    QTimer *m_buttonTimer = nullptr;
};

} // namespace vantix
