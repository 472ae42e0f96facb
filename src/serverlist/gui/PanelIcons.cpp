// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/PanelIcons.h"

#include <QPainter>

namespace vantix::panelicons {

QIcon padlock()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.6));
    p.setBrush(Qt::NoBrush);
    // The shackle: Qt arc angles count in sixteenths of a degree, so 0 to 180*16 draws the upper
    // half of the ellipse.
    p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
    // The two shackle legs run down into the body drawn below.
    p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
    p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
    p.setPen(QColor(120, 90, 20));
    p.setBrush(QColor(230, 180, 40));
    // The gold body is drawn last so it covers the lower ends of the legs.
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
    return QIcon(pm);
}

QPixmap playerSlot(int state)
{
    QPixmap pm(7, 14);
    pm.fill(Qt::transparent);
    // State 3 gives a fully transparent pixmap of the same size, so rows keep their alignment.
    if (state == 3)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // 0 is green, 2 gold, and 1 or any other value light grey.
    const QColor fill = state == 0   ? QColor(40, 160, 60)
                        : state == 2 ? QColor(230, 180, 40)
                                     : QColor(225, 225, 225);
    // The light grey figure gets a fixed grey outline; the others get a darker shade of their
    // fill.
    const QColor line = state == 1 ? QColor(150, 150, 150) : fill.darker(150);
    p.setPen(line);
    p.setBrush(fill);
    // A small figure: head and body.
    p.drawEllipse(QRectF(1.5, 0.5, 4, 4));
    p.drawRoundedRect(QRectF(0.5, 5.5, 6, 8), 2, 2);
    return pm;
}

} // namespace vantix::panelicons
