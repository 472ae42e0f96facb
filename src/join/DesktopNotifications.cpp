// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/DesktopNotifications.h"

// QtDBus comes with the keychain library (it is part of that library's link
// interface); a build without the keychain has no desktop notifications.
#if defined(VANTIX_HAVE_KEYCHAIN) && __has_include(<QtDBus/QDBusConnection>)
#define VANTIX_HAVE_DBUS 1
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#endif

#include <QStringList>
#include <QVariantMap>

namespace vantix {

#ifdef VANTIX_HAVE_DBUS
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace
#endif

DesktopNotifications::DesktopNotifications(const QString &busAddress, QObject *parent) : QObject(parent)
{
#ifdef VANTIX_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!busAddress.isEmpty()) {
        m_connectionName = QStringLiteral("vantix-notifications-%1").arg(quintptr(this), 0, 16);
        bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    }
    m_connected = bus.isConnected();
    if (!m_connected)
        return;
    // Server text goes into the body: escape it only where the service
    // would read it as markup.
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QStringList> reply = *w;
        if (!reply.isError())
            m_markup = reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
        emit ready();
    });
#else
    Q_UNUSED(busAddress)
#endif
}

DesktopNotifications::~DesktopNotifications()
{
#ifdef VANTIX_HAVE_DBUS
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
#endif
}

bool DesktopNotifications::available() const
{
    return m_connected;
}

void DesktopNotifications::show(const QString &title, const QString &text)
{
#ifdef VANTIX_HAVE_DBUS
    if (!m_connected)
        return;
    QDBusConnection bus =
        m_connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_connectionName);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Vantix 4") << m_id << QString() << title
         << (m_markup ? text.toHtmlEscaped() : text) << QStringList() << QVariantMap() << int(10000);
    m_closeWhenShown = false;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError())
            return;
        m_id = reply.value();
        emit shown(m_id);
        if (m_closeWhenShown)
            close();
    });
#else
    Q_UNUSED(title)
    Q_UNUSED(text)
#endif
}

void DesktopNotifications::close()
{
#ifdef VANTIX_HAVE_DBUS
    if (!m_connected)
        return;
    if (m_id == 0) {
        // Not answered yet: close it as soon as its id is known.
        m_closeWhenShown = true;
        return;
    }
    QDBusConnection bus =
        m_connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_connectionName);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << m_id;
    bus.asyncCall(call);
    m_id = 0;
#endif
}

} // namespace vantix

// Its meta-object here rather than in the library's shared moc file: a
// program that never shows a notification (the query tool) then links none
// of this, nor D-Bus.
#include "moc_DesktopNotifications.cpp"
