// SPDX-License-Identifier: GPL-3.0-or-later
// The update service against a local server: the check, the downloads, what
// is saved and loaded, and the fallbacks when the service is not there.
#include "HttpTestSupport.h"
#include "LocalHttpServer.h"
#include "join/GameListHolder.h"
#include "masters/MasterMenu.h"
#include "masters/Tmaintenance.h"
#include "services/Settings.h"
#include "services/TbrandingInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vantix;
using namespace vantix::test;

namespace {

// Reads a shipped data file; if it cannot be opened, the expectation fails with its name and an
// empty array is returned.
QByteArray shipped(const QString &name)
{
    QFile f(QStringLiteral(VANTIX_SOURCE_DATA_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// A missing file reads as empty, so a content check fails instead of throwing.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A valid menu with Tag 7 and CRLF line endings; after it loads, the tests expect the menu version
// "7", so the Tag becomes the version.
const QByteArray kNewMenu = "object menu_MasterServers: TTBXSubmenuItem\r\n"
                            "  Caption = '&Get Servers ...'\r\n"
                            "  Tag = 7\r\n"
                            "  object menu_A: TTBXItem\r\n"
                            "    Caption = 'Local master'\r\n"
                            "    Hint = 'idmaster-127.0.0.1:27950-68'\r\n"
                            "    Tag = 1\r\n"
                            "  end\r\n"
                            "end\r\n";

// One installation folder with the shipped fallbacks, the settings, the
// menu and game list holders and the service pointed at a local server.
struct Fixture
{
    // service is built last, in the constructor body, after settings and the copied fallbacks
    // exist, because it is given settings, menu, games and http.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    MasterMenu menu;
    GameListHolder games;
    Thttp http;
    std::unique_ptr<Tmaintenance> service;

    explicit Fixture(const QString &base)
    {
        settings = Settings::openDirectory(dir.path() + "/config", true);
        // Both shipped fallbacks are copied into the install folder, since the fallback paths are
        // looked up there.
        for (const char *name : {"menu_fallback.txt", "gamelist_fallback.txt"}) {
            QFile out(dir.path() + "/" + name);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(shipped(QString::fromLatin1(name)));
        }
        Thttp::Options o;
        // Short 300 ms timeouts keep the tests that use a closed port fast.
        o.connectTimeoutMs = 300;
        o.idleTimeoutMs = 300;
        http.setOptions(o);
        Tmaintenance::Config c;
        c.installDir = dir.path();
        c.revision = "Revision 1.91";
        // All four scripts share the given base, so one local server answers them all.
        // downloadPage is only emitted as a URL and never fetched.
        c.scripts.updates = base + "/scripts/vantix4/get_updates.php";
        c.scripts.menu = base + "/scripts/vantix4/get_menu.php";
        c.scripts.games = base + "/scripts/vantix4/get_games.php";
        c.scripts.news = base + "/scripts/vantix4/get_news.php";
        c.scripts.downloadPage = "http://127.0.0.1/download";
        c.scripts.periodDays = 7;
        // A space and an ampersand test the encoding: the news URL must carry "a%20b%26c".
        c.userName = "a b&c";
        service = std::make_unique<Tmaintenance>(http, *settings, menu, games, c);
    }
    QString path(const QString &name) const { return dir.path() + "/" + name; }
    // Waits for one transfer of the service to end.
    bool waitDone(QSignalSpy &spy, int count = 1)
    {
        // Polls for up to 200 × 50 ms, so about 10 s. The spy count is cumulative, so waiting for
        // a second transfer means passing count 2.
        for (int i = 0; i < 200 && spy.count() < count; ++i)
            spy.wait(50);
        return spy.count() >= count;
    }
};

// The reply mixes a welcome line, spaces around values and both \n and \r\n endings, so parsing
// must trim; for example, updateReply(7, -1, 191123) yields the tags " 7", "-1" and "191123 ".
QByteArray updateReply(int menu, int games, int program)
{
    return "Welcome\nMASTERLIST-ID_TAG= " + QByteArray::number(menu) +
           "\nGAMEDEF-ID_TAG=" + QByteArray::number(games) +
           "\r\nVANTIXBASE-VERSION=" + QByteArray::number(program) + " \n";
}

TEST(UpdateService, QueriesCarryVersionsAndEncodedUser)
{
    LocalHttpServer server;
    server.route("/scripts/vantix4/get_updates.php", updateReply(1, 1, 1));
    Fixture f(server.base());
    // The fallback menu supplies masterlistid=1 in the query.
    f.menu.import_menu(f.path("menu_fallback.txt"), false);
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    f.service->request_update_check();
    ASSERT_TRUE(f.waitDone(done));
    ASSERT_EQ(server.requests().size(), 1);
    // gamedefid stays empty because this fixture never loads a game list.
    EXPECT_EQ(server.requests().first(),
              "/scripts/vantix4/get_updates.php?b=&v=191123&gamedefid=&masterlistid=1");
    // The news URL carries the encoded user name in u instead of the masterlistid and gamedefid
    // parameters.
    EXPECT_EQ(f.service->newsUrl().toString(QUrl::FullyEncoded),
              server.base() + "/scripts/vantix4/get_news.php?b=&v=191123&u=a%20b%26c");
}

TEST(UpdateService, NewerMenuIsDownloadedOnlyWhenTheUserClicks)
{
    LocalHttpServer server;
    server.route("/scripts/vantix4/get_updates.php", updateReply(7, -1, 191123));
    server.route("/scripts/vantix4/get_menu.php", kNewMenu);
    Fixture f(server.base());
    f.menu.import_menu(f.path("menu_fallback.txt"), false);
    QSignalSpy alerts(f.service.get(), &Tmaintenance::alert);
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    QSignalSpy changed(&f.menu, &MasterMenu::menuChanged);

    // Only the check runs: the remote menu 7 beats the local 1, game tag -1 offers nothing and the
    // equal program version offers nothing. No file is saved and no check date is stored until the
    // user applies.
    f.service->request_update_check();
    ASSERT_TRUE(f.waitDone(done));
    EXPECT_TRUE(f.service->offer().menu);
    EXPECT_FALSE(f.service->offer().games);
    EXPECT_FALSE(f.service->offer().program);
    const auto last = alerts.last();
    EXPECT_EQ(last.at(0).toInt(), Tmaintenance::UpdatesAvailableAlert);
    EXPECT_EQ(last.at(2).toString(), "Vantix Updates Available");
    EXPECT_EQ(last.at(3).toString(), "Click this text to update.");
    EXPECT_FALSE(QFile::exists(f.path("menu.txt")));
    EXPECT_FALSE(f.settings->exists(SettingKey::lastupdatecheck));

    const QDate today(2026, 12, 13);
    // The day passed here is what gets stored, in ISO form, as the last check once the download
    // succeeds.
    f.service->apply_updates(today);
    ASSERT_TRUE(f.waitDone(done, 2));
    EXPECT_EQ(readFile(f.path("menu.txt")), kNewMenu);
    // The downloaded file becomes the menu's source, its Tag 7 becomes the version, and
    // menuChanged fires once.
    EXPECT_EQ(f.menu.version(), "7");
    EXPECT_EQ(f.menu.sourcePath(), f.path("menu.txt"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.settings->string(SettingKey::lastupdatecheck), "2026-12-13");
    EXPECT_EQ(alerts.last().at(2).toString(), "Update Complete.");
    EXPECT_EQ(alerts.last().at(3).toString(), "Master Definitions loaded");
}

TEST(UpdateService, NewerProgramOffersOnlyItsDownloadPage)
{
    LocalHttpServer server;
    // Remote program 200123 is above the local 191123, and with that only the program is offered.
    server.route("/scripts/vantix4/get_updates.php", updateReply(99, 99, 200123));
    Fixture f(server.base());
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    QSignalSpy page(f.service.get(), &Tmaintenance::openDownloadPage);
    f.service->request_update_check();
    ASSERT_TRUE(f.waitDone(done));
    EXPECT_TRUE(f.service->offer().program);
    EXPECT_FALSE(f.service->offer().menu);
    EXPECT_FALSE(f.service->offer().games);
    // Applying a program offer only emits openDownloadPage with the configured URL; runningCount 0
    // shows no transfer was started.
    f.service->apply_updates();
    ASSERT_EQ(page.count(), 1);
    EXPECT_EQ(page.first().at(0).toUrl(), QUrl("http://127.0.0.1/download"));
    EXPECT_EQ(f.http.runningCount(), 0);
}

TEST(UpdateService, NothingNewRemembersTheCheck)
{
    LocalHttpServer server;
    // Menu 1 equals the fallback's version, game tag -1 and the program is equal, so nothing is
    // offered, and today's date is still stored as the last check.
    server.route("/scripts/vantix4/get_updates.php", updateReply(1, -1, 191123));
    Fixture f(server.base());
    f.menu.import_menu(f.path("menu_fallback.txt"), false);
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    LogCapture log;
    f.service->request_update_check();
    ASSERT_TRUE(f.waitDone(done));
    EXPECT_FALSE(f.service->offer().any());
    EXPECT_EQ(f.settings->string(SettingKey::lastupdatecheck), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_TRUE(log.contains("2|Auto-update did not find any updated files for download"));
}

TEST(UpdateService, IncompleteReplyChangesNothing)
{
    LocalHttpServer server;
    // "x" is not a number, so the reply is incomplete; it offers nothing and stores no date, even
    // though the menu and program tags are higher.
    server.route("/scripts/vantix4/get_updates.php",
                 "MASTERLIST-ID_TAG=9\nGAMEDEF-ID_TAG=x\nVANTIXBASE-VERSION=999999\n");
    Fixture f(server.base());
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    QSignalSpy alerts(f.service.get(), &Tmaintenance::alert);
    f.service->request_update_check();
    ASSERT_TRUE(f.waitDone(done));
    EXPECT_FALSE(f.service->offer().any());
    EXPECT_FALSE(f.settings->exists(SettingKey::lastupdatecheck));
    for (const auto &a : alerts)
        EXPECT_NE(a.at(0).toInt(), Tmaintenance::UpdatesAvailableAlert);
}

TEST(UpdateService, CheckRunsOnlyWhenThePeriodIsOver)
{
    Fixture f(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    const QDate today(2026, 12, 13);
    // Worked example: last check 3 days ago with a 7-day period leaves 7 − 3 = 4 days, logged at
    // level 0. The call returns false and starts no transfer.
    f.settings->setString(SettingKey::lastupdatecheck, today.addDays(-3).toString(Qt::ISODate));
    LogCapture log;
    EXPECT_FALSE(f.service->check_for_updates_if_due(today));
    EXPECT_TRUE(log.contains("0|There are 4 days left before the next update check."));
    EXPECT_FALSE(f.service->busy());

    // At exactly 7 days the check is due and returns true. The port is closed, and this automatic
    // check reports failure without an error box.
    f.settings->setString(SettingKey::lastupdatecheck, today.addDays(-7).toString(Qt::ISODate));
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    QSignalSpy boxes(f.service.get(), &Tmaintenance::errorBox);
    EXPECT_TRUE(f.service->check_for_updates_if_due(today));
    ASSERT_TRUE(f.waitDone(done));
    // An automatic check that cannot reach the service only logs.
    EXPECT_EQ(boxes.count(), 0);

    // A stored value that does not parse as a date counts as due.
    f.settings->setString(SettingKey::lastupdatecheck, "not a date");
    EXPECT_TRUE(f.service->check_for_updates_if_due(today));
    ASSERT_TRUE(f.waitDone(done, 2));
}

TEST(UpdateService, GameDefinitionsAreSavedAndReplaceTheList)
{
    LocalHttpServer server;
    const QByteArray list = shipped("gamelist.txt");
    server.route("/scripts/vantix4/get_games.php", list);
    Fixture f(server.base());
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    QSignalSpy replaced(f.service.get(), &Tmaintenance::gameListReplaced);
    // The download is saved byte for byte as gamelist.txt, and the holder's list is replaced once
    // with as many entries as parsing the same bytes gives.
    f.service->request_games_download();
    ASSERT_TRUE(f.waitDone(done));
    EXPECT_EQ(readFile(f.path("gamelist.txt")), list);
    EXPECT_EQ(replaced.count(), 1);
    ASSERT_TRUE(f.games.current());
    EXPECT_EQ(f.games.current()->count(), Tgamelist::parse(list).count());
}

TEST(UpdateService, UnusableDownloadsNeverReplaceGoodFiles)
{
    LocalHttpServer server;
    // An HTML page is not accepted as a menu, and a game list with only a comment is not accepted
    // either.
    server.route("/scripts/vantix4/get_menu.php", "<html><body>Proxy says hello</body></html>");
    server.route("/scripts/vantix4/get_games.php", "// nothing but a comment\n");
    Fixture f(server.base());
    {
        QFile good(f.path("menu.txt"));
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        good.write(kNewMenu);
    }
    // A good menu.txt with Tag 7 is written and loaded first, so the checks can show it survives.
    f.menu.import_menu(f.path("menu.txt"));
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    f.service->request_menu_download();
    f.service->request_games_download();
    ASSERT_TRUE(f.waitDone(done, 2));
    EXPECT_EQ(readFile(f.path("menu.txt")), kNewMenu);
    EXPECT_EQ(f.menu.version(), "7");
    // The rejected game list is never written; the empty holder gets the shipped fallback instead.
    EXPECT_FALSE(QFile::exists(f.path("gamelist.txt")));
    // Nothing was loaded before, so the shipped definitions stand in.
    ASSERT_TRUE(f.games.current());
    EXPECT_GT(f.games.current()->count(), 0);
}

TEST(UpdateService, UnreachableServiceFallsBackWithoutBlocking)
{
    Fixture f(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    // Connected so that an import that finds no file starts a menu download on the service.
    QObject::connect(&f.menu, &MasterMenu::downloadRequested, f.service.get(),
                     &Tmaintenance::request_menu_download);
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    QSignalSpy boxes(f.service.get(), &Tmaintenance::errorBox);
    QSignalSpy changed(&f.menu, &MasterMenu::menuChanged);
    LogCapture log;

    // Start-up with no "menu.txt": the import asks for a download and returns
    // before anything came back.
    const auto result = f.menu.import_menu(f.path("menu.txt"));
    // The import returns Missing at once while the download runs, and the menu stays unchanged
    // until the transfer ends.
    EXPECT_EQ(result.status, MasterMenu::ImportStatus::Missing);
    EXPECT_TRUE(f.service->busy());
    EXPECT_EQ(changed.count(), 0);

    ASSERT_TRUE(f.waitDone(done));
    // transferDone's second argument is false for a failed transfer.
    EXPECT_EQ(done.first().at(1).toBool(), false);
    // After the failure, the fallback is loaded, which changes the menu once. This download
    // reports its failure in one error box, unlike the automatic check above.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(f.menu.sourcePath(), f.path("menu_fallback.txt"));
    EXPECT_EQ(f.menu.root().name, "menu_MasterServers");
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(
        log.contains("1|HTTP transfer of master definition file failed... Falling back to default file"));

    // Games likewise.
    QSignalSpy replaced(f.service.get(), &Tmaintenance::gameListReplaced);
    // A failed game download also loads the shipped fallback and replaces the list once.
    f.service->request_games_download();
    ASSERT_TRUE(f.waitDone(done, 2));
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_GT(f.games.current()->count(), 0);
    EXPECT_TRUE(
        log.contains("1|HTTP transfer of game definition file failed... Falling back to default file"));
}

TEST(UpdateService, MissingFallbackDoesNotLoop)
{
    Fixture f(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    // With the fallback gone, the failed download has nothing to load.
    QFile::remove(f.path("menu_fallback.txt"));
    QObject::connect(&f.menu, &MasterMenu::downloadRequested, f.service.get(),
                     &Tmaintenance::request_menu_download);
    QSignalSpy done(f.service.get(), &Tmaintenance::transferDone);
    f.menu.import_menu(f.path("menu.txt"));
    ASSERT_TRUE(f.waitDone(done));
    // The extra 200 ms wait checks that no second download starts after the failed import.
    done.wait(200);
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(f.service->busy());
    EXPECT_FALSE(f.menu.isLoaded());
}

TEST(UpdateReplyTags, CompareAsNumbers)
{
    const UpdateReply r =
        UpdateReply::parse({"MASTERLIST-ID_TAG=12", "GAMEDEF-ID_TAG= 5 ", "VANTIXBASE-VERSION=191123"});
    ASSERT_TRUE(r.complete());
    // The local arguments are game tag, menu tag, then program version. Here "5" vs remote 5
    // offers no games, "9" vs 12 offers the menu, and the equal program offers nothing.
    auto o = r.compare("5", "9", "191123");
    EXPECT_TRUE(o.menu);
    EXPECT_FALSE(o.games);
    EXPECT_FALSE(o.program);
    // Game tag "4" is below 5, so games are offered; menu tag "12" equals 12, so the menu is not.
    o = r.compare("4", "12", "191123");
    EXPECT_TRUE(o.games);
    EXPECT_FALSE(o.menu);
    // Empty local tags offer neither the menu nor games, while program 190123 below 191123 is
    // offered.
    o = r.compare("", "", "190123");
    EXPECT_TRUE(o.program);
    EXPECT_FALSE(o.menu || o.games);
    // The digits of the revision are kept, so "1.91" gives "191".
    EXPECT_EQ(UpdateScripts::versionNumber("Revision 1.91"), "191");
    // The scheme and host are replaced by the new base and the path is kept; a file: base leaves
    // the address unchanged.
    EXPECT_EQ(
        UpdateScripts::rebase("http://www.vantix4.net/scripts/vantix4/get_menu.php", "http://127.0.0.1:8080"),
        "http://127.0.0.1:8080/scripts/vantix4/get_menu.php");
    EXPECT_EQ(UpdateScripts::rebase("http://www.vantix4.net/x", "file:///tmp"), "http://www.vantix4.net/x");
}

} // namespace

namespace {

TEST(UpdateScriptsSetting, BaseAddressMovesEveryScript)
{
    QTemporaryDir dir;
    auto settings = Settings::openDirectory(dir.path(), true);
    const TbrandingInfo branding = vBrandingDefinitions(QString());
    // The test programs move the service to a closed loopback port through
    // the environment; without it the branding's addresses are used.
    const QByteArray environmentBase = qgetenv(UpdateScripts::kBaseEnvironment);
    // The environment's value is saved and cleared so the branding defaults can be checked; it is
    // put back before the last check.
    qunsetenv(UpdateScripts::kBaseEnvironment);
    UpdateScripts s = UpdateScripts::fromSettings(*settings, branding);
    // Without the environment value or a setting, the branding's script address is used and the
    // period is 7 days.
    EXPECT_EQ(s.menu, branding.menu_script);
    EXPECT_EQ(s.periodDays, 7);
    // The environment base rebases the branding's scripts onto it.
    qputenv(UpdateScripts::kBaseEnvironment, "http://127.0.0.1:9");
    s = UpdateScripts::fromSettings(*settings, branding);
    EXPECT_EQ(s.menu, "http://127.0.0.1:9/scripts/vantix4/get_menu.php");
    // The user's own base wins over the environment's.
    settings->setString(SettingKey::webscripts_base, "http://127.0.0.1:8080");
    // With the setting present, all scripts move to the user's base, even though the environment
    // value is still set.
    s = UpdateScripts::fromSettings(*settings, branding);
    EXPECT_EQ(s.menu, "http://127.0.0.1:8080/scripts/vantix4/get_menu.php");
    EXPECT_EQ(s.updates, "http://127.0.0.1:8080/scripts/vantix4/get_updates.php");
    EXPECT_EQ(s.games, "http://127.0.0.1:8080/scripts/vantix4/get_games.php");
    // s was computed before the environment value is restored, so the last check still sees the
    // user's base.
    qputenv(UpdateScripts::kBaseEnvironment, environmentBase);
    EXPECT_EQ(s.news, "http://127.0.0.1:8080/scripts/vantix4/get_news.php");
}

} // namespace
