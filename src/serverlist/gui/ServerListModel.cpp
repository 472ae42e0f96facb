// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListModel.h"

#include "serverlist/QuakeNameRuns.h"
#include "serverlist/gui/MarkupRender.h"
#include "serverlist/gui/ServerListIcons.h"
#include "services/DebugLog.h"

#include <QColor>
#include <QFont>
#include <QMimeData>
#include <algorithm>
#include <climits>
#include <unordered_map>

namespace vantix {
namespace {

// The only MIME type the list offers for drags, and the only one mimeTypes() reports.
const char *const kNodesMime = "application/x-vantix-serverlist-rows";

} // namespace

ServerListModel::ServerListModel(QObject *parent)
    : QAbstractItemModel(parent), m_icons(std::make_unique<ServerListIcons>())
{
    // Single-shot, 250 ms: the first wake-up starts it and applyNextSlice runs once it ends.
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(250);
    connect(&m_batchTimer, &QTimer::timeout, this, &ServerListModel::applyNextSlice);
    // Parser threads wake the list through a queued call; the timer then
    // gathers whatever else arrives in the next quarter second.
    m_feed.setWakeUp([this] {
        // The wake-up is called from parser threads, so the timer is started from a call queued to
        // the model's own thread.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A running timer is left alone; restarting it on every wake-up would keep putting
                // off the slice while replies keep coming.
                if (!m_batchTimer.isActive())
                    m_batchTimer.start();
            },
            Qt::QueuedConnection);
    });
    // The fixed category rows exist from the start, so index() for a top-level row always has a
    // node.
    create_categories();
}

ServerListModel::~ServerListModel()
{
    // Drops the callback that captures this, so the feed keeps no pointer to the model being
    // destroyed.
    m_feed.setWakeUp({});
}

ServerListModel::Key ServerListModel::keyOf(QByteArrayView ip, int port)
{
    // The ip's seeded hash is mixed with the port in both halves. Different addresses can share a
    // key, so m_index holds several nodes per key and lookups compare ip and port.
    return quint64(qHash(ip, 0x5eed)) ^ (quint64(quint32(port)) << 32 | quint32(port) * 0x9E3779B1u);
}

// ---------------------------------------------------------------- structure

QModelIndex ServerListModel::index(int row, int column, const QModelIndex &parent) const
{
    // Top-level rows are only the fixed categories. Only column 0 of a category has children, and
    // server rows have none.
    if (row < 0 || column < 0 || column >= ServerListColumnCount)
        return {};
    if (!parent.isValid()) {
        if (row >= kCategoryCount)
            return {};
        // Each index carries its Node as the internal pointer; nodeFromIndex reads it back.
        return createIndex(row, column, m_categories[std::size_t(row)].get());
    }
    const Node *cat = nodeFromIndex(parent);
    if (!cat || !cat->data.iscategory || parent.column() != 0 || row >= int(cat->children.size()))
        return {};
    return createIndex(row, column, cat->children[std::size_t(row)].get());
}

QModelIndex ServerListModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeFromIndex(child);
    if (!node || !node->parent)
        return {};
    // Uses the row stored in the parent node, so stored rows must match real positions whenever
    // indexes are made.
    return createIndex(node->parent->row, 0, node->parent);
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return kCategoryCount;
    const Node *node = nodeFromIndex(parent);
    if (!node || !node->data.iscategory || parent.column() != 0)
        return 0;
    return int(node->children.size());
}

int ServerListModel::columnCount(const QModelIndex &) const
{
    return ServerListColumnCount;
}

