// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListView.h"

#include "serverlist/CategoryReport.h"
#include "serverlist/gui/ServerListDelegate.h"
#include "services/DebugLog.h"

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

namespace vantix {

ServerListView::ServerListView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("serverlist"));
    setAccessibleName(tr("Server list"));
    setAccessibleDescription(tr("Enter queries the selected servers, Delete removes them, F5 refreshes "
                                "the folder, the menu key opens the server menu"));
    setUniformRowHeights(true);
    setIndentation(16);
    setRootIsDecorated(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Drops are limited to this view's own rows by the drag and drop event handlers below.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &ServerListView::headerClicked);
    connect(this, &QWidget::customContextMenuRequested, this, &ServerListView::showContextMenu);

    // The names follow ServerCategory values 0, 1, 2 in order, so kCategoryCount may not exceed
    // three.
    static const char *const names[] = {"unfiltered", "filtered", "notqueried"};
    for (int c = 0; c < kCategoryCount; ++c) {
        // Children of the viewport, placed over the category rows by placeRefreshButtons. They
        // stay hidden until a category has servers.
        auto *button = new QToolButton(viewport());
        button->setObjectName(QLatin1String(names[c]));
        button->setText(tr("Refresh"));
        button->setAccessibleName(tr("Refresh %1").arg(categoryName(ServerCategory(c))));
        button->setAutoRaise(true);
        button->setFixedSize(45, 16);
        button->setStyleSheet(QStringLiteral("QToolButton { color: navy; padding: 0; }"));
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        // The click selects the category row alone, then asks for that category's refresh.
        connect(button, &QToolButton::clicked, this, [this, c] {
            if (!m_model)
                return;
            clearSelection();
            const QModelIndex i = m_model->categoryIndex(ServerCategory(c));
            selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            emit refreshCategoryRequested(ServerCategory(c));
        });
        m_buttons[std::size_t(c)] = button;
    }
    // A zero-interval single-shot timer merges bursts of structureChanged into one placement once
    // control is back in the event loop.
    m_buttonTimer = new QTimer(this);
    m_buttonTimer->setSingleShot(true);
    m_buttonTimer->setInterval(0);
    connect(m_buttonTimer, &QTimer::timeout, this, &ServerListView::placeRefreshButtons);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("serverlist_popup"));

    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        // Only top-level rows are categories; their row number is the category value.
        if (m_model && !i.parent().isValid())
            m_model->setCategoryExpanded(ServerCategory(i.row()), true);
        placeRefreshButtons();
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (!m_model || i.parent().isValid())
            return;
        // "filtered" stays open while the setting says so.
        if (i.row() == int(ServerCategory::Filtered) && m_model->options().alwaysShowFiltered) {
            expand(i);
            return;
        }
        m_model->setCategoryExpanded(ServerCategory(i.row()), false);
        placeRefreshButtons();
    });
    connect(header(), &QHeaderView::sectionResized, this, &ServerListView::placeRefreshButtons);
    connect(header(), &QHeaderView::sectionMoved, this, &ServerListView::placeRefreshButtons);
}

void ServerListView::setServerModel(ServerListModel *model)
{
    m_model = model;
    setModel(model);
    setItemDelegate(new ServerListDelegate(model, this));
    // Widths in pixels for the first layout; the header's sections can still be moved and resized.
    header()->resizeSection(ColumnIp, 160);
    header()->resizeSection(ColumnName, 150);
    header()->resizeSection(ColumnType, 100);
    header()->resizeSection(ColumnOs, 30);
    connect(model, &ServerListModel::structureChanged, this, &ServerListView::schedulePlaceRefreshButtons);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the tree shows every category collapsed, so the model is told the same;
        // "filtered" is reopened if the setting says so. ServerListTabs::load_current restores the
        // earlier state afterwards.
        for (int c = 0; c < kCategoryCount; ++c)
            m_model->setCategoryExpanded(ServerCategory(c), false);
        if (m_model->options().alwaysShowFiltered)
            expand(m_model->categoryIndex(ServerCategory::Filtered));
    });
    // The indicator is set only if the model is already sorted; the header hides it until the
    // first click.
    if (model->sortColumn() >= 0)
        header()->setSortIndicator(model->sortColumn(), model->sortOrder());
    placeRefreshButtons();
}

