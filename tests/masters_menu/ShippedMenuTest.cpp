// SPDX-License-Identifier: GPL-3.0-or-later
// Every entry of the shipped menus, clicked: the request it makes, checked
// through fake senders (no datagram leaves the process, the GameSpy entries
// talk to a fake master on 127.0.0.1).
#include "masters/MasterMenu.h"
#include "masters/MenuCommandRunner.h"
#include "masters/Thttp.h"
#include "services/Settings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace vantix;

namespace {

QByteArray shipped(const char *name)
{
    QFile f(QStringLiteral(VANTIX_SOURCE_DATA_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// One recorded send: target host and port plus payload. It is reused for queries, where datagram
// holds the queued: or direct: prefix followed by the protocols.
struct Sent
{
    QByteArray host;
    int port = 0;
    QByteArray datagram;
};

// A GameSpy master on 127.0.0.1 that records what the client sends and
// answers with one server.
class FakeTcpMaster : public QObject
{
public:
    QByteArray received;
    FakeTcpMaster()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = server.nextPendingConnection();
            // Parenting the socket to the master deletes it together with the master at the end of
            // each loop iteration.
            s->setParent(this);
            s->write("\\basic\\\\secure\\TXKOAT");
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                received += s->readAll();
                if (received.contains("\\list\\")) {
                    s->write("\\ip\\127.0.0.1:7777\\ip\\127.0.0.2:7778\\final\\");
                    s->disconnectFromHost();
                }
            });
        });
    }
    QTcpServer server;
};

struct Harness
{
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    Thttp http;
    std::vector<Sent> sent;
    std::vector<QByteArray> hints;
    int clears = 0;
    std::vector<Sent> queries;
    std::vector<ListFileEntry> servers;
    std::optional<QString> typedFilter;
    QString promptCurrent, promptHelp;
    bool confirmAnswer = false;
    int confirms = 0;
    std::unique_ptr<MenuCommandRunner> runner;

    // Port 1 is the default for tests that never reach the TCP master; only the TCP test passes
    // the fake master's port.
    explicit Harness(quint16 gamespyPort = 1)
    {
        settings = Settings::openDirectory(dir.path() + "/config", true);
        MenuCommandRunner::Hooks h;
        h.master.send = [this](const QByteArray &host, int port, const QByteArray &d) {
            sent.push_back({host, port, d});
        };
        h.master.addPlaceholders = [](std::vector<ServerPtr>) {};
        h.clearList = [this] { ++clears; };
        h.sendQuery = [this](const QByteArray &host, int port, bool queued, const QByteArray &protocols) {
            // The queued flag and the protocols are folded into one string, so a single comparison
            // checks both.
            queries.push_back({host, port, (queued ? "queued:" : "direct:") + protocols});
        };
        h.setMasterHint = [this](const QByteArray &hint) { hints.push_back(hint); };
        h.addServers = [this](std::vector<ListFileEntry> &&list, bool) {
            for (auto &e : list)
                servers.push_back(std::move(e));
        };
        h.confirm = [this](const QString &, const QString &) {
            ++confirms;
            return confirmAnswer;
        };
        // Records the current filter and help text shown and returns typedFilter; its default
        // empty optional acts as a cancelled prompt.
        h.askCustomFilter = [this](const QString &current, const QString &help) {
            promptCurrent = current;
            promptHelp = help;
            return typedFilter;
        };
        MenuCommandRunner::Config c;
        c.installDir = dir.path();
        c.gamespyMasterHost = "127.0.0.1";
        c.gamespyMasterPort = gamespyPort;
        runner = std::make_unique<MenuCommandRunner>(*settings, http, c, h);
    }
};

// Depth-first pre-order search by object name; null if no entry has that name.
const MenuEntry *findEntry(const MenuEntry &e, const QByteArray &name)
{
    if (e.name == name)
        return &e;
    for (const MenuEntry &c : e.children)
        if (const MenuEntry *f = findEntry(c, name))
            return f;
    return nullptr;
}

QByteArray oob(const QByteArray &text)
{
    // Four 0xff bytes put in front of the request text.
    return QByteArray(4, '\xff') + text;
}

QByteArray steam(const QByteArray &filter)
{
    QByteArray d("1\xff"
                 "0.0.0.0:0",
                 11);
    d.append('\0');
    // isNull rather than isEmpty, so QByteArray() selects the form without a filter.
    if (filter.isNull())
        return d.append('\0');
    return d.append(filter).append('\0').append('\0');
}

struct UdpCase
{
    const char *entry;
    const char *host;
    int port;
    QByteArray datagram;
    const char *hint;
    const char *filterQuery; // VX_FILTERQUERY afterwards, or null when untouched
};