ServerListModel::Node *ServerListModel::nodeFromIndex(const QModelIndex &index) const
{
    // An index from another model is refused before its pointer is cast to a Node.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

QModelIndex ServerListModel::indexForNode(const Node *node, int column) const
{
    if (!node)
        return {};
    return createIndex(node->row, column, const_cast<Node *>(node));
}

QModelIndex ServerListModel::categoryIndex(ServerCategory category) const
{
    return index(int(category), 0);
}

ServerCategory ServerListModel::categoryOf(const Node *node)
{
    const Node *cat = node->data.iscategory ? node : node->parent;
    // Row 1 is the fallback for a node that is neither a category nor has a parent.
    return ServerCategory(cat ? cat->row : 1);
}

const Tserverdata *ServerListModel::server(const QModelIndex &index) const
{
    const Node *node = nodeFromIndex(index);
    return node && node->data.isserver ? node->data.server.get() : nullptr;
}

int ServerListModel::childCount(ServerCategory category) const
{
    return int(categoryNode(category)->children.size());
}

std::vector<ServerListModel::Node *> ServerListModel::serverNodes(ServerCategory category) const
{
    std::vector<Node *> out;
    const Node *cat = categoryNode(category);
    out.reserve(cat->children.size());
    for (const auto &child : cat->children)
        out.push_back(child.get());
    return out;
}

std::vector<ServerListModel::Node *> ServerListModel::serverNodes() const
{
    std::vector<Node *> out;
    // m_serverCount counts servers across all categories, so one reservation fits.
    out.reserve(std::size_t(m_serverCount));
    for (int c = 0; c < kCategoryCount; ++c)
        for (const auto &child : m_categories[std::size_t(c)]->children)
            out.push_back(child.get());
    return out;
}

// ---------------------------------------------------------------- display

QVariant ServerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnHeader(section);
    return {};
}

