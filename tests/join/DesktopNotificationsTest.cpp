// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications against a notification service of our own on a
// private D-Bus daemon (never the user's session bus).
#include "join/DesktopNotifications.h"

#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#if defined(VANTIX_HAVE_KEYCHAIN) && __has_include(<QtDBus/QDBusConnection>)
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

using namespace vantix;

namespace {

class FakeNotificationService : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QMutexLocker lock(&mutex);
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(QStringList{"body", "body-markup"})));
        } else if (message.member() == QLatin1String("Notify")) {
            notified.append(message.arguments());
            connection.send(message.createReply(QVariant::fromValue(uint(41 + notified.size()))));
        } else if (message.member() == QLatin1String("CloseNotification")) {
            closed.append(message.arguments().value(0).toUInt());
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }
    int notifyCount()
    {
        QMutexLocker lock(&mutex);
        return int(notified.size());
    }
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
        while (!out.contains('\n') && m_daemon.waitForReadyRead(5000))
            out += m_daemon.readAllStandardOutput();
        address = QString::fromUtf8(out).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000))
                m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
    QString address;

private:
    QProcess m_daemon;
};

} // namespace

TEST(DesktopNotifications, ShowReplaceAndCloseOnThePrivateBus)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    FakeNotificationService service;
    QDBusConnection serviceSide =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-notifications"));
    ASSERT_TRUE(serviceSide.isConnected());
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(
        serviceSide.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));

    DesktopNotifications notifications(bus.address);
    ASSERT_TRUE(notifications.available());
    bool ready = false;
    QObject::connect(&notifications, &DesktopNotifications::ready, [&] { ready = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, 5000));

    // Server text is escaped for a service that reads markup.
    notifications.show(QStringLiteral("Vantix 4 :// Joining Game"),
                       QStringLiteral("Attempting to connect to Q3/<b>x</b>&/127.0.0.1:27960"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.currentId() == 42; }, 5000));
    const QVariantList first = service.notify(0);
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(first.at(1).toUInt(), 0u); // replaces nothing
    EXPECT_EQ(first.at(3).toString(), QStringLiteral("Vantix 4 :// Joining Game"));
    EXPECT_EQ(first.at(4).toString(),
              QStringLiteral("Attempting to connect to Q3/&lt;b&gt;x&lt;/b&gt;&amp;/127.0.0.1:27960"));

    // The next balloon takes the place of the last.
    notifications.show(QStringLiteral("Vantix 4 :// Space Now Available"),
                       QStringLiteral("Do you still want"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.notifyCount() == 2; }, 5000));
    EXPECT_EQ(service.notify(1).at(1).toUInt(), 42u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.currentId() == 43; }, 5000));

    notifications.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.closedIds().size() == 1; }, 5000));
    EXPECT_EQ(service.closedIds().at(0), 43u);
    EXPECT_EQ(notifications.currentId(), 0u);
}

TEST(DesktopNotifications, NoBusMeansNothingShownAndNoError)
{
    DesktopNotifications notifications(QStringLiteral("unix:path=/nonexistent/vantix-test-bus"));
    EXPECT_FALSE(notifications.available());
    notifications.show(QStringLiteral("t"), QStringLiteral("x"));
    notifications.close();
    EXPECT_EQ(notifications.currentId(), 0u);
}

#endif