const std::vector<UdpCase> &udpCases()
{
    // Only entries that send one UDP datagram; the QW entries send "c" and a newline without the
    // 0xff prefix. The LAN, update, custom-filter and two TCP entries are covered by their own
    // tests.
    static const std::vector<UdpCase> cases = {
        {"menu_Q3_ioq3", "master.ioquake3.org", 27950, oob("getservers 68 empty full"), "Q3", nullptr},
        {"menu_OA_ioq3", "master.ioquake3.org", 27950, oob("getservers 71 empty full"), "Q3", nullptr},
        {"menu_OA_dpmaster", "dpmaster.deathmask.net", 27950, oob("getservers 71 empty full"), "Q3", nullptr},
        {"menu_Xonotic", "dpmaster.deathmask.net", 27950, oob("getservers Xonotic 3 empty full"), "Q3",
         nullptr},
        {"menu_Nexuiz", "dpmaster.deathmask.net", 27950, oob("getservers Nexuiz 3 empty full"), "Q3",
         nullptr},
        {"menu_DPQuake", "dpmaster.deathmask.net", 27950, oob("getservers DarkPlaces-Quake 3 empty full"),
         "Q3", nullptr},
        {"menu_Warsow_dpmaster", "dpmaster.deathmask.net", 27950, oob("getservers Warsow 22 empty full"),
         "WARSOW", nullptr},
        {"menu_QW_quakeservers", "master.quakeservers.net", 27000, "c\n", "QW", nullptr},
        {"menu_QW_fodquake", "qwmaster.fodquake.net", 27000, "c\n", "QW", nullptr},
        {"menu_Steam_all", "hl2master.steampowered.com", 27011, steam(QByteArray()), "SQ", ":255"},
        {"menu_Steam_tf2", "hl2master.steampowered.com", 27011, steam("\\gamedir\\tf"), "SQ",
         "\\gamedir\\tf:255"},
        {"menu_Steam_css", "hl2master.steampowered.com", 27011, steam("\\gamedir\\cstrike"), "SQ",
         "\\gamedir\\cstrike:255"},
        {"menu_Steam_hl2dm", "hl2master.steampowered.com", 27011, steam("\\gamedir\\hl2mp"), "SQ",
         "\\gamedir\\hl2mp:255"},
    };
    return cases;
}

class ShippedMenu : public ::testing::TestWithParam<const char *>
{
};

TEST_P(ShippedMenu, EveryUdpEntrySendsItsRequest)
{
    const auto root = MasterMenu::parse(shipped(GetParam()));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "menu_MasterServers");
    EXPECT_EQ(root->caption, "&Get Servers ...");
    for (const UdpCase &c : udpCases()) {
        SCOPED_TRACE(c.entry);
        const MenuEntry *e = findEntry(*root, c.entry);
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->runsCommand());
        Harness h;
        h.runner->run_menu_command(*e);
        // A new Harness for each case, so sent, hints and clears hold only this click's effects;
        // the entry must also become the active query and the single recent entry.
        ASSERT_EQ(h.sent.size(), 1u);
        EXPECT_EQ(h.sent[0].host, c.host);
        EXPECT_EQ(h.sent[0].port, c.port);
        // Compared as spaced hex so that a mismatch prints readable bytes.
        EXPECT_EQ(h.sent[0].datagram.toHex(' '), c.datagram.toHex(' '));
        EXPECT_EQ(h.hints.back(), c.hint);
        EXPECT_EQ(h.clears, 1);
        // Entries with no expected value must leave VX_FILTERQUERY unset, not merely empty.
        if (c.filterQuery)
            EXPECT_EQ(h.settings->string(SettingKey::VX_FILTERQUERY), c.filterQuery);
        else
            EXPECT_FALSE(h.settings->exists(SettingKey::VX_FILTERQUERY));
        ASSERT_TRUE(h.runner->activeQuery());
        EXPECT_EQ(h.runner->recent().entries().size(), 1u);
    }
}

TEST_P(ShippedMenu, EveryCommandEntryIsCovered)
{
    const auto root = MasterMenu::parse(shipped(GetParam()));
    ASSERT_TRUE(root);
    std::vector<const MenuEntry *> commands;
    root->collectCommands(commands);
    // Names covered by the dedicated tests in this file. With the UDP cases added, the size check
    // fails both for a command entry with no test and for a table row with no matching entry.
    std::set<QByteArray> covered = {"menu_LAN",          "menu_UpdateMenu", "menu_UpdateGames",
                                    "menu_Steam_custom", "menu_UT_333",     "menu_Unreal_333"};
    for (const UdpCase &c : udpCases())
        covered.insert(c.entry);
    for (const MenuEntry *e : commands)
        EXPECT_TRUE(covered.count(e->name)) << e->name.toStdString() << " has no test";
    EXPECT_EQ(commands.size(), covered.size());
}