void ServerListView::applyColourScheme(const ColourScheme &scheme)
{
    auto q = [](Colour c) { return QColor(colourRed(c), colourGreen(c), colourBlue(c)); };
    QPalette pal = palette();
    pal.setColor(QPalette::Base, q(scheme.background));
    pal.setColor(QPalette::Highlight, q(scheme.selected));
    pal.setColor(QPalette::Text, q(scheme.normal));
    setPalette(pal);
    if (m_model)
        m_model->setColourScheme(scheme);
    viewport()->update();
}

void ServerListView::headerClicked(int column)
{
    if (!m_model)
        return;
    // Counted as idle when no queue check is set, or when the check reports an empty queue.
    const bool idle = !m_queueEmpty || m_queueEmpty();
    if (!idle && !m_model->options().liveSort) {
        // Not exec(): the engine keeps delivering replies while it is open.
        auto *box =
            new QMessageBox(QMessageBox::Information, QApplication::applicationName(),
                            QStringLiteral("Sorting the list whilst vantix is busy processing packets is not "
                                           "turned on.\r\nGoto Setup:Visual Settings 1 and turn on 'live "
                                           "automatic server re-sorting'."),
                            QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("serverlist_sortrefused"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        // Puts the indicator back on the model's real sort, since the click may have moved it.
        header()->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
        return;
    }
    // A first sort is ascending; every later click flips the direction,
    // whichever column it is on.
    Qt::SortOrder order = Qt::AscendingOrder;
    // For example, a first click on Name sorts ascending, then a click on Ping sorts descending,
    // and a further click ascending again.
    if (m_sorted || m_model->sortColumn() >= 0)
        order = m_model->sortOrder() == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_sorted = true;
    m_model->sort(column, order);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, order);
}

std::vector<ServerListModel::Node *> ServerListView::selectedServerNodes() const
{
    std::vector<ServerListModel::Node *> out;
    if (!m_model || !selectionModel())
        return out;
    QModelIndexList rows = selectionModel()->selectedRows(0);
    // selectedRows lists rows in selection order. This puts categories in row order, each category
    // row before its children, and children in row order, so moves and exports keep the tree's
    // order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) {
        const int pa = a.parent().isValid() ? a.parent().row() : a.row();
        const int pb = b.parent().isValid() ? b.parent().row() : b.row();
        if (pa != pb)
            return pa < pb;
        return a.parent().isValid() && b.parent().isValid() ? a.row() < b.row() : !a.parent().isValid();
    });
    for (const auto &i : rows) {
        auto *n = m_model->nodeFromIndex(i);
        // Category rows and non-server nodes are dropped.
        if (n && n->data.isserver)
            out.push_back(n);
    }
    return out;
}

ServerListModel::Node *ServerListView::firstSelectedNode() const
{
    if (!m_model || !selectionModel())
        return nullptr;
    QModelIndexList rows = selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return nullptr;
    // The topmost selected row on screen, which may be a category row.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        return visualRect(a).top() < visualRect(b).top();
    });
    return m_model->nodeFromIndex(rows.first());
}

ServerCategory ServerListView::selectedCategory() const
{
    const auto *n = firstSelectedNode();
    // Filtered when nothing is selected.
    return n ? ServerListModel::categoryOf(n) : ServerCategory::Filtered;
}

ServerCategory ServerListView::focusedCategory() const
{
    const auto *n = m_model ? m_model->nodeFromIndex(currentIndex()) : nullptr;
    return n ? ServerListModel::categoryOf(n) : ServerCategory::Filtered;
}

void ServerListView::reveal(ServerListModel::Node *node)
{
    if (!m_model || !node)
        return;
    const QModelIndex i = m_model->indexForNode(node);
    // Opens the category so the row can be shown.
    expand(i.parent());
    clearSelection();
    // Selected, not focused: focusing would query it a second time.
    selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i, QAbstractItemView::PositionAtCenter);
}

void ServerListView::deleteSelected()
{
    if (!m_model)
        return;
    m_model->deleteNodes(selectedServerNodes());
}

void ServerListView::copyIpAddress()
{
    const auto nodes = selectedServerNodes();
    if (nodes.empty())
        return;
    // Only the first selected server is copied.
    QApplication::clipboard()->setText(
        expandServerTemplate(QStringLiteral("%ip%:%queryport%"), *nodes.front()->data.server));
}

