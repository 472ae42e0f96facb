// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace vantix::appicons {
namespace {

// The pixmap starts fully transparent, so any part left unpainted shows the background through.
QPixmap blank(int w = 16, int h = 16)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

// The up arrow has its tip at the top and its stem below; the down arrow is its mirror. Active
// arrows are green when up and blue when down; inactive ones are grey.
QIcon arrow(bool up, bool active)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? (up ? QColor(30, 160, 40) : QColor(40, 90, 210)) : QColor(180, 180, 180));
    QPolygonF tri;
    if (up)
        tri << QPointF(8, 2) << QPointF(14, 9) << QPointF(2, 9);
    else
        tri << QPointF(8, 14) << QPointF(14, 7) << QPointF(2, 7);
    p.drawPolygon(tri);
    p.drawRect(up ? QRectF(6, 9, 4, 5) : QRectF(6, 2, 4, 5));
    return QIcon(pm);
}

} // namespace

// Frame -1, the default, draws the plain picture with no dot.
QIcon program(int frame)
{
    QPixmap pm = blank(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 40, 90), 2));
    p.setBrush(QColor(40, 90, 170));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath v;
    v.moveTo(9, 10);
    v.lineTo(16, 23);
    v.lineTo(23, 10);
    p.drawPath(v);
    // Each frame turns the dot a quarter circle: frame 0 puts it at (28,16), on the right, and
    // frame 1 at (16,28), at the bottom because y grows downward. Frames above 3 repeat these
    // positions.
    if (frame >= 0) {
        // A dot running round the rim while the engine works.
        const double a = frame * M_PI / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 40));
        p.drawEllipse(QPointF(16 + 12 * std::cos(a), 16 + 12 * std::sin(a)), 3.5, 3.5);
    }
    return QIcon(pm);
}

QIcon queueIdle()
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 140, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    // Two strokes form a tick mark.
    p.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
    p.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    return QIcon(pm);
}

QIcon queueBusy(int frame)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Three dots sit at x 3, 8 and 13; only the one with index frame % 3 is orange, so frame 4
    // lights the middle one.
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i == frame % 3 ? QColor(220, 120, 20) : QColor(200, 200, 200));
        p.drawEllipse(QPointF(3 + 5 * i, 8), 2.2, 2.2);
    }
    return QIcon(pm);
}

QIcon sending(bool active)
{
    return arrow(true, active);
}

QIcon receiving(bool active)
{
    return arrow(false, active);
}

// The outline of a 6 by 13 rectangle, drawn with a one-pixel pen, covers the whole 7 by 14 pixmap.
QPixmap playerSlot()
{
    QPixmap pm = blank(7, 14);
    QPainter p(&pm);
    p.setPen(QColor(150, 150, 150));
    p.setBrush(QColor(225, 225, 225));
    p.drawRect(0, 0, 6, 13);
    return pm;
}

} // namespace vantix::appicons