TEST_P(ShippedMenu, LanSearchBroadcastsWithoutPortOrGame)
{
    const auto root = MasterMenu::parse(shipped(GetParam()));
    Harness h;
    // The LAN entry queries the broadcast address directly with port 0 and no protocol list,
    // clears the list once and sends no master datagram.
    h.runner->run_menu_command(*findEntry(*root, "menu_LAN"));
    ASSERT_EQ(h.queries.size(), 1u);
    EXPECT_EQ(h.queries[0].host, "255.255.255.255");
    EXPECT_EQ(h.queries[0].port, 0);
    EXPECT_EQ(h.queries[0].datagram, "direct:");
    EXPECT_EQ(h.clears, 1);
    EXPECT_TRUE(h.sent.empty());
}

TEST_P(ShippedMenu, UpdateEntriesAskTheUpdateService)
{
    const auto root = MasterMenu::parse(shipped(GetParam()));
    Harness h;
    QSignalSpy menu(h.runner.get(), &MenuCommandRunner::menuDownloadRequested);
    QSignalSpy games(h.runner.get(), &MenuCommandRunner::gamesDownloadRequested);
    // Each update entry emits only its own download signal.
    h.runner->run_menu_command(*findEntry(*root, "menu_UpdateMenu"));
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(games.count(), 0);
    h.runner->run_menu_command(*findEntry(*root, "menu_UpdateGames"));
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(games.count(), 1);
}

TEST_P(ShippedMenu, SteamCustomFilterAsksFirst)
{
    const auto root = MasterMenu::parse(shipped(GetParam()));
    const MenuEntry *e = findEntry(*root, "menu_Steam_custom");
    Harness h;
    // typedFilter is still empty, so the prompt counts as cancelled, yet the current and help text
    // shown in it are still checked.
    h.runner->run_menu_command(*e); // cancelled
    EXPECT_TRUE(h.sent.empty());
    EXPECT_EQ(h.promptCurrent, "\\gamedir\\hl2mp\\map\\dm_lockdown");
    EXPECT_EQ(h.promptHelp, "customfilter:255:hl2master.steampowered.com:27011");
    // Once a filter is typed, the datagram carries it, VX_FILTERQUERY stores it with the :255
    // suffix, and customFilter returns it.
    h.typedFilter = "\\gamedir\\cstrike\\map\\de_dust2";
    h.runner->run_menu_command(*e);
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.sent[0].datagram.toHex(' '), steam("\\gamedir\\cstrike\\map\\de_dust2").toHex(' '));
    EXPECT_EQ(h.settings->string(SettingKey::VX_FILTERQUERY), "\\gamedir\\cstrike\\map\\de_dust2:255");
    EXPECT_EQ(h.runner->customFilter(), "\\gamedir\\cstrike\\map\\de_dust2");
}

TEST_P(ShippedMenu, GameSpyEntriesFetchTheirListOverTcp)
{
    const auto root = MasterMenu::parse(shipped(GetParam()));
    for (const char *name : {"menu_UT_333", "menu_Unreal_333"}) {
        SCOPED_TRACE(name);
        // A new fake master and harness for each entry, so received holds only this entry's
        // exchange.
        FakeTcpMaster master;
        Harness h(master.server.serverPort());
        QSignalSpy imported(h.runner.get(), &MenuCommandRunner::listImported);
        h.runner->run_menu_command(*findEntry(*root, name));
        // Polls for up to about five seconds for the import that follows the TCP exchange.
        for (int i = 0; i < 100 && imported.isEmpty(); ++i)
            imported.wait(50);
        ASSERT_EQ(imported.count(), 1);
        const QByteArray game = QByteArray(name) == "menu_UT_333" ? "ut" : "unreal";
        // Both the validate request and the list request must name the game, ut or unreal, which
        // is chosen here from the entry name.
        EXPECT_TRUE(master.received.contains("\\gamename\\" + game + "\\location\\0\\validate\\"))
            << master.received.toStdString();
        EXPECT_TRUE(master.received.contains("\\list\\\\gamename\\" + game + "\\final\\"));
        // The two addresses returned by the fake master import as two servers, and no UDP datagram
        // is sent.
        EXPECT_EQ(imported.first().at(1).toInt(), 2);
        ASSERT_EQ(h.servers.size(), 2u);
        EXPECT_EQ(h.servers[0].server.ip.bytes(), "127.0.0.1");
        EXPECT_EQ(h.servers[1].server.port, 7778);
        EXPECT_TRUE(h.sent.empty());
    }
}

// Runs every parameterized test once with menu.txt and once with menu_fallback.txt.
INSTANTIATE_TEST_SUITE_P(Files, ShippedMenu, ::testing::Values("menu.txt", "menu_fallback.txt"));

} // namespace
