// SPDX-License-Identifier: GPL-3.0-or-later
// How the server list applies replies: in batches, with every move of a
// batch landing in one layout change, and its sorting.
#include "serverlist/ServerSorter.h"
#include "serverlist/gui/ServerListModel.h"

#include <QElapsedTimer>
#include <algorithm>
#include <climits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantix {

void ServerListModel::place_server_node(Node *node, std::optional<ServerCategory> target)
{
    if (!node || !node->data.isserver)
        return;
    Node *targetNode = target ? categoryNode(*target) : nullptr;
    if (targetNode == node->parent)
        targetNode = nullptr;
    const bool reorders = targetNode || m_options.liveSort;
    if (!reorders) {
        // Stays where it is: only its cells change.
        if (m_inBatch)
            markDirty(node);
        else
            emit dataChanged(indexForNode(node, 0), indexForNode(node, ServerListColumnCount - 1));
        return;
    }
    const bool direct = !m_inBatch;
    if (direct)
        openLayout();
    else if (!m_layoutOpen) {
        flushStage();
        openLayout();
    }
    if (m_options.liveSort) {
        // Live sorting files it at the end, then its category is re-sorted.
        if (targetNode)
            queueMove(node, targetNode, false);
        else
            m_needsSort[std::size_t(node->parent->row)] = true;
    } else {
        // Newly answered servers show up at the top of their category.
        queueMove(node, targetNode, true);
    }
    markDirty(node);
    if (direct) {
        closeLayout();
        emitDirty();
    }
}

void ServerListModel::queueMove(Node *node, Node *target, bool toFront)
{
    --m_count[std::size_t(node->parent->row)];
    ++m_count[std::size_t(target->row)];
    if (node->moveSeq == 0) {
        node->moveOrigin = node->parent;
        m_moved.push_back(node);
    }
    node->moveSeq = ++m_moveCounter;
    node->moveToFront = toFront;
    node->parent = target;
    if (!toFront)
        m_needsSort[std::size_t(target->row)] = true;
}

void ServerListModel::openLayout()
{
    if (m_layoutOpen)
        return;
    m_layoutOpen = true;
    emit layoutAboutToBeChanged();
    m_layoutPersistent = persistentIndexList();
    m_layoutPersistentNodes.clear();
    m_layoutPersistentNodes.reserve(std::size_t(m_layoutPersistent.size()));
    for (const auto &i : std::as_const(m_layoutPersistent))
        m_layoutPersistentNodes.emplace_back(nodeFromIndex(i), i.column());
}

void ServerListModel::closeLayout()
{
    if (!m_layoutOpen)
        return;
    // Every move of the batch lands in one rebuild per category: a node
    // moved to the front goes before those moved earlier, one moved to the
    // end after them, and the rest keep their order.
    // Only categories whose rows changed place are renumbered: touching
    // every row of a big list costs more than the batch itself.
    std::array<bool, kCategoryCount> touched{};
    if (m_layoutRenumberAll)
        touched.fill(true);
    m_layoutRenumberAll = false;
    if (!m_moved.empty()) {
        std::vector<std::unique_ptr<Node>> taken;
        taken.reserve(m_moved.size());
        std::array<std::vector<std::unique_ptr<Node>>, kCategoryCount> kept;
        for (Node *n : m_moved) {
            touched[std::size_t(n->moveOrigin->row)] = true;
            touched[std::size_t(n->parent->row)] = true;
        }
        for (int c = 0; c < kCategoryCount; ++c) {
            if (!touched[std::size_t(c)])
                continue;
            auto &children = m_categories[std::size_t(c)]->children;
            kept[std::size_t(c)].reserve(children.size());
            for (std::size_t i = 0; i < children.size(); ++i) {
                if (i + 8 < children.size())
                    __builtin_prefetch(children[i + 8].get());
                auto &child = children[i];
                (child->moveSeq ? taken : kept[std::size_t(c)]).push_back(std::move(child));
            }
            children.clear();
        }
        std::sort(taken.begin(), taken.end(),
                  [](const auto &a, const auto &b) { return a->moveSeq < b->moveSeq; });
        for (int c = 0; c < kCategoryCount; ++c) {
            if (!touched[std::size_t(c)])
                continue;
            Node *cat = m_categories[std::size_t(c)].get();
            auto &children = cat->children;
            children.reserve(kept[std::size_t(c)].size() + taken.size());
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                if (*it && (*it)->parent == cat && (*it)->moveToFront)
                    children.push_back(std::move(*it));
            for (auto &k : kept[std::size_t(c)])
                children.push_back(std::move(k));
            for (auto &t : taken)
                if (t && t->parent == cat && !t->moveToFront)
                    children.push_back(std::move(t));
        }
        for (Node *n : m_moved) {
            n->moveSeq = 0;
            n->moveOrigin = nullptr;
            n->moveToFront = false;
        }
        m_moved.clear();
    }
    for (int c = 0; c < kCategoryCount; ++c) {
        // "not queried" keeps arrival order whatever the sort column.
        if (m_needsSort[std::size_t(c)] && c != int(ServerCategory::NotQueried)) {
            sortChildren(m_categories[std::size_t(c)].get());
            touched[std::size_t(c)] = true;
        }
        m_needsSort[std::size_t(c)] = false;
        if (touched[std::size_t(c)])
            renumber(m_categories[std::size_t(c)].get());
    }
    QModelIndexList now;
    now.reserve(m_layoutPersistent.size());
    for (const auto &[node, column] : m_layoutPersistentNodes)
        now.append(indexForNode(node, column));
    changePersistentIndexList(m_layoutPersistent, now);
    m_layoutPersistent.clear();
    m_layoutPersistentNodes.clear();
    m_layoutOpen = false;
    emit layoutChanged();
    emit structureChanged();
}

