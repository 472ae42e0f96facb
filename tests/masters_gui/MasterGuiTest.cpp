// SPDX-License-Identifier: GPL-3.0-or-later
// The widgets of the master menu, the news panel and the update alerts.
#include "../masters_http/LocalHttpServer.h"
#include "join/GameListHolder.h"
#include "masters/MasterMenu.h"
#include "masters/MenuCommandRunner.h"
#include "masters/Thttp.h"
#include "masters/Tmaintenance.h"
#include "masters/gui/CustomFilterPrompt.h"
#include "masters/gui/MasterMenuBuilder.h"
#include "masters/gui/NewsPanel.h"
#include "masters/gui/UpdateAlert.h"
#include "services/Settings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

// VANTIX_SOURCE_DATA_DIR is joined to "/" by literal concatenation at compile time, so the macro
// must expand to a quoted string literal.
QString shippedPath(const char *name)
{
    return QStringLiteral(VANTIX_SOURCE_DATA_DIR "/") + QLatin1String(name);
}

// One MenuCommandRunner over temporary settings, with a master.send hook that records each payload
// instead of sending it. The field order matters: dir must come before settings, whose initializer
// calls dir.path(), and runner is built in the constructor once settings and http exist.
struct Harness
{
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings = Settings::openDirectory(dir.path() + "/config", true);
    Thttp http;
    std::vector<QByteArray> sent;
    std::unique_ptr<MenuCommandRunner> runner;
    Harness()
    {
        MenuCommandRunner::Hooks h;
        // Only the third argument, the payload, is kept; the other two are ignored, so the tests
        // can compare sent bytes only.
        h.master.send = [this](const QByteArray &, int, const QByteArray &d) { sent.push_back(d); };
        h.master.addPlaceholders = [](std::vector<ServerPtr>) {};
        MenuCommandRunner::Config c;
        c.installDir = dir.path();
        runner = std::make_unique<MenuCommandRunner>(*settings, http, c, h);
    }
};

TEST(MasterMenuGui, ShippedMenuBecomesTheSubmenu)
{
    Harness h;
    MasterMenu menu;
    QMenu target;
    QMenu recent;
    // Both menus are connected before the import, so the import's change is what fills them.
    MasterMenuBuilder::connectMenu(&target, menu, *h.runner);
    MasterMenuBuilder::connectRecent(&recent, *h.runner);
    ASSERT_EQ(menu.import_menu(shippedPath("menu.txt")).status, MasterMenu::ImportStatus::Loaded);
    // The checks only run after queued events have been processed, so the submenu is expected to
    // be filled only then, not when import_menu returns.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.objectName(), "menu_MasterServers");
    EXPECT_EQ(target.title(), "&Get Servers ...");
    auto *quake = target.findChild<QMenu *>("menu_Quake3");
    ASSERT_TRUE(quake);
    QAction *ioq3 = nullptr;
    // The item is a QAction in the Quake3 submenu's action list, not a child QMenu, so it is found
    // by scanning actions() for its object name.
    for (QAction *a : quake->actions())
        if (a->objectName() == "menu_Q3_ioq3")
            ioq3 = a;
    ASSERT_TRUE(ioq3);
    EXPECT_EQ(ioq3->text(), "Quake III Arena (ioquake3 master)");
    // Triggering the item runs its command through the runner, which ends in the master.send hook,
    // so exactly one payload is recorded.
    ioq3->trigger();
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.sent[0], "\xff\xff\xff\xffgetservers 68 empty full");

    // The click shows up in the recent masters once the loop turns.
    QCoreApplication::processEvents();
    EXPECT_EQ(recent.objectName(), "menu_RecentServers");
    ASSERT_EQ(recent.actions().size(), 1);
    // The recent entry's text is the item's object name, " -- ", then its caption.
    EXPECT_EQ(recent.actions()[0]->text(), "menu_Q3_ioq3 -- Quake III Arena (ioquake3 master)");
    // Running the recent entry sends a second payload, but the list stays at one entry, so a
    // repeated master is not added twice.
    recent.actions()[0]->trigger();
    EXPECT_EQ(h.sent.size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_EQ(recent.actions().size(), 1);

    // A second import replaces the items, not adds to them.
    const int before = int(target.actions().size());
    menu.import_menu(shippedPath("menu_fallback.txt"));
    QCoreApplication::processEvents();
    EXPECT_EQ(int(target.actions().size()), before);
}

TEST(MasterMenuGui, CustomFilterPromptShowsCurrentFilterAndHelp)
{
    // The first argument fills the edit field and the second the help label, as the checks below
    // show.
    CustomFilterPrompt prompt("\\gamedir\\tf", "customfilter:255:127.0.0.1:27011");
    EXPECT_EQ(prompt.objectName(), "masterserver_customfilter");
    EXPECT_EQ(prompt.edit()->text(), "\\gamedir\\tf");
    EXPECT_EQ(prompt.helpLabel()->text(), "customfilter:255:127.0.0.1:27011");

    // Through the runner hook: typed text accepted.
    Harness h;
    MenuCommandRunner::Hooks hooks;
    // With a nullptr parent, the prompt the hook opens is a top-level widget, which is how the
    // timer below finds it.
    CustomFilterPrompt::installHooks(hooks, nullptr);
    // A zero-delay timer can only fire once an event loop runs, here the one inside
    // askCustomFilter, so it finds the open prompt, types into it and accepts.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<CustomFilterPrompt *>(w)) {
                p->edit()->setText("\\map\\2fort");
                p->accept();
            }
    });
    // The two arguments are not checked here; only the accepted text comes back.
    const auto typed = hooks.askCustomFilter("x", "y");
    ASSERT_TRUE(typed);
    EXPECT_EQ(*typed, "\\map\\2fort");
}

