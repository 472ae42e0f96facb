// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rig.h"

#include "join/GameListHolder.h"
#include "join/GameListLoader.h"
#include "join/gui/GamePictures.h"
#include "parsing/ParserRegistry.h"
#include "serverlist/gui/DetailPanels.h"
#include "serverlist/gui/PlayerListPanel.h"
#include "serverlist/gui/RuleListPanel.h"
#include "serverlist/gui/ServerListTabs.h"
#include "serverlist/gui/ServerTabBar.h"
#include "services/DebugLog.h"
#include "support/TestData.h"
#include "ui/TForm1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>

using namespace vantix;

namespace {

// Parses the captured status reply with the q3 parser. The address, port, ping 35 and time are set
// on the packet by hand; the info panel later shows that ping as 035ms.
ServerPtr parsedFixture()
{
    Tpacket packet;
    packet.data = test::readData("captures/oa-getstatus.bin");
    packet.ip = "127.0.0.1";
    packet.port = 27960;
    packet.ping = 35;
    packet.time = QDateTime::currentDateTime();
    const ParserRow *row = ParserRegistry::find("q3");
    EXPECT_NE(row, nullptr);
    ParseResult r = ParserRegistry::parse(*row, packet, {});
    EXPECT_EQ(r.verdict, ParseVerdict::Parsed) << r.error.toStdString();
    return std::move(r.record);
}

// Writes the highlight list into the rig folder before building the panels. Names match exactly,
// so SV_HOSTNAME does not match the record's sv_hostname rule.
struct PanelRig : Rig
{
    std::unique_ptr<DetailPanels> panels;
    PanelRig()
    {
        QFile hl(path + "/ruleshighlight.txt");
        EXPECT_TRUE(hl.open(QIODevice::WriteOnly));
        // The names are CRLF separated. fraglimit and g_needpass are expected to match below, so
        // the line ends must not become part of a name.
        hl.write("fraglimit\r\ng_needpass\r\nSV_HOSTNAME\r\n");
        hl.close();
        panels = std::make_unique<DetailPanels>(
            DetailPanels::Parts{window.get(), model, view, servers, settings.get(), path});
    }
    // Focuses the server as a click in the list does.
    void focus(const QByteArray &ip, int port)
    {
        // Expands the tree so the server row sits in the view, then makes it current. Setting the
        // current index is what the panels react to.
        view->expandAll();
        auto *node = model->find_server_node(ip, port, 0);
        ASSERT_NE(node, nullptr);
        view->setCurrentIndex(model->indexForNode(node));
    }
};

// Flattens the info tree to its first column, each top-level row followed by its children, two
// levels deep only.
QStringList infoTexts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        out << tree->topLevelItem(i)->text(0);
        for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
            out << tree->topLevelItem(i)->child(c)->text(0);
    }
    return out;
}

// Finds a rule row by the key in column 1, comparing case-sensitively. Returns null when no row
// has that key.
QTreeWidgetItem *ruleRow(QTreeWidget *rules, const QString &key)
{
    for (int i = 0; i < rules->topLevelItemCount(); ++i)
        if (rules->topLevelItem(i)->text(1) == key)
            return rules->topLevelItem(i);
    return nullptr;
}

} // namespace

