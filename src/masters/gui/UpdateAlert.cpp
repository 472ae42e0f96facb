// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/gui/UpdateAlert.h"

#include "masters/Tmaintenance.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace vantix {

// Qt::Tool with FramelessWindowHint makes a borderless floating window of its own rather than a
// child drawn inside parent; the alert starts hidden, and only setAlert shows it.
UpdateAlert::UpdateAlert(int alertKind, QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint), m_kind(alertKind)
{
    // The kind number goes into the object name, so kind 3 gives "updatealert3" and each of the
    // four alerts has its own name.
    setObjectName(QStringLiteral("updatealert%1").arg(alertKind));
    setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(this);
    m_header = new QLabel(this);
    // Plain text, so header and message texts from the service are never read as rich-text markup.
    m_header->setTextFormat(Qt::PlainText);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    layout->addWidget(m_header);
    layout->addWidget(m_message);
    // Only the updates-available alert shows a hand cursor and takes keyboard focus; it is the
    // alert whose clicked signal install connects to apply_updates.
    if (alertKind == Tmaintenance::UpdatesAvailableAlert) {
        m_message->setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleDescription(QStringLiteral("Enter applies the updates"));
    }
    hide();
}

QString UpdateAlert::header() const
{
    return m_header->text();
}

QString UpdateAlert::message() const
{
    return m_message->text();
}

void UpdateAlert::setAlert(bool shown, const QString &header, const QString &message)
{
    m_header->setText(header);
    QString text = message;
    // Each "\n\r" pair becomes one newline, so the label shows a single line break per pair.
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    m_message->setText(text);
    setAccessibleName(header);
    // The position is computed only on the hidden-to-shown step, so new texts on an alert that is
    // already visible never move it.
    if (shown && !isVisible())
        placeOnScreen();
    setVisible(shown);
}

void UpdateAlert::placeOnScreen()
{
    // Desktop alerts sit in the bottom right corner of the screen the
    // window is on, one above the other by kind, so none hides another.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // adjustSize comes first so that width() and height() fit the new texts before the corner
    // offset is taken from them.
    adjustSize();
    const QRect area = screen->availableGeometry();
    // The slot is the kind's distance from UpdateCheckAlert, never below 0. With height 60 and
    // margin 12, slot 0 puts the top 72 pixels above the area's bottom and slot 1 puts it 144
    // pixels above.
    const int slot = std::max(0, m_kind - Tmaintenance::UpdateCheckAlert);
    const int margin = 12;
    move(area.right() - width() - margin, area.bottom() - (height() + margin) * (slot + 1));
}

void UpdateAlert::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first; any release on the frame, not only on the message label, then
    // activates the alert.
    QFrame::mouseReleaseEvent(event);
    activate();
}

void UpdateAlert::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Returning here keeps these keys from reaching the base handler.
        activate();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void UpdateAlert::activate()
{
    // Every kind emits clicked, but only the updates-available alert hides itself afterwards.
    emit clicked(m_kind);
    if (m_kind == Tmaintenance::UpdatesAvailableAlert)
        hide();
}

QList<UpdateAlert *> UpdateAlert::install(Tmaintenance &service, QWidget *parent)
{
    QList<UpdateAlert *> alerts;
    for (int kind : {int(Tmaintenance::UpdateCheckAlert), int(Tmaintenance::MenuDownloadAlert),
                     int(Tmaintenance::GamesDownloadAlert), int(Tmaintenance::UpdatesAvailableAlert)})
        alerts << new UpdateAlert(kind, parent);
    // parent is the context object, so the connection ends when parent is destroyed; the lambda
    // holds its own copy of the pointer list and passes each signal to the alert whose kind
    // matches.
    QObject::connect(&service, &Tmaintenance::alert, parent,
                     [alerts](int kind, bool shown, const QString &header, const QString &message) {
                         for (UpdateAlert *a : alerts)
                             if (a->alertKind() == kind)
                                 a->setAlert(shown, header, message);
                     });
    QObject::connect(alerts.last(), &UpdateAlert::clicked, &service, [&service] { service.apply_updates(); });
    QObject::connect(&service, &Tmaintenance::openDownloadPage, parent,
                     [](const QUrl &url) { QDesktopServices::openUrl(url); });
    QObject::connect(&service, &Tmaintenance::errorBox, parent, [parent](const QString &text) {
        QString shown = text;
        shown.replace(QLatin1String("\n\r"), QLatin1String("\n"));
        // Not exec(): the box must not hold up the transfer that reported it.
        auto *box =
            new QMessageBox(QMessageBox::Critical, QStringLiteral("Update"), shown, QMessageBox::Ok, parent);
        // WA_DeleteOnClose frees the box once it is dismissed, and open() returns at once instead
        // of running a nested event loop.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    return alerts;
}

} // namespace vantix