void ServerListModel::renumber(Node *category) const
{
    auto &children = category->children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i + 8 < children.size())
            __builtin_prefetch(children[i + 8].get(), 1);
        children[i]->row = int(i);
        children[i]->parent = category;
    }
}

void ServerListModel::sortChildren(Node *category)
{
    if (m_sortColumn < 0 || m_sortColumn >= ServerListColumnCount || category->children.size() < 2)
        return;
    std::vector<const Tserverdata *> servers;
    servers.reserve(category->children.size());
    // Rows live scattered on the heap: ask for a few ahead so the walk
    // does not wait on memory row by row.
    const auto &children = category->children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i + 8 < children.size())
            __builtin_prefetch(children[i + 8].get());
        servers.push_back(children[i]->data.server.get());
    }
    const auto order = sortedOrder(servers, m_sortColumn, m_sortOrder);
    std::vector<std::unique_ptr<Node>> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(category->children[i]));
    category->children = std::move(sorted);
}

void ServerListModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    openLayout();
    m_needsSort[0] = m_needsSort[1] = true;
    // The layout change repaints every row, the sort column's background
    // included; a data change over every row would make the view walk
    // them all once more.
    closeLayout();
}

void ServerListModel::markDirty(Node *node)
{
    m_dirty.push_back(node);
}

void ServerListModel::emitDirty()
{
    std::array<std::pair<int, int>, kCategoryCount> range;
    range.fill({INT_MAX, -1});
    for (Node *n : m_dirty) {
        auto &r = range[std::size_t(n->parent->row)];
        r.first = std::min(r.first, n->row);
        r.second = std::max(r.second, n->row);
    }
    m_dirty.clear();
    for (int c = 0; c < kCategoryCount; ++c) {
        const auto [first, last] = range[std::size_t(c)];
        if (last >= 0) {
            const QModelIndex parentIndex = index(c, 0);
            emit dataChanged(index(first, 0, parentIndex),
                             index(last, ServerListColumnCount - 1, parentIndex));
        }
    }
}

void ServerListModel::flushStage()
{
    if (m_stage.empty())
        return;
    Node *cat = m_stageCategory;
    const int first = int(cat->children.size());
    beginInsertRows(indexForNode(cat), first, first + int(m_stage.size()) - 1);
    for (auto &node : m_stage)
        cat->children.push_back(std::move(node));
    m_stage.clear();
    endInsertRows();
    m_stageCategory = nullptr;
}

void ServerListModel::flushUpdates()
{
    m_batchTimer.stop();
    m_sliceQueued = false;
    std::vector<ServerUpdate> all = std::move(m_carry);
    m_carry.clear();
    std::vector<ServerUpdate> fresh = m_feed.drain();
    all.insert(all.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    applyUpdates(std::move(all));
}

void ServerListModel::applyNextSlice()
{
    // A flood can leave thousands of replies in the inbox; applied in one
    // go they would hold the window for as long. They go in slices, in
    // their order, with the event loop running between two.
    static constexpr std::size_t kSlice = 2500;
    m_sliceQueued = false;
    std::vector<ServerUpdate> fresh = m_feed.drain();
    m_carry.insert(m_carry.end(), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    if (m_carry.size() <= kSlice) {
        std::vector<ServerUpdate> all = std::move(m_carry);
        m_carry.clear();
        applyUpdates(std::move(all));
        return;
    }
    const auto cut = m_carry.begin() + std::ptrdiff_t(kSlice);
    std::vector<ServerUpdate> slice(std::make_move_iterator(m_carry.begin()), std::make_move_iterator(cut));
    m_carry.erase(m_carry.begin(), cut);
    m_sliceQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_sliceQueued)
                applyNextSlice();
        },
        Qt::QueuedConnection);
    applyUpdates(std::move(slice));
}

