// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeQueryService.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "ui/DebugPanel.h"
#include "ui/TForm1.h"
#include "ui/Tdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace vantix;

namespace {

// dir and engine are declared before form, so they are built first and destroyed after it; the
// form is given a pointer to engine.
struct Window
{
    QTemporaryDir dir;
    FakeQueryService engine;
    std::unique_ptr<TForm1> form;

    explicit Window(QStringList args = {})
    {
        // Debug mode is process-wide and a closed window leaves it on.
        DebugLog::instance().setDebugMode(false);
        // No engine is created by the form itself: createEngine hands it the fake, ignoring both
        // int arguments.
        TForm1::Startup s;
        s.arguments = std::move(args);
        s.installDir = dir.path();
        // The lambda captures this, so the pointer it returns stays valid only while this Window
        // lives.
        s.createEngine = [this](int, int) { return &engine; };
        form = std::make_unique<TForm1>(std::move(s));
        // Runs the second startup stage; the tertiary command-line steps checked in the startup
        // test come from it.
        form->lastFormCreated();
    }
};

// Builds a record of a server that has replied; passworded is set when the player count is a
// multiple of 5, and the 'd' and 'l' type letters are what the history test finds as "dl".
ServerPtr answered(const QByteArray &ip, int port, int players, int ping, const char *name, const char *cc)
{
    auto s = std::make_unique<Tserverdata>();
    s->ip = ip;
    s->port = port;
    s->hostname = name;
    s->replytime = 0.5;
    s->ping = ping;
    s->actplayers = players;
    s->maxplayers = 16;
    s->resplayers = 0;
    s->gametype = "Q3";
    s->modtype = "baseq3";
    s->map = "q3dm17";
    s->servertype = 'd';
    s->ostype = 'l';
    s->country = cc;
    s->passworded = players % 5 == 0 ? 1 : 0;
    return s;
}

} // namespace