Qt::ItemFlags ServerListModel::flags(const QModelIndex &index) const
{
    // The invisible root accepts drops, so rows can be dropped below the last row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const Qt::ItemFlags common =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // Saying so spares the view a child count per server row each time it
    // lays out the list. Told from the index alone: reading 100,000 rows
    // scattered in memory is what a layout of a big list costs.
    if (index.model() != this)
        return common;
    // Only pointers are compared, with the few category nodes; no server node is read.
    for (const auto &category : m_categories)
        if (category.get() == index.internalPointer())
            return common;
    return common | Qt::ItemNeverHasChildren;
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    const Node *node = nodeFromIndex(index);
    if (!node)
        return {};
    const int column = index.column();
    if (node->data.iscategory) {
        const auto category = ServerCategory(node->row);
        // The expanded flag comes from setCategoryExpanded and drives the colour, font, background
        // and folder icon of the category row.
        const bool expanded = m_expanded[std::size_t(node->row)];
        switch (role) {
        case Qt::DisplayRole:
            return categoryCellText(category, column, int(node->children.size()), m_filterName);
        case Qt::ForegroundRole:
            return toQColor(categoryCellStyle(column, expanded, m_scheme).colour);
        case Qt::FontRole:
            if (categoryCellStyle(column, expanded, m_scheme).bold) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::BackgroundRole:
            return expanded ? QVariant(QColor(0xD4, 0xD4, 0xD4)) : QVariant();
        case Qt::DecorationRole:
            if (column == ColumnIp)
                return expanded ? m_icons->categoryOpen() : m_icons->categoryClosed();
            return {};
        case CategoryRole:
            return node->row;
        case IsServerRole:
            return false;
        default:
            return {};
        }
    }
    const Tserverdata &s = *node->data.server;
    switch (role) {
    case Qt::DisplayRole:
        return serverCellText(s, column, m_options);
    case Qt::ForegroundRole:
        return toQColor(serverCellStyle(s, column, m_scheme, m_options).colour);
    case Qt::FontRole:
        if (serverCellStyle(s, column, m_scheme, m_options).bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        // The sort column is shaded; with a picture shown, alpha 127 of 255 lets the picture show
        // through.
        if (column == m_sortColumn) {
            QColor c = toQColor(m_scheme.sortColumn);
            if (m_pictureShown)
                c.setAlpha(127);
            return c;
        }
        return {};
    case Qt::DecorationRole:
        // Placeholder rows get no icons at all.
        if (s.isPlaceholder())
            return {};
        if (column == ColumnName && s.passworded == 1)
            return m_icons->padlock();
        if (column == ColumnStatus && m_buddyOnServer && m_buddyOnServer(s))
            return m_icons->buddy();
        if (column == ColumnType) {
            // The proxy icon wins over any game icon; the game icon callback is optional, and a
            // null result means no icon.
            if (s.servertype == 'p')
                return m_icons->proxy();
            if (m_gameIcon) {
                QIcon icon = m_gameIcon(s);
                if (!icon.isNull())
                    return icon;
            }
        }
        // Flags only while the option is on; a code with no flag falls through to no icon.
        if (column == ColumnCountry && m_options.showFlags) {
            QIcon icon = m_icons->flag(s.country.bytes());
            if (!icon.isNull())
                return icon;
        }
        return {};
    case Qt::ToolTipRole:
        if (column == ColumnName)
            return s.hostname.toString();
        return {};
    case CategoryRole:
        return node->parent->row;
    case IsServerRole:
        return true;
    default:
        return {};
    }
}

QList<MarkupRun> ServerListModel::nameRuns(const QModelIndex &index) const
{
    if (index.column() != ColumnName)
        return {};
    const Tserverdata *s = server(index);
    return s ? serverNameRuns(*s, m_options) : QList<MarkupRun>();
}

void ServerListModel::setOptions(const ServerListOptions &options)
{
    m_options = options;
    // One signal over all category rows, then one per non-empty category over its whole child
    // block, instead of one per row.
    emit dataChanged(index(0, 0), index(kCategoryCount - 1, ServerListColumnCount - 1));
    for (int c = 0; c < kCategoryCount; ++c) {
        const int n = int(m_categories[std::size_t(c)]->children.size());
        if (n > 0)
            emit dataChanged(index(0, 0, index(c, 0)), index(n - 1, ServerListColumnCount - 1, index(c, 0)));
    }
}

void ServerListModel::setColourScheme(const ColourScheme &scheme)
{
    m_scheme = scheme;
    // Reuses setOptions only for its repaint signals; the options themselves are unchanged.
    setOptions(m_options); // repaint everything
}

void ServerListModel::setBackgroundPictureShown(bool shown)
{
    // An unchanged state skips the full repaint.
    if (m_pictureShown == shown)
        return;
    m_pictureShown = shown;
    setOptions(m_options); // repaint everything
}

void ServerListModel::setFilterName(const QString &name)
{
    m_filterName = name;
    // Only the Filtered category's Name cell shows the filter name, so only that cell is
    // refreshed.
    const QModelIndex i = index(int(ServerCategory::Filtered), ColumnName);
    emit dataChanged(i, i);
}

void ServerListModel::setCategoryExpanded(ServerCategory category, bool expanded)
{
    m_expanded[std::size_t(category)] = expanded;
    const int r = int(category);
    emit dataChanged(index(r, 0), index(r, ServerListColumnCount - 1));
}

void ServerListModel::setSortState(int column, Qt::SortOrder order)
{
    // Stored without a signal; the new shading shows at the next repaint.
    m_sortColumn = column;
    m_sortOrder = order;
}

// ---------------------------------------------------------------- drag

QStringList ServerListModel::mimeTypes() const
{
    return {QLatin1String(kNodesMime)};
}

QMimeData *ServerListModel::mimeData(const QModelIndexList &indexes) const
{
    // The drop acts on the list's own selection; the payload only marks
    // the drag as coming from the server list.
    auto *mime = new QMimeData;
    QByteArray rows;
    for (const auto &i : indexes)
        if (i.column() == 0)
            if (const Tserverdata *s = server(i))
                rows += s->ip.bytes() + ':' + QByteArray::number(s->port) + '\n';
    mime->setData(QLatin1String(kNodesMime), rows);
    return mime;
}

// ---------------------------------------------------------------- index

void ServerListModel::indexNode(Node *node)
{
    const Tserverdata &s = *node->data.server;
    // Several nodes may share a key, and a server can appear in more than one category, so entries
    // are added rather than replaced.
    m_index.insert(keyOf(s.ip.view(), s.port), node);
}

void ServerListModel::unindexNode(Node *node)
{
    const Tserverdata &s = *node->data.server;
    // Removes only this node's entry; other nodes under the same key stay.
    m_index.remove(keyOf(s.ip.view(), s.port), node);
}

ServerListModel::Node *ServerListModel::findServerNode(QByteArrayView ip, int port, int startCategory) const
{
    Node *best = nullptr;
    const Key key = keyOf(ip, port);
    // Walks every entry under the key and skips categories before the start. The ip and port are
    // checked again because keys can collide. The earliest category wins, then the lowest row in
    // it.
    for (auto it = m_index.constFind(key); it != m_index.constEnd() && it.key() == key; ++it) {
        Node *n = it.value();
        if (n->parent->row < startCategory)
            continue;
        const Tserverdata &s = *n->data.server;
        if (s.port != port || s.ip.view() != ip)
            continue;
        if (!best || n->parent->row < best->parent->row ||
            (n->parent->row == best->parent->row && n->row < best->row))
            best = n;
    }
    return best;
}

ServerListModel::Node *ServerListModel::find_server_node(const QByteArray &ip, int port, int hint) const
{
    // The walk starts in the hinted category, or in the first non-empty one
    // of "filtered" and "not queried" after it, and runs to the end of the
    // list: servers filed before the start are not found.
    // Counts, not the rows, decide: inside a batch moved rows are not yet
    // where they belong.
    int start = std::clamp(hint, 0, kCategoryCount - 1);
    if (m_count[std::size_t(start)] == 0)
        start = m_count[1] == 0 ? 2 : 1;
    return findServerNode(ip, port, start);
}

// ---------------------------------------------------------------- operations

void ServerListModel::create_categories()
{
    // Replacing each category's unique pointer destroys the old category and all its server nodes.
    // The index, the counts and the staging state are cleared inside the same reset.
    beginResetModel();
    m_index.clear();
    m_serverCount = 0;
    m_count.fill(0);
    m_stage.clear();
    m_stageCategory = nullptr;
    for (int c = 0; c < kCategoryCount; ++c) {
        auto node = std::make_unique<Node>();
        node->data.iscategory = true;
        node->data.caption = categoryName(ServerCategory(c));
        node->row = c;
        m_categories[std::size_t(c)] = std::move(node);
    }
    endResetModel();
    emit structureChanged();
}

ServerListModel::Node *ServerListModel::add_server_node(ServerCategory category, ServerPtr record)
{
    // A null record adds nothing and gives null.
    if (!record)
        return nullptr;
    Node *cat = categoryNode(category);
    auto node = std::make_unique<Node>();
    node->data.isserver = true;
    node->data.server = std::move(record);
    node->parent = cat;
    Node *raw = node.get();
    const int row = int(cat->children.size());
    raw->row = row;
    // The index and the counts change inside the insert bracket, so views see them together with
    // the new row.
    beginInsertRows(indexForNode(cat), row, row);
    cat->children.push_back(std::move(node));
    indexNode(raw);
    ++m_serverCount;
    ++m_count[std::size_t(cat->row)];
    endInsertRows();
    // The category's Name cell shows how many children it has, so it is refreshed after each add.
    const QModelIndex ci = indexForNode(cat, ColumnName);
    emit dataChanged(ci, ci);
    emit structureChanged();
    return raw;
}

void ServerListModel::replaceRecord(Node *node, ServerPtr record)
{
    if (!node || !node->data.isserver || !record)
        return;
    // Same address by construction (found by it), but a list file may
    // have filed a server under a different one: keep the index true.
    unindexNode(node);
    node->data.server = std::move(record);
    indexNode(node);
    // Inside a batch the row is only marked, which spares one signal per changed row.
    if (m_inBatch)
        markDirty(node);
    else
        emit dataChanged(indexForNode(node, 0), indexForNode(node, ServerListColumnCount - 1));
}

// ---------------------------------------------------------------- removal

void ServerListModel::removeServerRowsNow(Node *category, std::vector<Node *> nodes)
{
    if (nodes.empty())
        return;
    // Sorted by descending row. A node appears only once per category, so equal neighbours are
    // duplicates of the same pointer and unique removes them.
    std::sort(nodes.begin(), nodes.end(), [](const Node *a, const Node *b) { return a->row > b->row; });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    const QModelIndex parentIndex = indexForNode(category);
    auto &children = category->children;
    std::size_t i = 0;
    while (i < nodes.size()) {
        // One signal per run of neighbouring rows, bottom run first so the
        // rows above stay where they are.
        std::size_t j = i;
        // Extends the run while the next row is one less, e.g. rows 9, 8, 7, 4 give runs 7..9 and
        // then 4..4.
        while (j + 1 < nodes.size() && nodes[j + 1]->row == nodes[j]->row - 1)
            ++j;
        const int first = nodes[j]->row;
        const int last = nodes[i]->row;
        beginRemoveRows(parentIndex, first, last);
        // Unindexed before the erase destroys the nodes, so the index never points at freed nodes.
        for (int r = first; r <= last; ++r)
            unindexNode(children[std::size_t(r)].get());
        children.erase(children.begin() + first, children.begin() + last + 1);
        m_serverCount -= last - first + 1;
        m_count[std::size_t(category->row)] -= last - first + 1;
        endRemoveRows();
        i = j + 1;
    }
    // After the erasures, the rows stored in later nodes no longer match their positions;
    // renumber(category) is called once, after all runs.
    renumber(category);
    const QModelIndex ci = indexForNode(category, ColumnName);
    emit dataChanged(ci, ci);
}

void ServerListModel::deleteNodes(const std::vector<Node *> &nodes)
{
    std::array<std::vector<Node *>, kCategoryCount> perCategory;
    // Nulls, category nodes and parentless nodes are dropped, and the rest are grouped by their
    // current category.
    for (Node *n : nodes)
        if (n && n->data.isserver && n->parent)
            perCategory[std::size_t(n->parent->row)].push_back(n);
    for (int c = 0; c < kCategoryCount; ++c)
        removeServerRowsNow(m_categories[std::size_t(c)].get(), std::move(perCategory[std::size_t(c)]));
    emit structureChanged();
}

void ServerListModel::clearCategory(ServerCategory category)
{
    Node *cat = categoryNode(category);
    if (cat->children.empty())
        return;
    // The whole category goes in one removal signal.
    beginRemoveRows(indexForNode(cat), 0, int(cat->children.size()) - 1);
    for (auto &child : cat->children)
        unindexNode(child.get());
    m_serverCount -= int(cat->children.size());
    m_count[std::size_t(cat->row)] = 0;
    cat->children.clear();
    endRemoveRows();
    const QModelIndex ci = indexForNode(cat, ColumnName);
    emit dataChanged(ci, ci);
    emit structureChanged();
}

void ServerListModel::clear_list()
{
    debugLog(LevelMilestone, QStringLiteral("Clearing List..."));
    // Replies still waiting in the inbox belong to the list being cleared.
    m_feed.drain();
    m_carry.clear();
    m_sliceQueued = false;
    create_categories();
}

void ServerListModel::moveServerNodes(const std::vector<Node *> &nodes, Node *anchor, DropPosition position)
{
    if (!anchor)
        return;
    // A category anchor puts the rows at the top of that category (at stays 0). A server anchor
    // puts them before or after it in its own category.
    Node *target = anchor->data.iscategory ? anchor : anchor->parent;
    // The first category is never a drop target of its own.
    if (anchor->data.iscategory && anchor->row == int(ServerCategory::Unfiltered))
        return;
    std::vector<Node *> moving;
    for (Node *n : nodes)
        if (n && n->data.isserver && n != anchor && n->moveSeq == 0) {
            n->moveSeq = 1;
            moving.push_back(n);
        }
    if (moving.empty())
        return;
    openLayout();
    m_layoutRenumberAll = true;
    std::unordered_map<Node *, std::unique_ptr<Node>> taken;
    // Every category is scanned, since the moved nodes may come from several. Marked nodes go into
    // taken, which keeps them owned; the rest keep their order.
    for (auto &cat : m_categories) {
        auto &children = cat->children;
        std::vector<std::unique_ptr<Node>> keep;
        keep.reserve(children.size());
        for (auto &child : children) {
            if (child->moveSeq) {
                Node *raw = child.get();
                taken.emplace(raw, std::move(child));
            } else {
                keep.push_back(std::move(child));
            }
        }
        children = std::move(keep);
    }
    auto &dest = target->children;
    std::size_t at = 0;
    // The anchor is looked up after the removal, so moved rows above it do not shift the insert
    // position.
    if (!anchor->data.iscategory) {
        auto it =
            std::find_if(dest.begin(), dest.end(), [anchor](const auto &c) { return c.get() == anchor; });
        at = std::size_t(it - dest.begin()) + (position == DropPosition::After ? 1 : 0);
    }
    std::vector<std::unique_ptr<Node>> inserted;
    for (Node *n : moving) {
        n->moveSeq = 0;
        // Counts move using the old parent before it is replaced, e.g. two nodes from category 2
        // to 3 give count[2] − 2 and count[3] + 2.
        --m_count[std::size_t(n->parent->row)];
        ++m_count[std::size_t(target->row)];
        n->parent = target;
        inserted.push_back(std::move(taken[n]));
    }
    // The rows go in as one block, in the order the caller gave them.
    dest.insert(dest.begin() + std::ptrdiff_t(at), std::make_move_iterator(inserted.begin()),
                std::make_move_iterator(inserted.end()));
    closeLayout();
    // Counts may change in any category, so every category's Name cell is refreshed.
    for (int c = 0; c < kCategoryCount; ++c) {
        const QModelIndex ci = index(c, ColumnName);
        emit dataChanged(ci, ci);
    }
}

} // namespace vantix
