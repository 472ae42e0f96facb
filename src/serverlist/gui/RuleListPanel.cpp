// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/RuleListPanel.h"

#include "serverlist/PlayerColumnLayout.h"
#include "serverlist/gui/MarkupRender.h"

#include <QHeaderView>

namespace vantix {
namespace {

class RuleItem : public QTreeWidgetItem
{
public:
    explicit RuleItem(int row) : m_row(row) {}
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int c = treeWidget()->sortColumn();
        if (c == 0)
            return m_row < static_cast<const RuleItem &>(other).m_row;
        return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
    }

private:
    int m_row;
};

} // namespace

RuleListPanel::RuleListPanel(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("rulelist"));
    setAccessibleName(QStringLiteral("Server rules"));
    setAccessibleDescription(QStringLiteral("The rules of the focused server; the menu key offers the "
                                            "highlighting choices"));
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("#"), QStringLiteral("Rule"), QStringLiteral("Value")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionClicked, this, &RuleListPanel::headerClicked);
}

void RuleListPanel::showRules(const std::vector<Truledata> &rules)
{
    // As in the player list, the row near the bottom is remembered so it stays in view after the
    // refill.
    const QTreeWidgetItem *bottom = itemAt(QPoint(3, viewport()->height() - 24));
    const int keep = bottom ? bottom->data(0, RowRole).toInt() : 1;
    clear();
    QList<QTreeWidgetItem *> items;
    int row = 0;
    for (const Truledata &r : rules) {
        ++row;
        auto *item = new RuleItem(row);
        item->setSizeHint(0, QSize(0, 14));
        item->setData(0, RowRole, row);
        // The highlight state is worked out once per rule from its key and stored on the item,
        // where paintRows reads it back.
        const bool hl = m_highlights.matches(r.key.bytes());
        item->setData(0, HighlightRole, hl);
        item->setText(0, PlayerColumnLayout::rowNumber(row));
        item->setText(1, r.key.toString());
        item->setText(2, r.value.toString());
        items.append(item);
    }
    addTopLevelItems(items);
    // Hiding happens only after the items are in the tree, since QTreeWidgetItem::setHidden has no
    // effect on an item outside a view.
    for (QTreeWidgetItem *item : std::as_const(items)) {
        const bool hl = item->data(0, HighlightRole).toBool();
        const bool blank = item->text(1).isEmpty() && item->text(2).isEmpty();
        // A row whose key and value are both empty is always hidden; with highlighted-only on,
        // rows that don't match are hidden too.
        item->setHidden(blank || (m_highlightedOnly && !hl));
    }
    if (m_sortColumn >= 0)
        sortItems(m_sortColumn, m_order);
    paintRows();
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, RowRole).toInt() == keep) {
            scrollToItem(topLevelItem(i));
            break;
        }
}

void RuleListPanel::headerClicked(int column)
{
    // The same rule as the player list: ascending on the first click, then each click flips the
    // order.
    m_order = m_sortColumn < 0 ? Qt::AscendingOrder
                               : (m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_sortColumn = column;
    header()->setSortIndicatorShown(true);
    sortItems(column, m_order);
    paintRows();
}

void RuleListPanel::paintRows()
{
    const QColor normal = toQColor(m_scheme.normal);
    const QColor hlText = toQColor(m_scheme.rulesHighlight);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        const bool hl = item->data(0, HighlightRole).toBool();
        for (int c = 0; c < 3; ++c) {
            // Highlighted rows use the highlight colour in every column; other rows have a grey
            // row number and normal rule and value text.
            item->setForeground(c, hl ? hlText : (c == 0 ? QColor(Qt::gray) : normal));
            QBrush bg;
            if (c == m_sortColumn)
                bg = QBrush(QColor(0xF7, 0xF7, 0xF7));
            // On a highlighted row the number cell gets its own background, replacing the sort
            // tint when column 0 is the sort column.
            if (c == 0 && hl)
                bg = QBrush(toQColor(0xE6CBB9));
            // Cells that are neither the sort column nor a highlighted number cell get an empty
            // brush, which clears any earlier tint after a sort change.
            item->setBackground(c, bg);
        }
    }
}

} // namespace vantix
