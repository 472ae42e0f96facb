// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QStyledItemDelegate>

namespace vantix {

class ServerListModel;

// Keeps each cell's own colour readable on a selected row while the list
// has the focus (the list's selected-text rule), and paints Name cells
// whose server names carry game colours as runs of colour.
class ServerListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ServerListDelegate(ServerListModel *model, QObject *parent);

    struct PaintRun
    {
        QString text;
        QColor colour;
        friend bool operator==(const PaintRun &, const PaintRun &) = default;
    };
    // What a Name cell paints: its runs with the colours they get on the
    // screen (plain pieces in the cell's own colour; on a selected row of
    // a focused list each colour turned as the selected-text rule says).
    // Empty for a cell painted as plain text.
    QList<PaintRun> paintRuns(const QModelIndex &index, bool selectedInFocus) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    ServerListModel *m_model;
};

} // namespace vantix