void ServerListModel::applyUpdates(std::vector<ServerUpdate> updates)
{
    if (updates.empty())
        return;
    m_inBatch = true;
    for (auto &u : updates)
        applyOne(u);
    flushStage();
    closeLayout();
    emitDirty();
    m_inBatch = false;
    emit dataChanged(index(0, 0), index(kCategoryCount - 1, ServerListColumnCount - 1));
    emit structureChanged();
    const std::size_t replaced = updates.size();
    updates.clear(); // the replaced records and the batch's own storage go now
    releaseFreedMemory(replaced);
}

void ServerListModel::releaseFreedMemory(std::size_t freedRecords)
{
#if defined(__GLIBC__)
    // A flood replaces thousands of records a second; the allocator keeps
    // the freed pages otherwise and the process grows with every pass over
    // a big list. Handing them back costs a few milliseconds, so only after
    // big batches and at most once a second unless a huge one went.
    static constexpr std::size_t kBigBatch = 1000;
    m_freedSinceTrim += freedRecords;
    static constexpr std::size_t kHugeBatch = 50000;
    if (m_freedSinceTrim < kBigBatch)
        return;
    if (m_freedSinceTrim < kHugeBatch && m_trimClock.isValid() && m_trimClock.elapsed() < 1000)
        return;
    m_freedSinceTrim = 0;
    m_trimClock.start();
    malloc_trim(0);
#else
    Q_UNUSED(freedRecords);
#endif
}

ServerPtr ServerListModel::mergeRulesNow(ServerPtr rulesOnly, const FilterCheck &filter, bool repaintOnly)
{
    flushUpdates();
    if (!rulesOnly)
        return nullptr;
    Node *node = find_server_node(rulesOnly->ip.bytes(), rulesOnly->port, 0);
    if (!node)
        return nullptr;
    Tserverdata &s = *node->data.server;
    s.rules = std::move(rulesOnly->rules);
    s.mergeRulesFrom(*rulesOnly);
    std::optional<ServerCategory> target;
    if (filter)
        target = filter(s) ? ServerCategory::Filtered : ServerCategory::Unfiltered;
    if (repaintOnly)
        emit dataChanged(indexForNode(node, 0), indexForNode(node, ServerListColumnCount - 1));
    else
        place_server_node(node, target);
    return std::make_unique<Tserverdata>(*node->data.server);
}

void ServerListModel::applyOne(ServerUpdate &u)
{
    using Kind = ServerUpdate::Kind;
    auto stageAdd = [this](ServerCategory category, ServerPtr record) {
        closeLayout();
        Node *cat = categoryNode(category);
        if (m_stageCategory != cat)
            flushStage();
        m_stageCategory = cat;
        auto node = std::make_unique<Node>();
        node->data.isserver = true;
        node->data.server = std::move(record);
        node->parent = cat;
        node->row = int(cat->children.size() + m_stage.size());
        indexNode(node.get());
        ++m_serverCount;
        ++m_count[std::size_t(cat->row)];
        m_stage.push_back(std::move(node));
    };
    if (u.kind == Kind::Add) {
        if (u.record)
            stageAdd(u.category, std::move(u.record));
        return;
    }
    flushStage();
    switch (u.kind) {
    case Kind::Single: {
        if (!u.record)
            return;
        Node *node = find_server_node(u.record->ip.bytes(), u.record->port, 0);
        if (node) {
            replaceRecord(node, std::move(u.record));
            return;
        }
        stageAdd(u.passesFilter ? ServerCategory::Filtered : ServerCategory::Unfiltered, std::move(u.record));
        return;
    }
    case Kind::List: {
        if (!u.record)
            return;
        const QByteArray ip = u.record->ip.bytes();
        const int port = u.record->port;
        Node *node = find_server_node(ip, port, u.fromMassQuery ? 2 : 0);
        if (!node && u.fromMassQuery)
            node = find_server_node(ip, port, 0);
        if (!node)
            return; // not ours (any more): the reply is dropped
        const auto target = u.passesFilter ? ServerCategory::Filtered : ServerCategory::Unfiltered;
        replaceRecord(node, std::move(u.record));
        place_server_node(node, target);
        return;
    }
    case Kind::Rules: {
        if (!u.record)
            return;
        Node *node = find_server_node(u.record->ip.bytes(), u.record->port, 0);
        if (!node)
            return;
        Tserverdata &s = *node->data.server;
        s.rules = std::move(u.record->rules);
        s.mergeRulesFrom(*u.record);
        std::optional<ServerCategory> target;
        if (u.refilter && m_filterCheck)
            target = m_filterCheck(s) ? ServerCategory::Filtered : ServerCategory::Unfiltered;
        if (u.repaintOnly)
            markDirty(node);
        else
            place_server_node(node, target);
        return;
    }
    case Kind::Players: {
        if (u.players.empty())
            return;
        const Tplayerdata &first = u.players.front();
        Node *node = find_server_node(first.serverip.bytes(), first.serverport, 0);
        if (!node)
            return;
        node->data.server->players = std::move(u.players);
        markDirty(node);
        return;
    }
    case Kind::Add:
        return;
    }
}

} // namespace vantix