// The panels show whatever the focused row holds and rebuild when that row's record is replaced.
// Other servers arriving leave them alone.
TEST(DetailPanels, FocusedServerFillsThePanelsAndFollowsReplacements)
{
    PanelRig r;
    ServerPtr record = parsedFixture();
    ASSERT_TRUE(record);
    // A copy is kept because the record itself moves into the model.
    const Tserverdata original = *record;
    r.model->add_server_node(ServerCategory::Filtered, std::move(record));
    r.focus("127.0.0.1", 27960);

    DetailPanels &p = *r.panels;
    EXPECT_EQ(p.infoDock()->windowTitle(), QStringLiteral("Server IP : 127.0.0.1:27960"));
    EXPECT_EQ(p.infoDock()->objectName(), QStringLiteral("dockpanel_serverinformation"));
    EXPECT_EQ(p.rulesDock()->windowTitle(), QStringLiteral("Server Rules"));
    const QStringList info = infoTexts(p.infoTree());
    ASSERT_FALSE(info.isEmpty());
    EXPECT_EQ(info[0], QStringLiteral("Peer OA 27960")); // Quake colour codes removed
    EXPECT_TRUE(info.contains(QStringLiteral("Map : oasago2")));
    // The ping is zero-padded to three digits, so 35 becomes 035ms; the parentheses stay empty for
    // this server.
    EXPECT_TRUE(info.contains(QStringLiteral("Ping : 035ms ()")));
    EXPECT_TRUE(info.contains(QStringLiteral("More Information")));
    // The players dock title is the active count, a slash, the maximum and a trailing space.
    EXPECT_EQ(p.playersDock()->windowTitle(),
              QString::number(original.actplayers) + "/" + QString::number(original.maxplayers) + " ");

    // Players: reply order, names in colour.
    PlayerListPanel *players = p.playerList();
    ASSERT_EQ(players->topLevelItemCount(), 3);
    EXPECT_EQ(players->topLevelItem(0)->text(6), QStringLiteral("RedSarge"));
    // Column 6 shows the name with its colour codes removed. MarkupRole holds the same name as
    // colour tags: ^1Red^7Sarge becomes <clRed>Red</><clGray>Sarge</>.
    EXPECT_EQ(players->topLevelItem(0)->data(6, PlayerListPanel::MarkupRole).toString(),
              QStringLiteral("<clRed>Red</><clGray>Sarge</>"));
    EXPECT_EQ(players->topLevelItem(2)->text(6), QStringLiteral("Beret"));
    EXPECT_FALSE(players->isColumnHidden(0));
    EXPECT_TRUE(players->isColumnHidden(2)); // Q3: no team column

    // Slots: three players of twelve.
    const auto &slotState = p.slotStates();
    // There is one entry per slot: 0 to 2 are occupied by the three players and 3 to 11 are free
    // up to the maximum of 12. Index 12 has no slot at all.
    EXPECT_EQ(slotState[0], PlayerSlots::Occupied);
    EXPECT_EQ(slotState[2], PlayerSlots::Occupied);
    EXPECT_EQ(slotState[3], PlayerSlots::Free);
    EXPECT_EQ(slotState[11], PlayerSlots::Free);
    EXPECT_EQ(slotState[12], PlayerSlots::NoSlot);
    // Slot labels count from 1, so label 1 is slot 0. An occupied slot's tip shows the raw
    // coloured name and a free one a fixed text. Label 20, beyond the twelve slots, has no tip.
    ASSERT_NE(p.slotLabel(1), nullptr);
    EXPECT_EQ(p.slotLabel(1)->objectName(), QStringLiteral("playericon_1"));
    EXPECT_TRUE(p.slotLabel(1)->toolTip().contains(QStringLiteral("^1Red^7Sarge")));
    EXPECT_EQ(p.slotLabel(5)->toolTip(), QStringLiteral("This slot is available"));
    EXPECT_TRUE(p.slotLabel(20)->toolTip().isEmpty());

    // Rules: exact keys highlighted, case matters.
    QTreeWidget *rules = p.ruleList();
    // Every rule of the record is listed, whether highlighted or not.
    EXPECT_EQ(rules->topLevelItemCount(), int(original.rules.size()));
    ASSERT_NE(ruleRow(rules, "fraglimit"), nullptr);
    EXPECT_TRUE(ruleRow(rules, "fraglimit")->data(0, RuleListPanel::HighlightRole).toBool());
    EXPECT_TRUE(ruleRow(rules, "g_needpass")->data(0, RuleListPanel::HighlightRole).toBool());
    EXPECT_FALSE(ruleRow(rules, "sv_hostname")->data(0, RuleListPanel::HighlightRole).toBool());
    EXPECT_FALSE(ruleRow(rules, "timelimit")->data(0, RuleListPanel::HighlightRole).toBool());
    // Highlighted-only hides the other rows and is stored in settings. Turning it off shows them
    // again.
    p.setHighlightedOnly(true);
    EXPECT_FALSE(ruleRow(rules, "fraglimit")->isHidden());
    EXPECT_TRUE(ruleRow(rules, "timelimit")->isHidden());
    EXPECT_TRUE(r.settings->boolean(SettingKey::VX_RULES_DISPLAYHIGHLIGHTEDONLY));
    p.setHighlightedOnly(false);
    EXPECT_FALSE(ruleRow(rules, "timelimit")->isHidden());

    // A new reply replaces the listed record: the panels follow at once.
    auto next = std::make_unique<Tserverdata>(original);
    next->map = "q3dm6";
    next->players.resize(1);
    next->actplayers = 1;
    next->rules.resize(2);
    auto *node = r.model->find_server_node("127.0.0.1", 27960, 0);
    r.model->replaceRecord(node, std::move(next));
    EXPECT_TRUE(infoTexts(p.infoTree()).contains(QStringLiteral("Map : q3dm6")));
    EXPECT_EQ(players->topLevelItemCount(), 1);
    EXPECT_EQ(rules->topLevelItemCount(), 2);
    // With one player left, slot 1 turns free.
    EXPECT_EQ(p.slotStates()[1], PlayerSlots::Free);

    // Another server's reply leaves the panels alone.
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.5", 27960, "Other"));
    EXPECT_TRUE(infoTexts(p.infoTree()).contains(QStringLiteral("Map : q3dm6")));
}

