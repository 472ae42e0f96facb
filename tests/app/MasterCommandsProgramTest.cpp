// SPDX-License-Identifier: GPL-3.0-or-later
// Master commands in the running program: the Steam-mode and custom-filter
// boxes, the recent masters, every shipped UDP master entry sending its
// request through the engine to a fake master on loopback, the toolbar and
// the F10/F11 toggles.
#include "app/MasterServicesFixture.h"

namespace vantix::test {
namespace {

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
} // namespace vantix::test
