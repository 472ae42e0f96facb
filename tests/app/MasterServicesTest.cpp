// SPDX-License-Identifier: GPL-3.0-or-later
// The master menu, the game list, the update check and the news panel in the
// running program, with the update service on loopback.
#include "app/MasterServicesFixture.h"

namespace vantix::test {
namespace {

// With no installed menu and no service, the shipped menu is there as soon
// as the second stage has run (nothing waits for the network), and stays
// when the download fails.
TEST_F(MasterServicesTest, FallbackMenuAppearsWhenTheServiceIsUnreachable)
{
    startProgram({}, false);
    // Loaded by the second stage itself, before any network event is handled.
    EXPECT_TRUE(wiring->masterMenu()->isLoaded());
    EXPECT_TRUE(wiring->masterMenu()->sourcePath().endsWith(QStringLiteral("/menu_fallback.txt")));
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(mastersMenu(), nullptr);
    EXPECT_FALSE(mastersMenu()->actions().isEmpty());
    EXPECT_TRUE(waitTransfer(QStringLiteral("GETMENU"), false));
    EXPECT_TRUE(logged(
        QStringLiteral("HTTP transfer of master definition file failed... Falling back to default file")));
    EXPECT_TRUE(wiring->masterMenu()->isLoaded());
    EXPECT_TRUE(wiring->masterMenu()->sourcePath().endsWith(QStringLiteral("/menu_fallback.txt")));
    QTest::qWait(50); // the queued menu rebuild
    EXPECT_FALSE(mastersMenu()->actions().isEmpty());
    EXPECT_FALSE(QFile::exists(installDir + QStringLiteral("/menu.txt")));
}

TEST_F(MasterServicesTest, FallbackMenuStaysWhenTheServiceAnswersWithAnError)
{
    LocalHttpServer http;
    http.route(QStringLiteral("/scripts/vantix4/get_menu.php"), "<html>down for maintenance</html>", 500);
    Settings::instance().setString(SettingKey::webscripts_base, http.base());
    startProgram();
    EXPECT_FALSE(mastersMenu()->actions().isEmpty());
    EXPECT_TRUE(waitTransfer(QStringLiteral("GETMENU"), false));
    ASSERT_EQ(http.requests().size(), 1);
    EXPECT_TRUE(http.requests().first().startsWith("/scripts/vantix4/get_menu.php?b=&v=191123&gamedefid="));
    EXPECT_FALSE(QFile::exists(installDir + QStringLiteral("/menu.txt")));
    EXPECT_TRUE(wiring->masterMenu()->sourcePath().endsWith(QStringLiteral("/menu_fallback.txt")));
}

// A downloaded menu is saved as "menu.txt" and replaces the stand-in.
TEST_F(MasterServicesTest, DownloadedMenuIsSavedAndShown)
{
    QByteArray menu = shipped("menu_fallback.txt");
    ASSERT_FALSE(menu.isEmpty());
    const qsizetype at = menu.indexOf("Caption = '");
    ASSERT_GT(at, 0);
    menu.insert(at + qsizetype(qstrlen("Caption = '")), "Downloaded ");
    LocalHttpServer http;
    http.route(QStringLiteral("/scripts/vantix4/get_menu.php"), menu);
    Settings::instance().setString(SettingKey::webscripts_base, http.base());
    startProgram();
    EXPECT_TRUE(waitTransfer(QStringLiteral("GETMENU"), true));
    EXPECT_EQ(readInstalled("menu.txt"), menu);
    EXPECT_TRUE(wiring->masterMenu()->sourcePath().endsWith(QStringLiteral("/menu.txt")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return mastersMenu()->title().startsWith(QStringLiteral("Downloaded ")); }, 2000))
        << mastersMenu()->title().toStdString();
}

// A corrupt menu asks; Ignore carries on with the shipped menu, Cancel closes.
TEST_F(MasterServicesTest, CorruptMenuIgnoreUsesTheShippedMenu)
{
    writeInstalled("menu.txt", "object menu_MasterServers: TTBXSubmenuItem\n  Caption = 'broken\n");
    QString asked;
    MasterServices::Prompts prompts;
    prompts.askCorruptMenu = [&](const QString &message) {
        asked = message;
        return CorruptGameListChoice::UseDefaultCopy;
    };
    startProgram(prompts);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Your Vantix Master Menu Store is corrupt / invalid.")));
    EXPECT_TRUE(wiring->masterMenu()->sourcePath().endsWith(QStringLiteral("/menu_fallback.txt")));
    EXPECT_FALSE(mastersMenu()->actions().isEmpty());
}

TEST_F(MasterServicesTest, CorruptMenuCancelClosesTheProgram)
{
    writeInstalled("menu.txt", "garbage");
    MasterServices::Prompts prompts;
    prompts.askCorruptMenu = [](const QString &) { return CorruptGameListChoice::Quit; };
    startProgram(prompts);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window->isVisible() && logged(QStringLiteral("Shutdown Complete. Exiting.")); }, 5000));
}