// A placeholder that never answered gives a title but empty panels, with not even one slot.
// serverResult then shows a record passed to it directly.
TEST(DetailPanels, NeverAnsweredServerAndDirectResults)
{
    PanelRig r;
    r.model->add_server_node(
        ServerCategory::NotQueried,
        std::make_unique<Tserverdata>(Tserverdata::filePlaceholder("10.0.0.7", 28000, 28000)));
    r.focus("10.0.0.7", 28000);
    DetailPanels &p = *r.panels;
    EXPECT_EQ(p.infoDock()->windowTitle(), QStringLiteral("Server IP : 10.0.0.7:28000"));
    EXPECT_EQ(p.infoTree()->topLevelItemCount(), 0);
    EXPECT_EQ(p.playerList()->topLevelItemCount(), 0);
    EXPECT_EQ(p.slotStates()[0], PlayerSlots::NoSlot);

    // A direct reply makes its server the current one.
    ServerPtr record = parsedFixture();
    // The title switches to the record's own address although the focused row is still 10.0.0.7.
    p.serverResult(3, *record);
    EXPECT_EQ(p.infoDock()->windowTitle(), QStringLiteral("Server IP : 127.0.0.1:27960"));
    EXPECT_EQ(p.playerList()->topLevelItemCount(), 3);

    // A Half-Life players reply lays the columns out for "HL".
    Tserverdata hl;
    hl.players.resize(2);
    hl.players[0].name = "alpha";
    hl.players[1].name = "beta";
    // buddymatch 2 on the second player is what sets BuddyRole on row 1.
    hl.players[1].buddymatch = 2;
    p.serverResult(2, hl);
    EXPECT_EQ(p.playerList()->gameCode(), QByteArray("HL"));
    EXPECT_EQ(p.playerList()->topLevelItemCount(), 2);
    EXPECT_TRUE(p.playerList()->isColumnHidden(3)); // HL: no ping column
    EXPECT_TRUE(p.playerList()->topLevelItem(1)->data(6, PlayerListPanel::BuddyRole).toBool());
}

