// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#ifdef VANTIX_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    // Tests must never read or write the user's real settings or data.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toLocal8Bit());
    // Nor the user's session bus (desktop notifications, the keychain): tests
    // that need a bus start a private one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path() + "/runtime/no-bus").toLocal8Bit());
    // Nothing a test starts may reach the real update service: its default
    // base is a closed loopback port (tests that serve it set their own).
    qputenv("VANTIX4_WEBSCRIPTS_BASE", "http://127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
