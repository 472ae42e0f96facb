// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/ColourMarkup.h"
#include "serverlist/ColourScheme.h"
#include "serverlist/ServerListDisplay.h"
#include "serverlist/ServerListFeed.h"
#include "serverlist/Tnodedata.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vantix {

class ServerListIcons;

// The server list: three fixed category rows, each holding server rows that
// own their records. Rows are found by address in O(1), sorted by the model
// itself with the list's own per-column rules, and fed from the parser pool
// through feed(), whose inbox is applied in batches on the GUI thread.
//
// Records are only ever replaced or freed on the GUI thread, between two
// calls into the model, so a pointer from server() stays valid until control
// returns to the event loop. Keep an address (ip, port), never the pointer.
class ServerListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    struct Node
    {
        Tnodedata data;
        Node *parent = nullptr; // the category, for server rows
        int row = 0;
        std::vector<std::unique_ptr<Node>> children; // category rows only
        // Batch bookkeeping, meaningful only while a batch is applied.
        quint64 moveSeq = 0;
        Node *moveOrigin = nullptr;
        bool moveToFront = false;
    };

    enum Roles { CategoryRole = Qt::UserRole + 1, IsServerRole };

    explicit ServerListModel(QObject *parent = nullptr);
    ~ServerListModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // Header clicks come through here: sorts with the list's rules.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Tree operations
    void create_categories();
    Node *add_server_node(ServerCategory category, ServerPtr record);
    // Re-files a node after a filter decision; no target = stays where it is.
    void place_server_node(Node *node, std::optional<ServerCategory> target);
    // hint 0, 1, 2: the category the walk starts in (see the list's rules).
    Node *find_server_node(const QByteArray &ip, int port, int hint = 0) const;
    void replaceRecord(Node *node, ServerPtr record);
    void deleteNodes(const std::vector<Node *> &nodes);
    void clearCategory(ServerCategory category);
    void clear_list();
    // Moves server rows (in the given order) next to an anchor row, or to
    // the front of a category when anchor is a category row.
    enum class DropPosition { Before, After };
    void moveServerNodes(const std::vector<Node *> &nodes, Node *anchor, DropPosition position);
    // The whole-list filter pass's moves: each node of toFiltered in turn
    // becomes the first child of the filtered category, then each of
    // toUnfiltered of the unfiltered one; repaint rows only redraw. One
    // layout change for all of it, so selection and current row follow.
    void refileServerNodes(const std::vector<Node *> &toFiltered, const std::vector<Node *> &toUnfiltered,
                           const std::vector<Node *> &repaint);

    // Lookups
    Node *nodeFromIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(const Node *node, int column = 0) const;
    QModelIndex categoryIndex(ServerCategory category) const;
    Node *categoryNode(ServerCategory category) const { return m_categories[std::size_t(category)].get(); }
    static ServerCategory categoryOf(const Node *node);
    const Tserverdata *server(const QModelIndex &index) const;
    int serverCount() const { return m_serverCount; }
    int childCount(ServerCategory category) const;
    // Every server row in display order (categories in order).
    std::vector<Node *> serverNodes() const;
    std::vector<Node *> serverNodes(ServerCategory category) const;

    // Presentation
    // Coloured runs of a Name cell (Quake colour codes, QuakeWorld's
    // coloured letters); empty for plain cells.
    QList<MarkupRun> nameRuns(const QModelIndex &index) const;
    void setOptions(const ServerListOptions &options);
    const ServerListOptions &options() const { return m_options; }
    void setColourScheme(const ColourScheme &scheme);
    const ColourScheme &colourScheme() const { return m_scheme; }
    // With a picture behind the rows the sort column is tinted half
    // transparent instead of filled.
    void setBackgroundPictureShown(bool shown);
    bool backgroundPictureShown() const { return m_pictureShown; }
    void setFilterName(const QString &name);
    const QString &filterName() const { return m_filterName; }
    void setCategoryExpanded(ServerCategory category, bool expanded);
    using GameIconLookup = std::function<QIcon(const Tserverdata &)>;
    void setGameIconLookup(GameIconLookup lookup) { m_gameIcon = std::move(lookup); }
    using BuddyLookup = std::function<bool(const Tserverdata &)>;
    void setBuddyLookup(BuddyLookup lookup) { m_buddyOnServer = std::move(lookup); }
    // The active filter as the GUI thread evaluates it (rules merges of a
    // master-list query re-file with it). Without one nothing is re-filed.
    using FilterCheck = std::function<bool(const Tserverdata &)>;
    void setFilterCheck(FilterCheck check) { m_filterCheck = std::move(check); }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Remembers the sort without re-sorting (start-up state).
    void setSortState(int column, Qt::SortOrder order);

    // Parser-side inbox and its batching. The interval bounds how often a
    // flood repaints the list.
    ServerListFeed &feed() { return m_feed; }
    void setBatchInterval(int ms) { m_batchTimer.setInterval(ms); }
    // Applies everything waiting in the inbox now.
    void flushUpdates();
    void applyUpdates(std::vector<ServerUpdate> updates);
    // A rules-only reply merged now (pending updates first): the listed
    // record takes its rules and slot figures; with a filter it is re-filed,
    // otherwise it stays (repaintOnly: not even re-sorted). Returns a copy
    // of the merged record, or null when the server is not listed.
    ServerPtr mergeRulesNow(ServerPtr rulesOnly, const FilterCheck &filter, bool repaintOnly);