TEST(DetailPanels, GamePictureOfTheFocusedServer)
{
    PanelRig r;
    GameListHolder games;
    // The game list is loaded from the gamelist.txt in the source data folder. GamePictures is
    // given the rig folder as well.
    games.replace(GameListLoader::load(QStringLiteral(VANTIX_SOURCE_DATA_DIR) + "/gamelist.txt").list);
    GamePictures pictures(games, r.path);
    // The panels get their game picture through this callback and show it on the first info row.
    r.panels->setGameIcon([&pictures](const Tserverdata &s) { return QIcon(pictures.forServer(s)); });
    ServerPtr record = parsedFixture();
    // Computed before the record moves into the model; the fixture's game must have a picture for
    // the check to mean anything.
    const QPixmap expected = pictures.forServer(*record);
    ASSERT_FALSE(expected.isNull());
    r.model->add_server_node(ServerCategory::Filtered, std::move(record));
    r.focus("127.0.0.1", 27960);
    QTreeWidgetItem *first = r.panels->infoTree()->topLevelItem(0);
    ASSERT_NE(first, nullptr);
    // Compared as 32x32 images, because icons cannot be compared directly.
    EXPECT_EQ(first->icon(0).pixmap(32, 32).toImage(), expected.toImage());

    // A game the list does not know shows no picture.
    ServerPtr unknown = answeredServer("10.0.0.8", 27960, "Unknown");
    // A gametype the list does not contain leaves the first row without an icon.
    unknown->gametype = "NOSUCHGAME";
    r.model->add_server_node(ServerCategory::Filtered, std::move(unknown));
    r.focus("10.0.0.8", 27960);
    EXPECT_TRUE(r.panels->infoTree()->topLevelItem(0)->icon(0).isNull());
}

TEST(DetailPanels, AutomaticRefreshCountdownInFrontOfTheHostName)
{
    QTemporaryDir dir;
    FakeQueryService engine;
    TForm1::Startup st;
    // The test calls attractTick by hand below instead of waiting for a timer.
    st.arguments = {QStringLiteral("-notimers")};
    st.installDir = dir.path();
    // autoRefreshSeconds 3 puts a countdown [n] before the host name on the first info row.
    st.autoRefreshSeconds = 3;
    // The form builds its engine through this factory, so every query lands in the fake engine's
    // sent list.
    st.createEngine = [&engine](int, int) { return &engine; };
    TForm1 form(std::move(st));
    form.lastFormCreated();
    form.serverListModel()->add_server_node(ServerCategory::Filtered,
                                            answeredServer("10.0.0.1", 27960, "Counted"));
    form.serverList()->expandAll();
    form.serverList()->setCurrentIndex(
        form.serverListModel()->indexForNode(form.serverListModel()->find_server_node("10.0.0.1", 27960, 0)));
    QTreeWidget *info = form.detailPanels()->infoTree();
    ASSERT_GT(info->topLevelItemCount(), 0);
    // Focusing the server starts the count at the full 3.
    EXPECT_EQ(info->topLevelItem(0)->text(0), QStringLiteral("[3] Counted"));
    // Cleared so that only queries caused by the ticks below are counted.
    engine.sent.clear();
    form.attractTick();
    EXPECT_EQ(info->topLevelItem(0)->text(0), QStringLiteral("[2] Counted"));
    form.attractTick();
    EXPECT_EQ(info->topLevelItem(0)->text(0), QStringLiteral("[1] Counted"));
    EXPECT_TRUE(engine.sent.isEmpty());
    form.attractTick(); // due: one direct query, and the count starts again
    ASSERT_EQ(engine.sent.size(), 1);
    // queued is false: the refresh is sent at once, unlike the queued queries of a list import.
    EXPECT_FALSE(engine.sent.front().queued);
    EXPECT_EQ(engine.sent.front().host, QByteArray("10.0.0.1"));
    EXPECT_EQ(info->topLevelItem(0)->text(0), QStringLiteral("[3] Counted"));
    // A reply rebuilds the panel: the count stays in front.
    form.attractTick();
    form.serverListModel()->replaceRecord(form.serverListModel()->find_server_node("10.0.0.1", 27960, 0),
                                          answeredServer("10.0.0.1", 27960, "Renamed"));
    EXPECT_EQ(info->topLevelItem(0)->text(0), QStringLiteral("[2] Renamed"));
    form.close();
}

