// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private D-Bus daemon with a notification service of our own, for tests
// of desktop notifications that must never reach the user's session bus.
// Only for builds with QtDBus (it comes with the keychain library).

#include "support/ChildProcess.h"

#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

namespace vantix::test {

// Answers the notification calls on a private bus and records what arrived. handleMessage and the
// three readers lock the same mutex, so a test can read while messages are being handled.
class FakeNotificationService : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QMutexLocker lock(&mutex);
        // The capabilities are always body and body-markup, so clients see markup as supported.
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(QStringList{"body", "body-markup"})));
        } else if (message.member() == QLatin1String("Notify")) {
            notified.append(message.arguments());
            // Each Notify gets the id 41 plus the number of Notify calls so far, counting this
            // one: the first gets 42, the second 43.
            connection.send(message.createReply(QVariant::fromValue(uint(41 + notified.size()))));
        } else if (message.member() == QLatin1String("CloseNotification")) {
            // The id to close is the first argument. A missing or non-numeric one is recorded as
            // 0.
            closed.append(message.arguments().value(0).toUInt());
            connection.send(message.createReply());
        } else {
            // Any other member is left for the bus to handle, not answered here.
            return false;
        }
        return true;
    }
    int notifyCount()
    {
        QMutexLocker lock(&mutex);
        return int(notified.size());
    }
    // An index out of range gives an empty list rather than failing.
    QVariantList notify(int i)
    {
        QMutexLocker lock(&mutex);
        return notified.value(i);
    }
    QList<uint> closedIds()
    {
        QMutexLocker lock(&mutex);
        return closed;
    }

private:
    QMutex mutex;
    QList<QVariantList> notified;
    QList<uint> closed;
};

class PrivateBus
{
public:
    // Starts a dbus-daemon of its own and reads the address it prints. If the program is missing,
    // does not start, or prints no line within 5 seconds per wait, address stays empty.
    PrivateBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        QByteArray out;
        // Reads until a whole line has arrived, since the address can come in more than one chunk.
        while (!out.contains('\n') && m_daemon.waitForReadyRead(5000))
            out += m_daemon.readAllStandardOutput();
        address = QString::fromUtf8(out).trimmed();
    }
    ~PrivateBus()
    {
        // The named connection made by serve is dropped first, then the daemon is stopped.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        stopChild(m_daemon);
    }
    // Serves org.freedesktop.Notifications on this bus through the given object.
    bool serve(FakeNotificationService &service)
    {
        // A fixed connection name lets the destructor drop the connection by that same name. serve
        // is true only when the connection, the service name and the object all succeed, and it
        // stops at the first failure.
        QDBusConnection side = QDBusConnection::connectToBus(address, QStringLiteral("fake-notifications"));
        return side.isConnected() && side.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
               side.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service);
    }

    QString address;

private:
    QProcess m_daemon;
};

} // namespace vantix::test
