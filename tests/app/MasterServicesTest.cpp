// SPDX-License-Identifier: GPL-3.0-or-later
// The master menu, the update service and the news panel in the running
// program, with the service and the masters on loopback.
#include "app/MasterServices.h"
#include "app/ProgramWiring.h"
#include "masters/MasterMenu.h"
#include "masters/MenuCommandRunner.h"
#include "masters/MenuEntry.h"
#include "masters/Tmaintenance.h"
#include "masters/gui/CustomFilterPrompt.h"
#include "masters/gui/NewsPanel.h"
#include "masters/gui/UpdateAlert.h"
#include "masters_http/LocalHttpServer.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/InstallDir.h"
#include "services/Settings.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace vantix {
namespace {

// Four consecutive UDP ports free on every address, for "-udpbase".
int freeUdpBase()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::AnyIPv4, 0))
            continue;
        const int base = probe.localPort();
        probe.close();
        if (base < 1024 || base > 65500)
            continue;
        std::vector<std::unique_ptr<QUdpSocket>> held;
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            held.push_back(std::make_unique<QUdpSocket>());
            ok = held.back()->bind(QHostAddress::AnyIPv4, quint16(base + i));
        }
        if (ok)
            return base;
    }
    return 0;
}

// A loopback TCP port nobody listens on: a service that is not there.
quint16 closedTcpPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// A master on 127.0.0.1 that keeps every datagram it is sent.
class FakeMaster
{
public:
    FakeMaster() { m_socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_socket.localPort(); }
    // The first datagram, waiting for it up to timeoutMs; empty if none came.
    QByteArray first(int timeoutMs = 5000)
    {
        (void)QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, timeoutMs);
        return m_socket.hasPendingDatagrams() ? m_socket.receiveDatagram().data() : QByteArray();
    }

private:
    QUdpSocket m_socket;
};

// Answers the first visible top-level widget of type W for which act
// returns true, polling until it shows (bounded).
template <typename W> void answerWhenShown(std::function<bool(W *)> act, int timeoutMs = 5000)
{
    auto *timer = new QTimer(qApp);
    auto left = std::make_shared<int>(timeoutMs / 20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, left] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *typed = qobject_cast<W *>(w);
            if (typed && typed->isVisible() && act(typed)) {
                timer->deleteLater();
                return;
            }
        }
        if (--*left <= 0)
            timer->deleteLater();
    });
    timer->start(20);
}

class MasterServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        installDir = m_dir.path() + QStringLiteral("/install");
        ASSERT_TRUE(QDir().mkpath(installDir));
        Settings::installInstance(Settings::openDirectory(m_dir.path() + QStringLiteral("/settings"), true));
        Settings &s = Settings::instance();
        s.setString(SettingKey::installdir, installDir);
        // Nothing but what a test asks for: no news, the update check done today.
        s.setBoolean(SettingKey::VX_SHOWNEWS, false);
        s.setString(SettingKey::lastupdatecheck, QDate::currentDate().toString(Qt::ISODate));
        s.setString(SettingKey::webscripts_base, QStringLiteral("http://127.0.0.1:%1").arg(closedTcpPort()));
        for (const char *name : {"gamelist.txt", "gamelist_fallback.txt", "menu_fallback.txt"})
            copyShipped(name);
        m_connection = QObject::connect(&DebugLog::instance(), &DebugLog::line,
                                        [this](int, const QString &text) { lines.push_back(text); });
    }
    void TearDown() override
    {
        QObject::disconnect(m_connection);
        if (wiring)
            wiring->close();
        wiring.reset();
    }

    void copyShipped(const char *name, const char *as = nullptr)
    {
        QFile::remove(installDir + QLatin1Char('/') + QLatin1String(as ? as : name));
        ASSERT_TRUE(QFile::copy(InstallDir::shippedDataDir() + QLatin1Char('/') + QLatin1String(name),
                                installDir + QLatin1Char('/') + QLatin1String(as ? as : name)));
    }
    static QByteArray shipped(const char *name)
    {
        QFile f(InstallDir::shippedDataDir() + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeInstalled(const char *name, const QByteArray &bytes)
    {
        QFile f(installDir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readInstalled(const char *name) const
    {
        QFile f(installDir + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool logged(const QString &text) const
    {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    // Starts the program and runs its second stage.
    // flushMenu: let the window rebuild its menus (posted events only).
    void startProgram(MasterServices::Prompts prompts = {}, bool flushMenu = true)
    {
        const int base = freeUdpBase();
        ASSERT_NE(base, 0);
        ProgramWiring::Options options;
        options.arguments = {QStringLiteral("-udpbase"), QString::number(base),
                             QStringLiteral("-network_interface"), QStringLiteral("-1"),
                             QStringLiteral("-notimers")};
        options.masterPrompts = std::move(prompts);
        wiring = std::make_unique<ProgramWiring>(options);
        ASSERT_TRUE(wiring->start());
        QObject::connect(
            &wiring->masterServices()->maintenance(), &Tmaintenance::transferDone,
            [this](const QString &kind, bool success) { transfers.emplace_back(kind, success); });
        window = wiring->window();
        ASSERT_NE(window, nullptr);
        window->lastFormCreated();
        window->servers()->setHoldoffTicks(0);
        if (flushMenu)
            QCoreApplication::sendPostedEvents();
    }
    QMenu *mastersMenu() const
    {
        return window->menuBar()->findChild<QMenu *>(QLatin1String(MasterMenu::kRootName));
    }
    QAction *menuAction(const QString &name) const { return mastersMenu()->findChild<QAction *>(name); }
    // A transfer of the update service ended (or had ended) this way.
    bool waitTransfer(const QString &kind, bool success)
    {
        const std::pair<QString, bool> wanted(kind, success);
        return QTest::qWaitFor(
            [&] { return std::find(transfers.begin(), transfers.end(), wanted) != transfers.end(); }, 10000);
    }

    QString installDir;
    std::vector<QString> lines;
    std::vector<std::pair<QString, bool>> transfers;
    std::unique_ptr<ProgramWiring> wiring;
    TForm1 *window = nullptr;

private:
    QTemporaryDir m_dir;
    QMetaObject::Connection m_connection;
};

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
    test::LocalHttpServer http;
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
    test::LocalHttpServer http;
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
    test::LocalHttpServer http;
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
    test::LocalHttpServer http;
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
    test::LocalHttpServer http;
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

// The Steam/WON switch asks with the real box; Cancel sends nothing, OK
// switches the mode and sends.
TEST_F(MasterServicesTest, WonMasterInSteamModeAsksBeforeSending)
{
    copyShipped("menu.txt");
    Settings::instance().setBoolean(SettingKey::VX_STEAMMODE, true);
    startProgram();
    FakeMaster master;
    const QByteArray command = "wonmaster-127.0.0.1:" + QByteArray::number(master.port());

    QString text, caption;
    answerWhenShown<QMessageBox>([&](QMessageBox *box) {
        if (!box->text().startsWith(QStringLiteral("This master server")))
            return false;
        text = box->text();
        caption = box->windowTitle();
        box->button(QMessageBox::Cancel)->click();
        return true;
    });
    wiring->menuRunner()->runCommand(command);
    EXPECT_EQ(text, QStringLiteral("This master server is non-steam. Switch to non-steam mode?"));
    EXPECT_EQ(caption, QStringLiteral("Switch to non-steam mode"));
    EXPECT_TRUE(Settings::instance().boolean(SettingKey::VX_STEAMMODE));
    EXPECT_TRUE(master.first(300).isEmpty());

    answerWhenShown<QMessageBox>([](QMessageBox *box) {
        if (!box->text().startsWith(QStringLiteral("This master server")))
            return false;
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    wiring->menuRunner()->runCommand(command);
    EXPECT_FALSE(Settings::instance().boolean(SettingKey::VX_STEAMMODE));
    EXPECT_TRUE(logged(QStringLiteral("Steam mode DISABLED - WON masters operable. F10 to toggle.")));
    EXPECT_EQ(master.first(), QByteArray("1\0\0\0\0", 5));
}

// The custom-filter prompt shows the last filter and the command; what the
// user types goes to the master.
TEST_F(MasterServicesTest, SteamCustomFilterPromptSendsTheTypedFilter)
{
    copyShipped("menu.txt");
    Settings::instance().setString(SettingKey::VX_FILTERQUERY, QStringLiteral("\\gamedir\\cstrike:3"));
    startProgram();
    FakeMaster master;
    const QByteArray rest = "customfilter:3:127.0.0.1:" + QByteArray::number(master.port());

    QString shownFilter, shownHelp;
    answerWhenShown<CustomFilterPrompt>([&](CustomFilterPrompt *prompt) {
        shownFilter = prompt->edit()->text();
        shownHelp = prompt->helpLabel()->text();
        prompt->edit()->setText(QStringLiteral("\\gamedir\\tf"));
        prompt->accept();
        return true;
    });
    wiring->menuRunner()->runCommand("steammaster-" + rest);
    EXPECT_EQ(shownFilter, QStringLiteral("\\gamedir\\cstrike"));
    EXPECT_EQ(shownHelp, QString::fromLatin1(rest));
    EXPECT_EQ(master.first(), QByteArray("1\x03"
                                         "0.0.0.0:0\0\\gamedir\\tf\0\0",
                                         25));
    EXPECT_EQ(Settings::instance().string(SettingKey::VX_FILTERQUERY), QStringLiteral("\\gamedir\\tf:3"));
}

// Clicked master commands fill "Recent Masters", newest first and without
// repeats; the list is saved at close and read back at the next start.
TEST_F(MasterServicesTest, RecentMastersFollowClicksAndSurviveARestart)
{
    copyShipped("menu.txt");
    startProgram();
    MasterServices *m = wiring->masterServices();
    // Commands that stay on this machine: the service is a closed loopback port.
    QAction *updateMenu = menuAction(QStringLiteral("menu_UpdateMenu"));
    QAction *updateGames = menuAction(QStringLiteral("menu_UpdateGames"));
    ASSERT_NE(updateMenu, nullptr);
    ASSERT_NE(updateGames, nullptr);
    updateMenu->trigger();
    updateGames->trigger();
    updateMenu->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m->recentMenu()->actions().size() == 2; }, 2000));
    const QString firstCaption = QStringLiteral("menu_UpdateMenu -- ") + updateMenu->text();
    EXPECT_EQ(m->recentMenu()->actions().value(0)->text(), firstCaption);
    EXPECT_EQ(m->recentMenu()->actions().value(1)->text(),
              QStringLiteral("menu_UpdateGames -- ") + updateGames->text());

    wiring->close();
    wiring.reset();
    const QByteArray saved = readInstalled("mru_masters.txt");
    EXPECT_TRUE(saved.contains("menu_RecentServers")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("mru_1"));

    startProgram();
    QMenu *recent = wiring->masterServices()->recentMenu();
    EXPECT_TRUE(QTest::qWaitFor([&] { return recent->actions().size() == 2; }, 2000));
    EXPECT_EQ(recent->actions().value(0)->text(), firstCaption);
    EXPECT_FALSE(recent->menuAction()->isVisible()); // VX_SHOWRECENTMASTERS is off by default
}

// What a UDP master command must send, from the command table (the game
// code between asterisks already taken out); empty for other commands.
QByteArray expectedDatagram(QByteArray hint, const QByteArray &customFilter)
{
    static const QRegularExpression code(QStringLiteral("\\*[^*]*\\*"));
    hint = QString::fromLatin1(hint).remove(code).toLatin1();
    const auto afterHostPort = [](const QByteArray &rest) {
        // HOST ":" PORT "-" QUERY
        const qsizetype dash = rest.indexOf('-', rest.indexOf(':'));
        return rest.mid(dash + 1);
    };
    if (hint.startsWith("idmaster-")) {
        const QByteArray query = afterHostPort(hint.mid(9));
        return QByteArray("\xFF\xFF\xFF\xFFgetservers ") + query +
               (query.contains("SOF2FULL") ? QByteArray() : QByteArray(" empty full"));
    }
    if (hint.startsWith("etmaster-"))
        return afterHostPort(hint.mid(9));
    if (hint.startsWith("steammaster-")) {
        QList<QByteArray> f = hint.mid(12).split(':');
        QByteArray filter;
        bool filtered = false;
        if (f.first() == "steamfilter") {
            filter = f.at(1);
            f = f.mid(2);
            filtered = true;
        } else if (f.first() == "customfilter") {
            filter = customFilter;
            f = f.mid(1);
            filtered = true;
        }
        QByteArray d("1");
        d += char(f.first().toInt());
        d += QByteArray("0.0.0.0:0\0", 10);
        if (filtered)
            d += filter + QByteArray(1, '\0');
        d += QByteArray(1, '\0');
        return d;
    }
    return {};
}

// Every shipped UDP master entry, clicked in the program's menu, sends its
// request through the engine: the menu's masters are moved to loopback
// (one fake master per entry) in a copy of the shipped menu.
TEST_F(MasterServicesTest, ShippedUdpEntriesSendTheirRequestsThroughTheEngine)
{
    // HOST ":" PORT after the command's "-" or the region's ":".
    static const QRegularExpression hostPort(
        QStringLiteral("(?<=[-:])[A-Za-z][A-Za-z0-9-]*(\\.[A-Za-z0-9-]+)+:\\d+"));
    QList<QByteArray> menuLines = shipped("menu.txt").split('\n');
    std::vector<std::unique_ptr<FakeMaster>> masters;
    std::map<QString, FakeMaster *> byEntry;
    QString entry;
    for (QByteArray &line : menuLines) {
        const QByteArray t = line.trimmed();
        if (t.startsWith("object "))
            entry = QString::fromLatin1(t.mid(7, t.indexOf(':') - 7));
        if (!t.startsWith("Hint = '") ||
            !(t.contains("'idmaster-") || t.contains("'etmaster-") || t.contains("'steammaster-")))
            continue;
        masters.push_back(std::make_unique<FakeMaster>());
        const QString moved = QString::fromLatin1(line).replace(
            hostPort, QStringLiteral("127.0.0.1:%1").arg(masters.back()->port()));
        ASSERT_NE(moved, QString::fromLatin1(line));
        line = moved.toLatin1();
        byEntry[entry] = masters.back().get();
    }
    ASSERT_GE(byEntry.size(), 10U);
    writeInstalled("menu.txt", menuLines.join('\n'));

    const QByteArray typed = "\\gamedir\\hl2mp\\empty\\1";
    int confirmations = 0;
    MasterServices::Prompts prompts;
    prompts.askCustomFilter = [&](const QString &, const QString &) { return QString::fromLatin1(typed); };
    prompts.confirm = [&](const QString &, const QString &) { return ++confirmations, true; };
    startProgram(prompts);
    ASSERT_TRUE(wiring->masterMenu()->sourcePath().endsWith(QStringLiteral("/menu.txt")));

    std::vector<const MenuEntry *> commands;
    wiring->masterMenu()->root().collectCommands(commands);
    int checked = 0;
    for (const MenuEntry *e : commands) {
        const QString name = QString::fromLatin1(e->name);
        const auto it = byEntry.find(name);
        if (it == byEntry.end())
            continue;
        SCOPED_TRACE(name.toStdString() + " " + e->hint.toStdString());
        QAction *action = menuAction(name);
        ASSERT_NE(action, nullptr);
        window->servers()->setHoldoffTicks(0);
        const QByteArray expected = expectedDatagram(e->hint, typed);
        ASSERT_FALSE(expected.isEmpty());
        action->trigger();
        EXPECT_EQ(it->second->first(), expected);
        ++checked;
    }
    EXPECT_EQ(checked, int(byEntry.size()));
    EXPECT_EQ(confirmations, 0); // Steam mode is on: no switch asked
}

} // namespace
} // namespace vantix

namespace vantix {
namespace {

// A master given by name is looked up off the window's thread and still
// gets its request ("localhost" comes from the hosts file).
TEST_F(MasterServicesTest, MasterGivenByNameIsResolvedAndSentTo)
{
    copyShipped("menu.txt");
    startProgram();
    FakeMaster master;
    wiring->menuRunner()->runCommand("idmaster-localhost:" + QByteArray::number(master.port()) + "-68*Q3*");
    EXPECT_EQ(master.first(), QByteArray("\xFF\xFF\xFF\xFFgetservers 68 empty full"));
}

} // namespace
} // namespace vantix

namespace vantix {
namespace {

// The servers toolbar starts with its label and the two menus; F10 and F11
// flip the Steam mode and the GameSpy country filter with their lines.
TEST_F(MasterServicesTest, ToolbarHoldsTheMenusAndTheKeysToggleModes)
{
    copyShipped("menu.txt");
    Settings::instance().setBoolean(SettingKey::VX_STEAMMODE, true);
    Settings::instance().setString(SettingKey::VX_USERCOUNTRY, QStringLiteral("DE"));
    startProgram();
    auto *toolbar = window->findChild<QToolBar *>(QStringLiteral("toolbar_mainpanel"));
    ASSERT_NE(toolbar, nullptr);
    const QList<QAction *> actions = toolbar->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Servers : "));
    EXPECT_EQ(actions[1]->menu(), mastersMenu());
    EXPECT_EQ(actions[2]->menu(), wiring->masterServices()->recentMenu());

    auto *steam = window->findChild<QAction *>(QStringLiteral("action_togglesteammode"));
    auto *country = window->findChild<QAction *>(QStringLiteral("action_togglecountryfilter"));
    ASSERT_NE(steam, nullptr);
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(steam->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(country->shortcut(), QKeySequence(Qt::Key_F11));
    steam->trigger();
    EXPECT_FALSE(Settings::instance().boolean(SettingKey::VX_STEAMMODE));
    EXPECT_TRUE(logged(QStringLiteral("Steam mode DISABLED - WON masters operable. F10 to toggle.")));
    country->trigger();
    EXPECT_TRUE(Settings::instance().boolean(SettingKey::VX_USEGSCOUNTRYFILTER));
    EXPECT_TRUE(logged(QStringLiteral("Gamespy country filter is now active for - DE. F11 to toggle.")));
}

} // namespace
} // namespace vantix