TEST(DetailPanels, PlayerSortingByHeader)
{
    PanelRig r;
    std::vector<Tplayerdata> players(3);
    const char *names[] = {"bob", "Alice", "carl"};
    const int scores[] = {5, 20, 3};
    for (int i = 0; i < 3; ++i) {
        players[std::size_t(i)].name = names[i];
        players[std::size_t(i)].score = scores[i];
    }
    // show_players fills the list straight from a player vector; headerClicked sorts as a click on
    // that header does.
    r.panels->show_players("Q3", players);
    PlayerListPanel *list = r.panels->playerList();
    list->headerClicked(5); // score, ascending
    EXPECT_EQ(list->topLevelItem(0)->text(6), QStringLiteral("carl"));
    list->headerClicked(5); // descending
    EXPECT_EQ(list->topLevelItem(0)->text(6), QStringLiteral("Alice"));
    // The direction flips on every click, even on a new column: descending by score becomes
    // ascending by name. Alice sorts before bob despite the capital letter.
    list->headerClicked(6); // name: the order turns again, case-insensitive
    EXPECT_EQ(list->topLevelItem(0)->text(6), QStringLiteral("Alice"));
    list->headerClicked(6);
    EXPECT_EQ(list->topLevelItem(0)->text(6), QStringLiteral("carl"));
}

// Builds the whole main window and checks that its parts carry the expected object names. It fills
// the window with the fixture and five more servers and grabs it offscreen. VANTIX_SCREENSHOT,
// when set, names the file the picture is saved to.
TEST(DetailPanels, ScreenshotOfTheMainWindow)
{
    DebugLog::instance().setDebugMode(false);
    QTemporaryDir dir;
    FakeQueryService engine;
    TForm1::Startup st;
    st.installDir = dir.path();
    st.createEngine = [&engine](int, int) { return &engine; };
    TForm1 form(std::move(st));
    form.lastFormCreated();
    ASSERT_NE(form.listTabs(), nullptr);
    // The tab bar found by name must be the list tabs' own bar.
    EXPECT_EQ(form.findChild<QTabBar *>(QStringLiteral("TabControl")),
              static_cast<QTabBar *>(form.listTabs()->tabBar()));
    EXPECT_NE(form.findChild<QTreeWidget *>(QStringLiteral("playerlist")), nullptr);
    EXPECT_NE(form.findChild<QTreeWidget *>(QStringLiteral("rulelist")), nullptr);
    EXPECT_NE(form.findChild<QTreeWidget *>(QStringLiteral("serverinfo")), nullptr);
    EXPECT_NE(form.findChild<QMenu *>(QStringLiteral("menu_fileexport")), nullptr);
    form.listTabs()->addList(QStringLiteral("Clan Wars"));
    form.serverListModel()->add_server_node(ServerCategory::Filtered, parsedFixture());
    for (int i = 1; i <= 5; ++i)
        form.serverListModel()->add_server_node(
            ServerCategory::Filtered,
            answeredServer("10.0.0." + QByteArray::number(i), 27960, "^2Green ^7Server"));
    form.serverList()->expandAll();
    auto *node = form.serverListModel()->find_server_node("127.0.0.1", 27960, 0);
    form.serverList()->setCurrentIndex(form.serverListModel()->indexForNode(node));
    EXPECT_EQ(form.detailPanels()->playerList()->topLevelItemCount(), 3);
    form.resize(1300, 800);
    form.show();
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();
    const QImage shot = form.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (qEnvironmentVariableIsSet("VANTIX_SCREENSHOT"))
        shot.save(qEnvironmentVariable("VANTIX_SCREENSHOT"));
    form.close();
}
