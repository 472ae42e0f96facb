// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/PlayerListPanel.h"

#include "serverlist/gui/MarkupRender.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vantix {
namespace {

using L = PlayerColumnLayout;

// Orders by the numbers behind the id, place and score cells and by the
// case-folded text of the others (ping as its three-digit text).
class PlayerItem : public QTreeWidgetItem
{
public:
    explicit PlayerItem(const Tplayerdata &p, int row) : m_player(p), m_row(row) {}
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // Every item in the panel is a PlayerItem, as showPlayers creates only these, which the
        // cast relies on.
        const auto &o = static_cast<const PlayerItem &>(other);
        switch (treeWidget()->sortColumn()) {
        case L::Id:
            // The ID column sorts by reply order, not by the row text.
            return m_row < o.m_row;
        case L::Place:
            return m_player.place < o.m_player.place;
        case L::Score:
            return m_player.score < o.m_player.score;
        default: {
            const int c = treeWidget()->sortColumn();
            // Columns not handled above compare their displayed text, ignoring case.
            return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
        }
        }
    }

private:
    Tplayerdata m_player;
    int m_row;
};

// Draws the name column from its colour markup.
class NameDelegate : public QStyledItemDelegate
{
public:
    NameDelegate(PlayerListPanel *list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The text is cleared so the style paints only the background, focus and selection.
        opt.text.clear();
        // Background and selection only: the text is drawn in its colours below.
        const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const bool buddy = index.data(PlayerListPanel::BuddyRole).toBool();
        painter->save();
        // Clipping keeps long names from spilling into neighbouring cells.
        painter->setClipRect(option.rect);
        const QFontMetrics fm(option.font);
        // Baseline that centres the text vertically: a 14-pixel row at top 0 with ascent 11 and
        // descent 3 gives y = (14 + 11 - 3) / 2 = 11.
        const int y = option.rect.top() + (option.rect.height() + fm.ascent() - fm.descent()) / 2;
        if (buddy) {
            // The buddy mark in front of the name.
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(200, 60, 60));
            painter->drawEllipse(QRect(option.rect.left() + 5, option.rect.center().y() - 4, 9, 9));
        }
        // With the 9-pixel mark at left + 5 the name starts at left + 19. The base colour is read
        // from the panel's look when painting, so a setLook takes effect on the next repaint.
        drawMarkup(*painter, option.rect.left() + (buddy ? 19 : 5), y,
                   index.data(PlayerListPanel::MarkupRole).toString(), m_list->look().scheme.normal);
        painter->restore();
    }

private:
    PlayerListPanel *m_list;
};

} // namespace

PlayerListPanel::PlayerListPanel(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("playerlist"));
    setAccessibleName(QStringLiteral("Players"));
    setAccessibleDescription(QStringLiteral("The players on the focused server"));
    setColumnCount(L::Count);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegateForColumn(L::Name, new NameDelegate(this));
    // Sorting is driven by header clicks through headerClicked, and no indicator shows until the
    // first click.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionClicked, this, &PlayerListPanel::headerClicked);
    setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Place"), QStringLiteral("Team"),
                     QStringLiteral("Ping"), QStringLiteral("Time"), QStringLiteral("Score"),
                     QStringLiteral("Name")});
}

void PlayerListPanel::clearPlayers()
{
    clear();
}

int PlayerListPanel::bottomRowNumber() const
{
    // Takes the row 24 pixels above the viewport bottom and returns its reply-order number, or 1
    // when no item is there, e.g. on an empty list.
    const QTreeWidgetItem *item = itemAt(QPoint(3, viewport()->height() - 24));
    return item ? item->data(0, RowRole).toInt() : 1;
}

void PlayerListPanel::scrollToRowNumber(int row)
{
    // Finds the item by reply-order number, not by position, so it works after sorting; with no
    // match nothing scrolls.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, RowRole).toInt() == row) {
            scrollToItem(topLevelItem(i));
            return;
        }
}

