// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListDelegate.h"

#include "serverlist/gui/ServerListModel.h"

#include <QAbstractItemView>

namespace vantix {

ServerListDelegate::ServerListDelegate(ServerListModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

void ServerListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected))
        return;
    const bool focused = option->widget && option->widget->hasFocus();
    const QColor own = index.data(Qt::ForegroundRole).value<QColor>();
    QColor text = own;
    if (focused) {
        const Tserverdata *s = m_model->server(index);
        if (s && !s->answered()) {
            const Colour c = m_model->colourScheme().notQueried;
            text = QColor(colourRed(c), colourGreen(c), colourBlue(c));
        } else {
            const Colour rgb = Colour(own.red()) | Colour(own.green()) << 8 | Colour(own.blue()) << 16;
            const Colour c = selectedTextColour(rgb);
            text = QColor(colourRed(c), colourGreen(c), colourBlue(c));
        }
    }
    option->palette.setColor(QPalette::HighlightedText, text);
}

} // namespace vantix