// A missing game list is fetched; without the service the shipped one is used.
TEST_F(MasterServicesTest, MissingGameListIsDownloadedAndSaved)
{
    const QByteArray games = shipped("gamelist.txt");
    QFile::remove(installDir + QStringLiteral("/gamelist.txt"));
    LocalHttpServer http;
    http.route(QStringLiteral("/scripts/vantix4/get_games.php"), games);
    http.route(QStringLiteral("/scripts/vantix4/get_menu.php"), "", 404);
    Settings::instance().setString(SettingKey::webscripts_base, http.base());
    startProgram();
    EXPECT_TRUE(QTest::qWaitFor([&] { return readInstalled("gamelist.txt") == games; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wiring->games().current()->games().empty(); }, 2000));
}

TEST_F(MasterServicesTest, MissingGameListFallsBackWithoutTheService)
{
    QFile::remove(installDir + QStringLiteral("/gamelist.txt"));
    startProgram();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return logged(QStringLiteral(
                "HTTP transfer of game definition file failed... Falling back to default file"));
        },
        10000));
    EXPECT_FALSE(wiring->games().current()->games().empty());
    EXPECT_FALSE(QFile::exists(installDir + QStringLiteral("/gamelist.txt")));
}

// A due check that finds a newer menu shows the alert; clicking it fetches
// the menu and records the check.
TEST_F(MasterServicesTest, UpdateAlertOffersAndAppliesANewerMenu)
{
    copyShipped("menu.txt");
    Settings::instance().setString(SettingKey::lastupdatecheck, QString());
    LocalHttpServer http;
    http.route(QStringLiteral("/scripts/vantix4/get_updates.php"),
               "MASTERLIST-ID_TAG=999999\r\nGAMEDEF-ID_TAG=0\r\nVANTIXBASE-VERSION=1\r\n");
    http.route(QStringLiteral("/scripts/vantix4/get_menu.php"), shipped("menu_fallback.txt"));
    Settings::instance().setString(SettingKey::webscripts_base, http.base());
    startProgram();
    EXPECT_TRUE(waitTransfer(QStringLiteral("GETUPDATES"), true));
    UpdateAlert *available = nullptr;
    for (UpdateAlert *a : window->findChildren<UpdateAlert *>())
        if (a->alertKind() == Tmaintenance::UpdatesAvailableAlert)
            available = a;
    ASSERT_NE(available, nullptr);
    EXPECT_TRUE(available->isVisible());
    EXPECT_EQ(available->header(), QStringLiteral("Vantix Updates Available"));
    EXPECT_EQ(available->message(), QStringLiteral("Click this text to update."));
    EXPECT_TRUE(Settings::instance().string(SettingKey::lastupdatecheck).isEmpty());

    transfers.clear();
    QTest::mouseClick(available, Qt::LeftButton);
    EXPECT_TRUE(waitTransfer(QStringLiteral("GETMENU"), true));
    EXPECT_EQ(Settings::instance().string(SettingKey::lastupdatecheck),
              QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(readInstalled("menu.txt"), shipped("menu_fallback.txt"));
}

// The news page shows in its panel once startup is over; its scripts are
// text and nothing it names is fetched.
TEST_F(MasterServicesTest, NewsShowsInItsPanel)
{
    copyShipped("menu.txt");
    Settings::instance().setBoolean(SettingKey::VX_SHOWNEWS, true);
    LocalHttpServer http;
    http.route(QStringLiteral("/scripts/vantix4/get_news.php"),
               "<html><body><h1>Server of the week</h1><img src='http://127.0.0.1:1/x.png'>"
               "<script>document.write('ran')</script><a href='https://example.org/'>more</a></body></html>");
    Settings::instance().setString(SettingKey::webscripts_base, http.base());
    Settings::instance().setString(SettingKey::VX_USER, QStringLiteral("a b&c"));
    startProgram();
    NewsPanel *news = wiring->masterServices()->newsPanel();
    ASSERT_NE(news, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return news->browser()->toPlainText().contains(QStringLiteral("Server of the week")); },
        10000));
    EXPECT_TRUE(wiring->masterServices()->newsDock()->isVisibleTo(window));
    EXPECT_TRUE(logged(QStringLiteral("Displaying News...")));
    EXPECT_FALSE(news->browser()->toPlainText().contains(QStringLiteral("ran")));
    ASSERT_EQ(http.requests().size(), 1); // the page only: no picture fetched
    EXPECT_TRUE(http.requests().first().endsWith("&u=a%20b%26c"));
}

} // namespace
} // namespace vantix::test