TEST(MainWindow, HasTheNamedWidgets)
{
    Window w;
    TForm1 &f = *w.form;
    // Widgets are found by object name, so renaming any of these breaks code that looks them up.
    for (const char *name :
         {"serverlist", "dockpanel_debug", "dockpanel_debug_rich", "dockpanel_debugcontrols", "debugmode",
          "debug_logtofile", "debug_showudpin", "debug_showudpout", "debug_smartquery", "toolbar_mainpanel",
          "toolbar_quicktools", "toolbar_quicktools_editbox", "dockpanel_players", "dockpanel_players_panel",
          "playericon_1", "playericon_32", "unfiltered", "filtered", "notqueried"})
        EXPECT_NE(f.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    // The interface timer defaults to 200 ms, and the attract timer runs unless told otherwise.
    EXPECT_EQ(f.timerInterface()->interval(), 200);
    EXPECT_TRUE(f.timerAttract()->isActive());
    EXPECT_EQ(f.statusText(0), QStringLiteral("CVS Revision 1.91 build 123"));
    EXPECT_EQ(f.property("trayHint").toString(), QStringLiteral("Vantix4 : Currently Idle"));
    EXPECT_NE(f.dialog(), nullptr);
    EXPECT_NE(f.statusWindow(), nullptr);
}

TEST(MainWindow, StartupLogAndCommandLine)
{
    // -timer_interface with 50 changes the interval, -notimers keeps the attract timer stopped,
    // and the URL argument makes the log report a URL protocol.
    Window w({QStringLiteral("-timer_interface"), QStringLiteral("50"), QStringLiteral("-notimers"),
              QStringLiteral("vantix://join-1.2.3.4:27960")});
    const QString log = w.form->debugPanel()->output()->toPlainText();
    for (const char *line :
         {"Vantix CVS Revision 1.91 build#123 initialising...", "Checking Primary Command line options",
          "Binding to specific (0) network adapter", "Startup Variables initiated OK",
          "Helper Classes initiated OK", "VUDP initiated OK", "Nodes initiated OK",
          "Primary Startup Procedures Complete.. Activating Interfaces",
          "Checking Tertiary Command line options", "Commandline processing : -notimers",
          " [!] URL PROTOCOL DETECTED"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    // The startup steps must be logged in order: helper classes before the UDP layer.
    EXPECT_LT(log.indexOf(QLatin1String("Helper Classes")), log.indexOf(QLatin1String("VUDP initiated")));
    EXPECT_EQ(w.form->timerInterface()->interval(), 50);
    EXPECT_FALSE(w.form->timerAttract()->isActive());

    // A non-numeric -udpbase makes the whole parse invalid, not just that option.
    EXPECT_FALSE(TForm1::parsePrimary({QStringLiteral("-udpbase"), QStringLiteral("abc")}).valid);
    const auto o = TForm1::parsePrimary({QStringLiteral("-udpbase"), QStringLiteral("27000"),
                                         QStringLiteral("-network_interface"), QStringLiteral("-1")});
    EXPECT_TRUE(o.valid);
    EXPECT_EQ(o.udpBase, 27000);
    // value_or(5) tells an explicit -1 apart from an option that was never given.
    EXPECT_EQ(o.networkInterface.value_or(5), -1);
}

TEST(MainWindow, InterfaceTimerFollowsTheQueue)
{
    Window w;
    TForm1 &f = *w.form;
    // Showing the last list at start stops operations for two ticks.
    f.servers()->setHoldoffTicks(0);
    // Five placeholder servers with distinct addresses in the not-queried category, so a full
    // refresh has five to query.
    for (int i = 0; i < 5; ++i)
        f.serverListModel()->add_server_node(ServerCategory::NotQueried,
                                             std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder(
                                                 "10.0.0." + QByteArray::number(i), 27960, "Q3")));
    // Each server is sent as a queued query, so the fake's queue reaches 5 and the progress bar's
    // maximum matches.
    f.servers()->refreshAll();
    EXPECT_EQ(w.engine.sent.size(), 5);
    EXPECT_TRUE(w.engine.sent.front().queued);
    EXPECT_EQ(f.progressBar()->maximum(), 5);
    // The tick reads the queue length of 5 and turns busy: status field 3, the tray hint and the
    // disabled refresh-all action all follow.
    f.interfaceTick();
    EXPECT_TRUE(f.isBusy());
    EXPECT_EQ(f.statusText(3), QStringLiteral("UDP queue:5 packets "));
    EXPECT_EQ(f.property("trayHint").toString(), QStringLiteral("Vantix4 : Processing ..."));
    EXPECT_FALSE(f.findChild<QAction *>(QStringLiteral("toolbar_button_refreshall"))->isEnabled());

    // Stop flushes the queue and blocks refreshes for two ticks.
    f.servers()->stop();
    // stop cleared the fake's queue through clearbufferout.
    EXPECT_EQ(w.engine.queue, 0);
    // Refused during the hold after a stop: no new sends.
    f.servers()->refreshAll();
    EXPECT_EQ(w.engine.sent.size(), 5);
    // The first tick after the stop finds an empty queue, goes idle and flushes the ping cache
    // once.
    f.interfaceTick();
    EXPECT_FALSE(f.isBusy());
    EXPECT_EQ(w.engine.pingFlushes, 1);
    EXPECT_EQ(f.property("trayHint").toString(), QStringLiteral("Vantix4 : Currently Idle"));
    // The second tick ends the hold, so this refresh sends all five again, giving 10.
    f.interfaceTick();
    f.servers()->refreshAll();
    EXPECT_EQ(w.engine.sent.size(), 10);

    // Two pairs of counters, taken and reset by the attract tick; 12345 is shown with a thousands
    // separator as "12,345" in field 4, and the second pair in field 5.
    w.engine.counters = {12, 12345, 7, 2048};
    f.attractTick();
    EXPECT_EQ(f.statusText(4), QStringLiteral("12 (12,345 bytes) per second "));
    EXPECT_EQ(f.statusText(5), QStringLiteral("7 (2,048 bytes) per second "));
}

TEST(MainWindow, QuickToolsAndAddIpPrompt)
{
    Window w;
    TForm1 &f = *w.form;
    // Surrounding spaces are trimmed and the port split off; the query goes out unqueued and the
    // server lands in the filtered category.
    f.quickToolsEdit()->setText(QStringLiteral("  10.0.0.5:27960 "));
    emit f.quickToolsEdit()->returnPressed();
    ASSERT_EQ(w.engine.sent.size(), 1);
    EXPECT_EQ(w.engine.sent[0].host, QByteArray("10.0.0.5"));
    EXPECT_EQ(w.engine.sent[0].port, 27960);
    EXPECT_FALSE(w.engine.sent[0].queued);
    EXPECT_NE(f.serverListModel()->find_server_node("10.0.0.5", 27960, 0), nullptr);
    EXPECT_EQ(f.serverListModel()->childCount(ServerCategory::Filtered), 1);

    f.quickToolsEdit()->setText(QStringLiteral("10.0.0.6"));
    emit f.quickToolsEdit()->returnPressed();
    // Without a port the query still goes out with port 0, but no server is added, so the count
    // stays 1.
    EXPECT_EQ(w.engine.sent.last().port, 0);
    EXPECT_EQ(f.serverListModel()->serverCount(), 1);

    Tdialog *d = f.dialog();
    d->selectPanel(QStringLiteral("panel_addip"));
    d->edit(QStringLiteral("panel_addip"))->setText(QStringLiteral("10.0.0.7:28000"));
    // OK on the add-address panel takes the same path as the quick-tools box and adds the server.
    d->pressOk();
    EXPECT_NE(f.serverListModel()->find_server_node("10.0.0.7", 28000, 0), nullptr);

    // The fake resolver only takes literal addresses, so this name fails and the form logs that it
    // could not send.
    f.quickToolsEdit()->setText(QStringLiteral("no.such.host.invalid:1"));
    emit f.quickToolsEdit()->returnPressed();
    EXPECT_TRUE(f.debugPanel()->output()->toPlainText().contains(
        QStringLiteral("add_singleserver could not send query to no.such.host.invalid:1")));
}

TEST(MainWindow, ScreenshotWithServers)
{
    Window w;
    TForm1 &f = *w.form;
    const char *ccs[] = {"DE", "GB", "US", "FR", "SE", "NL", "PL", "RU"};
    // 300 servers: each seventh (i % 7 == 0) is a not-queried placeholder, the rest are fed as
    // replies. Addresses repeat after 250 but ports differ, so every entry is distinct: i = 0 and
    // i = 250 share an address with ports 27960 and 28210.
    for (int i = 0; i < 300; ++i) {
        const QByteArray ip = "192.0.2." + QByteArray::number(i % 250);
        const QByteArray name = i % 3 ? QByteArray("^1Frag^7Zone #") + QByteArray::number(i)
                                      : QByteArray("Clan Arena ") + QByteArray::number(i);
        if (i % 7 == 0)
            f.serverListModel()->feed().addServer(
                ServerCategory::NotQueried,
                std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder(ip, 27960 + i, "Q3")));
        else
            f.serverListModel()->feed().singleUpdate(
                answered(ip, 27960 + i, i % 17, 20 + (i * 37) % 250, name.constData(), ccs[i % 8]),
                i % 4 != 0);
    }
    // Called before expanding and grabbing so the fed servers are in the model when the count of
    // 300 is checked.
    f.serverListModel()->flushUpdates();
    f.serverList()->expandAll();
    f.resize(1100, 700);
    f.show();
    QApplication::processEvents();
    debugLog(LevelAlert, QStringLiteral("An alert line"));
    debugLog(LevelMilestone, QStringLiteral("A milestone line"));
    QApplication::processEvents();
    const QImage shot = f.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The picture is written under the build folder given by the VANTIX_BINARY_DIR macro.
    const QString out = QStringLiteral(VANTIX_BINARY_DIR) + QStringLiteral("/vantix4-mainwindow.png");
    EXPECT_TRUE(shot.save(out));
    EXPECT_EQ(f.serverListModel()->serverCount(), 300);
}

TEST(MainWindow, HistoryOfJoinedServers)
{
    Window w;
    TServers *s = w.form->servers();
    auto rec = answered("10.1.1.1", 27960, 3, 40, "Joined", "DE");
    // Adding the same server twice succeeds both times but leaves a single line in the history
    // file.
    EXPECT_TRUE(s->add_previously_joined(*rec));
    EXPECT_TRUE(s->add_previously_joined(*rec));
    QFile f(s->historyPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_EQ(data.count('\n'), 1);
    // Fields in the history line are separated by the single byte 0xFF.
    const QByteArray sep(1, char(0xFF));
    EXPECT_TRUE(
        data.startsWith("1" + sep + "10.1.1.1" + sep + "27960" + sep + "Joined" + sep + "3" + sep + "16"));
    EXPECT_TRUE(data.contains(sep + "dl" + sep + "40" + sep + "DE" + sep));
    f.close();
    // Clearing the history deletes the file itself.
    s->clear_previously_joined(false);
    EXPECT_FALSE(QFile::exists(s->historyPath()));
}

TEST(MainWindow, WithoutATrayTheWindowStaysReachable)
{
    // The offscreen platform has no system tray, like many desktops.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    // Reset by hand as Window does, since this test builds its own form.
    DebugLog::instance().setDebugMode(false);
    QTemporaryDir dir;
    TForm1::Startup s;
    s.arguments = {QStringLiteral("-tray")};
    s.installDir = dir.path();
    // Close-to-tray and -tray are both asked for, although no tray exists.
    s.closeToTray = true;
    TForm1 f(std::move(s));
    // Here the window is shown before the second startup stage runs, unlike in Window.
    f.show();
    f.lastFormCreated();
    QApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.trayIcon(), nullptr);
    QString log = f.debugPanel()->output()->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("No system tray available - the window stays open")));
    // Close-to-tray closes for real instead of leaving an unreachable window.
    EXPECT_TRUE(f.close());
    log = f.debugPanel()->output()->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Starting Shutdown Procedures...")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("Shutdown Complete. Exiting.")));
    // A second run of the second stage does nothing.
    f.lastFormCreated();
    // The tertiary line is still logged only once, so the stage ran just at its first call.
    EXPECT_EQ(f.debugPanel()->output()->toPlainText().count(QStringLiteral("Checking Tertiary")), 1);
}
