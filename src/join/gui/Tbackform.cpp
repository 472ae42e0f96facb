// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/gui/Tbackform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

namespace vantix {

// The window is a top-level window of its own and is kept above others, even when given a parent.
Tbackform::Tbackform(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_picture(new QLabel(this)),
      m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("backform"));
    setWindowTitle(QStringLiteral("Vantix (in-game)"));
    m_picture->setObjectName(QStringLiteral("image_back"));
    m_picture->setPixmap(style()->standardIcon(QStyle::SP_ArrowBack).pixmap(32, 32));
    m_picture->setCursor(Qt::PointingHandCursor);
    m_label->setObjectName(QStringLiteral("label_back"));
    m_label->setWordWrap(true);
    m_label->setCursor(Qt::PointingHandCursor);
    // These filters make a click on either the picture or the text bring the user back.
    m_picture->installEventFilter(this);
    m_label->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_picture);
    layout->addWidget(m_label, 1);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Tbackform::tick);
}

QString Tbackform::elapsedText() const
{
    // There is no plural handling: 65 seconds after the show, the text reads "0 hours 1 minutes
    // and 5 seconds".
    return QStringLiteral("%1 hours %2 minutes and %3 seconds").arg(m_hours).arg(m_minutes).arg(m_seconds);
}

void Tbackform::tick()
{
    // Seconds carry into minutes at 60 and minutes into hours, and hours grow without bound. At
    // 0:59:59, one tick gives 1 hour 0 minutes 0 seconds.
    if (++m_seconds == 60) {
        m_seconds = 0;
        if (++m_minutes == 60) {
            m_minutes = 0;
            ++m_hours;
        }
    }
    m_label->setText(elapsedText());
}

void Tbackform::showEvent(QShowEvent *event)
{
    // Each show restarts the count from zero and resets the window to its fixed size before the
    // timer starts.
    m_hours = m_minutes = m_seconds = 0;
    m_label->setText(elapsedText());
    resize(202, 72);
    m_active = true;
    m_timer.start();
    QWidget::showEvent(event);
}

void Tbackform::closeEvent(QCloseEvent *event)
{
    m_active = false;
    m_timer.stop();
    QWidget::closeEvent(event);
}

bool Tbackform::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release triggers it, not a press. The event is consumed so the labels do nothing more
    // with it.
    if ((watched == m_picture || watched == m_label) && event->type() == QEvent::MouseButtonRelease) {
        comeBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Tbackform::comeBack()
{
    // The timer stops before hiding so no tick lands after the user has left.
    m_timer.stop();
    hide();
    emit backFromGame();
}

} // namespace vantix