TEST(NewsPanelGui, ShowsThePageWithoutRunningOrFetchingAnything)
{
    LocalHttpServer server;
    server.route(
        "/news",
        "<html><head><script>document.write('ran')</script></head><body><h1>Hello</h1>"
        "<img src='http://127.0.0.1:1/track.png'><img src='file:///etc/hostname'>"
        "<a href='https://example.org/post'>post</a> <a href='file:///etc/passwd'>bad</a></body></html>");
    Thttp http;
    NewsPanel panel(http);
    panel.setOpenLinks(false);
    // The page contains a script, two images and two links, so the checks below show what is
    // rendered, run, fetched and passed on.
    QSignalSpy loaded(&panel, &NewsPanel::loaded);
    QSignalSpy links(&panel, &NewsPanel::linkActivated);
    panel.show_news(QUrl(server.url("/news")));
    // The loop polls for up to 100 × 50 ms, so about 5 s, and stops at the first loaded signal.
    for (int i = 0; i < 100 && loaded.isEmpty(); ++i)
        loaded.wait(50);
    ASSERT_EQ(loaded.count(), 1);
    // loaded's first argument is true when the page arrived, unlike the unreachable case below,
    // where it is false.
    EXPECT_TRUE(loaded.first().at(0).toBool());
    const QString text = panel.browser()->toPlainText();
    EXPECT_TRUE(text.contains("Hello"));
    EXPECT_FALSE(text.contains("ran"));
    // Only the page request reached the local server, so the image that points at the loopback
    // address was never requested.
    EXPECT_EQ(server.requests().size(), 1); // no image was fetched
    emit panel.browser()->anchorClicked(QUrl("https://example.org/post"));
    // Two clicks are emitted, but only the https one comes out as linkActivated; the file URL
    // produces no signal.
    emit panel.browser()->anchorClicked(QUrl("file:///etc/passwd"));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.first().at(0).toUrl(), QUrl("https://example.org/post"));
}

TEST(NewsPanelGui, UnreachableNewsSaysSo)
{
    // Binding to port 0 and closing again yields a loopback port that nothing listens on, the same
    // way closedPort() does.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    Thttp http;
    NewsPanel panel(http);
    QSignalSpy loaded(&panel, &NewsPanel::loaded);
    panel.show_news(QUrl(QStringLiteral("http://127.0.0.1:%1/news").arg(port)));
    for (int i = 0; i < 100 && loaded.isEmpty(); ++i)
        loaded.wait(50);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_FALSE(loaded.first().at(0).toBool());
    // When the transfer fails, the browser shows exactly the panel's kUnavailable text.
    EXPECT_EQ(panel.browser()->toPlainText(), NewsPanel::kUnavailable);
}

TEST(UpdateAlertGui, AlertsFollowTheServiceAndAClickApplies)
{
    LocalHttpServer server;
    // The service reports menu tag 50, game tag -1 and program version 1; the /m menu also carries
    // Tag 50, so loading it should make the menu version "50".
    server.route("/u", "MASTERLIST-ID_TAG=50\nGAMEDEF-ID_TAG=-1\nVANTIXBASE-VERSION=1\n");
    server.route("/m", "object menu_MasterServers: TTBXSubmenuItem\n  Tag = 50\nend\n");
    QTemporaryDir dir;
    auto settings = Settings::openDirectory(dir.path() + "/config", true);
    Thttp http;
    MasterMenu menu;
    GameListHolder games;
    Tmaintenance::Config c;
    c.installDir = dir.path();
    c.revision = "Revision 1.91";
    c.scripts.updates = server.url("/u");
    c.scripts.menu = server.url("/m");
    Tmaintenance service(http, *settings, menu, games, c);
    QWidget window;
    // install creates four alerts; the test relies on index 0 being the "Done." alert, index 1 the
    // completion alert and the last one the updates-available alert.
    const QList<UpdateAlert *> alerts = UpdateAlert::install(service, &window);
    ASSERT_EQ(alerts.size(), 4);
    QSignalSpy done(&service, &Tmaintenance::transferDone);
    service.request_update_check();
    for (int i = 0; i < 100 && done.isEmpty(); ++i)
        done.wait(50);
    UpdateAlert *available = alerts.last();
    EXPECT_TRUE(available->isVisible());
    EXPECT_EQ(available->header(), "Vantix Updates Available");
    EXPECT_EQ(available->message(), "Click this text to update.");
    EXPECT_FALSE(alerts[0]->isVisible());
    EXPECT_EQ(alerts[0]->header(), "Done.");

    // Emitting clicked with UpdatesAvailableAlert starts the download, which is the second
    // transferDone; the version then comes from the served Tag.
    emit available->clicked(Tmaintenance::UpdatesAvailableAlert);
    for (int i = 0; i < 100 && done.count() < 2; ++i)
        done.wait(50);
    EXPECT_EQ(menu.version(), "50");
    EXPECT_EQ(alerts[1]->header(), "Update Complete.");
    EXPECT_EQ(alerts[1]->message(), "Master Definitions loaded");
}

} // namespace
