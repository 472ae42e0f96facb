// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace vantix {
namespace {

// 16×16 transparent canvas shared by the drawn icons, so only what is painted shows.
QPixmap canvas()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

// Shackle as the upper half of an arc (angles in sixteenths of a degree, so 180 * 16 is a half
// turn) with two short legs, then a rounded body with a keyhole dot.
QIcon drawPadlock()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.6));
    p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
    p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
    p.setPen(QColor(120, 90, 10));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 60, 0));
    p.drawEllipse(QPointF(8, 11), 1.2, 1.2);
    return QIcon(pm);
}

// A head circle over rounded shoulders, both in the same green.
QIcon drawBuddy()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(20, 90, 20));
    p.setBrush(QColor(70, 180, 70));
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
    return QIcon(pm);
}

// A framed box with a bold 10-pixel "P" centred in it.
QIcon drawProxy()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setPen(QColor(30, 30, 120));
    p.setBrush(QColor(210, 215, 250));
    p.drawRect(QRect(1, 2, 13, 12));
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(1, 2, 14, 12), Qt::AlignCenter, QStringLiteral("P"));
    return QIcon(pm);
}

} // namespace

ServerListIcons::ServerListIcons()
{
    // Uses QApplication::style(), so the icons can only be built once the application object
    // exists.
    QStyle *style = QApplication::style();
    m_open = style->standardIcon(QStyle::SP_DirOpenIcon);
    m_closed = style->standardIcon(QStyle::SP_DirClosedIcon);
    m_padlock = drawPadlock();
    m_buddy = drawBuddy();
    m_proxy = drawProxy();
}

QString ServerListIcons::flagDirectory()
{
    // A fixed system folder; flag() adds "/<code>.png" to it.
    return QStringLiteral("/usr/share/flags/countries/16x11");
}

QIcon ServerListIcons::flag(const QByteArray &countryCode)
{
    // Codes are two letters; anything else (or "--") must not become a path.
    if (countryCode.size() != 2 || !std::isalpha(static_cast<unsigned char>(countryCode[0])) ||
        !std::isalpha(static_cast<unsigned char>(countryCode[1])))
        return {};
    // Lower-cased, so "DE" and "de" share one cache entry and the same file name.
    const QByteArray code = countryCode.toLower();
    auto it = m_flags.constFind(code);
    if (it != m_flags.constEnd())
        return *it;
    const QString path =
        flagDirectory() + QLatin1Char('/') + QString::fromLatin1(code) + QStringLiteral(".png");
    QIcon icon;
    if (QFileInfo::exists(path))
        icon = QIcon(QPixmap(path));
    // Misses are cached too, as null icons, so a code with no file is looked up on disk only once.
    m_flags.insert(code, icon);
    return icon;
}

} // namespace vantix
