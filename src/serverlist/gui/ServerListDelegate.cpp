// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListDelegate.h"

#include "serverlist/gui/MarkupRender.h"
#include "serverlist/gui/ServerListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace vantix {
namespace {

// Packs the channels with red in the low byte, e.g. QColor(255, 128, 0) gives 0x0080FF.
Colour fromQColor(const QColor &c)
{
    return Colour(c.red()) | Colour(c.green()) << 8 | Colour(c.blue()) << 16;
}

// The selected-text rule holds only while the view itself has the focus.
bool selectedInFocus(const QStyleOptionViewItem &option)
{
    return (option.state & QStyle::State_Selected) && option.widget && option.widget->hasFocus();
}

} // namespace

ServerListDelegate::ServerListDelegate(ServerListModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

void ServerListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Unselected cells keep whatever the base style option set.
    if (!(option->state & QStyle::State_Selected))
        return;
    // A selected cell in an unfocused list keeps its own foreground colour as its highlighted
    // text.
    const QColor own = index.data(Qt::ForegroundRole).value<QColor>();
    QColor text = own;
    if (selectedInFocus(*option)) {
        const Tserverdata *s = m_model->server(index);
        // Servers that have not answered use the scheme's not-queried colour. Other servers, and
        // category rows where server() is null, get their own colour turned by selectedTextColour.
        if (s && !s->answered())
            text = toQColor(m_model->colourScheme().notQueried);
        else
            text = toQColor(selectedTextColour(fromQColor(own)));
    }
    option->palette.setColor(QPalette::HighlightedText, text);
}

QList<ServerListDelegate::PaintRun> ServerListDelegate::paintRuns(const QModelIndex &index,
                                                                  bool selectedFocused) const
{
    QList<PaintRun> out;
    // Empty for any column but Name, for category rows, and whenever serverNameRuns gives no runs.
    // Each of these is painted as plain text.
    const QList<MarkupRun> runs = m_model->nameRuns(index);
    if (runs.isEmpty())
        return out;
    const Colour own = fromQColor(index.data(Qt::ForegroundRole).value<QColor>());
    for (const MarkupRun &run : runs) {
        // A run with no colour of its own takes the cell's foreground colour before any selection
        // turn.
        const Colour c = run.colour.value_or(own);
        out.append({run.text, toQColor(selectedFocused ? selectedTextColour(c) : c)});
    }
    return out;
}

void ServerListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const QList<PaintRun> runs = paintRuns(index, selectedInFocus(option));
    if (runs.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Background, selection, focus frame and icon as any cell, then the
    // text in its runs where the style would have put it.
    QStyleOptionViewItem opt = option;
    // The incoming option is not yet filled from the index; this gives it the font, icon, palette
    // and text, with the highlighted-text colour set as above.
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Taken while the option still has its text, so the runs go where the style would place that
    // text.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // With the text cleared, drawControl paints the background, selection, focus frame and icon
    // but no text over the runs.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QFontMetrics fm(opt.font);
    // Keeps the runs clear of the cell's edges by the focus-frame margin plus one pixel on each
    // side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = textRect.adjusted(margin, 0, -margin, 0);
    painter->save();
    painter->setFont(opt.font);
    painter->setClipRect(area);
    // Centres one line vertically, e.g. top 100, area height 20, font height 14 and ascent 11 give
    // a baseline at 114.
    const int baseline = area.top() + (area.height() - fm.height()) / 2 + fm.ascent();
    int x = area.left();
    for (const PaintRun &run : runs) {
        QString piece = run.text;
        // Too long for the cell: cut with the ellipsis like plain cells.
        const int room = area.right() + 1 - x;
        const bool last = fm.horizontalAdvance(piece) > room;
        // The run that overflows is elided to fit and ends the loop, so later runs are not drawn.
        if (last)
            piece = fm.elidedText(piece, Qt::ElideRight, room);
        painter->setPen(run.colour);
        painter->drawText(x, baseline, piece);
        x += fm.horizontalAdvance(piece);
        if (last)
            break;
    }
    painter->restore();
}

} // namespace vantix
