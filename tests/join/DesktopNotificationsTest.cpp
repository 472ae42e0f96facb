// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications against a notification service of our own on a
// private D-Bus daemon (never the user's session bus).
#include "join/DesktopNotifications.h"

#include <QTest>
#include <gtest/gtest.h>

#if defined(VANTIX_HAVE_KEYCHAIN) && __has_include(<QtDBus/QDBusConnection>)
#include "support/NotificationBusKit.h"

using namespace vantix;

using test::FakeNotificationService;
using test::PrivateBus;

TEST(DesktopNotifications, ShowReplaceAndCloseOnThePrivateBus)
{
    FakeNotificationService service; // outlives the bus connection that serves it
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    ASSERT_TRUE(bus.serve(service));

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