void PlayerListPanel::showPlayers(const QByteArray &game, const std::vector<Tplayerdata> &players)
{
    m_game = game;
    // The layout for this game and the enabled columns decides which columns show and their
    // captions.
    const L layout = L::forGame(game, m_look.enabled);
    for (int c = 0; c < L::Count; ++c) {
        setColumnHidden(c, !layout.visible[std::size_t(c)]);
        headerItem()->setText(c, layout.captions[std::size_t(c)]);
    }
    headerItem()->setTextAlignment(L::Time,
                                   layout.timeCentred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);

    // The row near the bottom is remembered before the clear so the same reply row is back in view
    // after the refill.
    const int keep = bottomRowNumber();
    clear();
    const ColourScheme &s = m_look.scheme;
    const QColor normal = toQColor(s.normal);
    const bool army = game == "ARMYGAME";
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(players.size()));
    int row = 0;
    for (const Tplayerdata &p : players) {
        ++row;
        auto *item = new PlayerItem(p, row);
        item->setSizeHint(0, QSize(0, 14));
        item->setData(0, RowRole, row);
        // Every column starts in the normal colour; the columns below then override it.
        for (int c = 0; c < L::Count; ++c)
            item->setForeground(c, normal);
        item->setText(L::Id, L::rowNumber(row));
        item->setForeground(L::Id, QColor(Qt::black));
        item->setText(L::Place, QString::number(p.place));
        const QByteArray team = p.team.bytes();
        item->setText(L::Team, L::teamText(team));
        item->setForeground(L::Team, L::isNumberedTeam(team) ? QColor(Qt::white) : QColor(Qt::blue));
        // A team with a background colour tints both the team cell and the ID cell.
        if (const auto bg = L::teamBackground(team)) {
            item->setBackground(L::Team, toQColor(*bg));
            item->setBackground(L::Id, toQColor(*bg));
        }
        item->setText(L::Ping, L::pingText(p.ping) + QStringLiteral("ms"));
        // Two thresholds choose the colour: with pingLow 100 and pingMedium 200, ping 99 is
        // pingOk, 150 is pingHigh and 200 is pingBad.
        item->setForeground(L::Ping, toQColor(p.ping < m_look.options.pingLow      ? s.pingOk
                                              : p.ping < m_look.options.pingMedium ? s.pingHigh
                                                                                   : s.pingBad));
        item->setText(L::Time, p.time.toString());
        item->setForeground(L::Time, army ? QColor(Qt::darkGreen) : QColor(Qt::gray));
        if (layout.timeCentred)
            item->setTextAlignment(L::Time, Qt::AlignCenter);
        item->setText(L::Score, QString::number(p.score));
        item->setForeground(L::Score, QColor(Qt::red));
        const QString markup = L::nameMarkup(p, game, m_look.options.q3name, m_look.pkname);
        item->setData(L::Name, MarkupRole, markup);
        // The plain text is kept next to the markup so text sorting compares names without colour
        // codes.
        item->setText(L::Name, markupPlainText(markup));
        // A buddymatch of -1 means no buddy, and any other value marks the row.
        const bool buddy = p.buddymatch != -1;
        item->setData(L::Name, BuddyRole, buddy);
        if (buddy)
            item->setBackground(L::Name, toQColor(0xE6CBB9));
        items.append(item);
    }
    addTopLevelItems(items);
    // Items are added in reply order, so the last chosen sort is applied again after each refill.
    if (m_sortColumn >= 0)
        sortItems(m_sortColumn, m_order);
    paintSortColumn();
    scrollToRowNumber(keep);
}

void PlayerListPanel::headerClicked(int column)
{
    // The first click ever sorts ascending; after that every click flips the order, also when a
    // different column is clicked: Ping then Score gives Score descending.
    if (m_sortColumn < 0)
        m_order = Qt::AscendingOrder;
    else
        m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    header()->setSortIndicatorShown(true);
    sortItems(column, m_order);
    paintSortColumn();
}

void PlayerListPanel::paintSortColumn()
{
    const QColor sortBg = toQColor(m_look.scheme.sortColumn);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        // Only these four columns get the sort tint, so the team-coloured ID and Team cells and
        // the buddy Name cell keep their backgrounds; a clicked column outside these four gets no
        // tint.
        for (int c : {int(L::Place), int(L::Ping), int(L::Time), int(L::Score)})
            item->setBackground(c, c == m_sortColumn ? QBrush(sortBg) : QBrush());
    }
}

} // namespace vantix