void ServerListView::copyServerDetails()
{
    QStringList lines;
    // Without a model the list is empty, so options() is never reached.
    for (auto *n : selectedServerNodes())
        lines << expandServerTemplate(m_model->options().clipboardTemplate, *n->data.server);
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void ServerListView::copyCategoryStatistics(const QString &listName, const QString &homePage)
{
    const auto *first = firstSelectedNode();
    if (!m_model || !first)
        return;
    CategoryReportInput in;
    in.category = ServerListModel::categoryOf(first);
    // The report covers every server in the category of the topmost selected row, not only the
    // selected ones.
    for (auto *n : m_model->serverNodes(in.category))
        in.servers.push_back(n->data.server.get());
    in.notQueriedCount = m_model->childCount(ServerCategory::NotQueried);
    in.listName = listName;
    in.filterName = m_model->filterName();
    in.homePage = homePage;
    QApplication::clipboard()->setText(categoryReport(in));
}

void ServerListView::keyPressEvent(QKeyEvent *event)
{
    // Only unmodified Delete, Return and Enter are taken; every other key goes to QTreeView.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        deleteSelected();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        emit querySelectedRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ServerListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    // A double click on a server row asks for a re-query; on a category row it falls through to
    // the tree's default.
    if (const Tserverdata *s = m_model ? m_model->server(i) : nullptr) {
        emit requeryRequested(s->ip.bytes(), s->port, s->gametype.bytes());
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void ServerListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    const Tserverdata *s = m_model ? m_model->server(current) : nullptr;
    if (!s)
        return;
    emit currentServerChanged(s->ip.bytes(), s->port);
    // With singleClickUpdate on, every focus change re-queries the server unless its address is
    // empty.
    if (m_model->options().singleClickUpdate && !s->ip.isEmpty())
        emit requeryRequested(s->ip.bytes(), s->port, s->gametype.bytes());
}

void ServerListView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only rows of this list move here; other lists' drags are refused.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void ServerListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event);
    // Forced to a move, whatever action the base class chose.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ServerListView::dropEvent(QDropEvent *event)
{
    if (event->source() != this || !m_model) {
        event->ignore();
        return;
    }
    const QModelIndex target = indexAt(event->position().toPoint());
    auto *anchor = m_model->nodeFromIndex(target);
    // A drop on empty space moves nothing, but the event is still accepted below.
    if (anchor) {
        // BelowItem means After; a drop above or onto the row means Before.
        const auto pos = dropIndicatorPosition() == QAbstractItemView::BelowItem
                             ? ServerListModel::DropPosition::After
                             : ServerListModel::DropPosition::Before;
        m_model->moveServerNodes(selectedServerNodes(), anchor, pos);
    }
    // The rows were moved here; the drag source must not remove anything.
    // A copy is not among the actions the drag offers, so Qt would turn it
    // into a move, which is the source's cue to remove the dragged rows.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The base dropEvent is never run, so the drag's auto-scroll and state are ended here.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

void ServerListView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    placeRefreshButtons();
}

void ServerListView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    placeRefreshButtons();
}

void ServerListView::schedulePlaceRefreshButtons()
{
    if (!m_buttonTimer->isActive())
        m_buttonTimer->start();
}

void ServerListView::placeRefreshButtons()
{
    if (!m_model)
        return;
    for (int c = 0; c < kCategoryCount; ++c) {
        QToolButton *b = m_buttons[std::size_t(c)];
        const QModelIndex i = m_model->categoryIndex(ServerCategory(c));
        QRect row = visualRect(i);
        // Hidden while the category is empty or its row is off the viewport.
        if (m_model->childCount(ServerCategory(c)) == 0 || !row.isValid() ||
            !viewport()->rect().intersects(row)) {
            b->hide();
            continue;
        }
        // Right edge of the row's text area, whatever the column order.
        int right = 0;
        // Headers can be moved, so the rightmost edge is the maximum over all columns. For
        // example, columns spanning 0 to 160 and 160 to 310 give 310; the 45-pixel button then
        // sits at x 265.
        for (int col = 0; col < ServerListColumnCount; ++col)
            right = std::max(right, columnViewportPosition(col) + columnWidth(col));
        right = std::min(right, viewport()->width());
        b->move(right - b->width(), row.top());
        b->show();
        b->raise();
    }
}

void ServerListView::showContextMenu(const QPoint &pos)
{
    // Emitted first so receivers can fill m_menu; if none add actions, no menu is shown.
    emit contextMenuAboutToShow();
    if (!m_menu->isEmpty())
        m_menu->popup(viewport()->mapToGlobal(pos));
}

} // namespace vantix