signals:
    // Rows were added, removed or moved: the category buttons follow.
    void structureChanged();

private:
    // Batch helpers
    void flushStage();
    void openLayout();
    void closeLayout();
    void applyOne(ServerUpdate &update);
    void markDirty(Node *node);
    void emitDirty();
    void queueMove(Node *node, Node *target, bool toFront);
    void sortChildren(Node *category);
    void renumber(Node *category) const;
    void releaseFreedMemory(std::size_t freedRecords);
    void applyNextSlice();
    // Rows are indexed by a hash of their address; a lookup checks the
    // record itself, so two addresses sharing a hash are still told apart.
    // No text is copied per row.
    using Key = quint64;
    static Key keyOf(QByteArrayView ip, int port);
    Node *findServerNode(QByteArrayView ip, int port, int startCategory) const;
    void indexNode(Node *node);
    void unindexNode(Node *node);
    void removeServerRowsNow(Node *category, std::vector<Node *> nodes);

    std::array<std::unique_ptr<Node>, kCategoryCount> m_categories;
    std::array<bool, kCategoryCount> m_expanded{};
    QMultiHash<Key, Node *> m_index;
    int m_serverCount = 0;
    std::array<int, kCategoryCount> m_count{}; // rows each category holds, moves included

    ServerListOptions m_options;
    ColourScheme m_scheme;
    bool m_pictureShown = false;
    QString m_filterName;
    GameIconLookup m_gameIcon;
    BuddyLookup m_buddyOnServer;
    FilterCheck m_filterCheck;
    std::unique_ptr<ServerListIcons> m_icons;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    ServerListFeed m_feed;
    QTimer m_batchTimer;
    // Replies taken from the inbox but not applied yet (oldest first), and
    // whether the next slice of them is already asked for.
    std::vector<ServerUpdate> m_carry;
    bool m_sliceQueued = false;

    // State of one batch
    Node *m_stageCategory = nullptr;
    std::vector<std::unique_ptr<Node>> m_stage;
    bool m_inBatch = false;
    bool m_layoutOpen = false;
    bool m_layoutRenumberAll = false;
    QModelIndexList m_layoutPersistent;
    std::vector<std::pair<Node *, int>> m_layoutPersistentNodes;
    std::vector<Node *> m_moved;
    std::array<bool, kCategoryCount> m_needsSort{};
    std::vector<Node *> m_dirty;
    quint64 m_moveCounter = 0;
    std::size_t m_freedSinceTrim = 0;
    QElapsedTimer m_trimClock;
};

} // namespace vantix
