// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rig.h"

#include "files/ListExporter.h"
#include "files/NativeListFormat.h"
#include "serverlist/gui/ListFileRows.h"
#include "serverlist/gui/ServerListTabs.h"
#include "serverlist/gui/ServerTabBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

using namespace vantix;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

std::unique_ptr<ServerListTabs> makeTabs(Rig &r)
{
    return std::make_unique<ServerListTabs>(ServerListTabs::Parts{
        r.window.get(), r.model, r.view, r.servers, r.dialog, r.status, r.settings.get(), r.path});
}

// What the list files hold for the tree as it is now.
QByteArray expectedList(const Rig &r)
{
    QByteArray out;
    for (const auto &row : listFileRows(*r.model))
        out += NativeListFormat::formatLine(row.category, *row.server) + '\n';
    return out;
}

} // namespace

TEST(ServerListTabs, CreateSwitchRenameDeleteRoundTrip)
{
    Rig r;
    auto tabs = makeTabs(r);
    EXPECT_EQ(tabs->lists().names(), QStringList({"Default Serverlist", "Favourites"}));
    EXPECT_EQ(tabs->tabBar()->count(), 2);
    EXPECT_EQ(tabs->tabBar()->objectName(), QStringLiteral("TabControl"));
    tabs->show_last_list(false);
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Default Serverlist"));

    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.1", 27960, "One, with comma"));
    r.model->add_server_node(ServerCategory::Unfiltered, answeredServer("10.0.0.2", 27961, "Two"));
    r.model->add_server_node(ServerCategory::NotQueried,
                             std::make_unique<Tserverdata>(Tserverdata::filePlaceholder("10.0.0.3", 1, 1)));
    const QByteArray expected = expectedList(r);

    // A user switch saves the shown list and loads the other one.
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(readFile(r.path + "/Default Serverlist.lst"), expected);
    EXPECT_EQ(r.model->serverCount(), 0);
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Favourites"));
    EXPECT_EQ(r.settings->string(SettingKey::lastlist), QStringLiteral("Favourites"));
    tabs->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(r.model->serverCount(), 3);
    EXPECT_EQ(r.model->childCount(ServerCategory::Filtered), 1);
    EXPECT_EQ(r.model->childCount(ServerCategory::Unfiltered), 1);
    EXPECT_EQ(r.model->childCount(ServerCategory::NotQueried), 1);
    EXPECT_EQ(expectedList(r), expected);
    EXPECT_TRUE(r.engine.sent.isEmpty()); // a saved list is shown as stored, not queried

    // Add through the tab menu and the prompt.
    tabs->prepareMenu(-1);
    EXPECT_FALSE(tabs->menuAction("popupmenu_tabs_lock")->isEnabled());
    EXPECT_FALSE(tabs->menuAction("popupmenu_tabs_clearhistory")->isVisible());
    tabs->menuAction("popupmenu_tabs_add")->trigger();
    EXPECT_EQ(r.dialog->currentPanel(), QStringLiteral("serverlist_add"));
    EXPECT_EQ(r.dialog->edit("serverlist_add")->text(), QStringLiteral("My First Serverlist"));
    r.dialog->edit("serverlist_add")->setText(QStringLiteral("Alpha"));
    r.dialog->pressOk();
    EXPECT_EQ(tabs->lists().names(), QStringList({"Alpha", "Default Serverlist", "Favourites"}));
    EXPECT_TRUE(QFile::exists(r.path + "/Alpha.lst"));
    EXPECT_EQ(tabs->selectedName(), QStringLiteral("Default Serverlist")); // the shown list stays selected

    // Rename the shown list: the tree keeps it and later saves go to the new file.
    const int shown = tabs->lists().indexOf("Default Serverlist");
    tabs->prepareMenu(shown);
    tabs->menuAction("popupmenu_tabs_rename")->trigger();
    EXPECT_EQ(r.dialog->edit("serverlist_rename")->text(), QStringLiteral("Default Serverlist"));
    r.dialog->edit("serverlist_rename")->setText(QStringLiteral("Zulu"));
    r.dialog->pressOk();
    EXPECT_EQ(tabs->lists().names(), QStringList({"Alpha", "Favourites", "Zulu"}));
    EXPECT_EQ(tabs->selectedName(), QStringLiteral("Zulu"));
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Zulu"));
    EXPECT_FALSE(QFile::exists(r.path + "/Default Serverlist.lst"));
    r.model->clearCategory(ServerCategory::NotQueried);
    tabs->tabBar()->setCurrentIndex(0); // to Alpha: Zulu saved
    EXPECT_EQ(r.model->serverCount(), 0);
    EXPECT_EQ(readFile(r.path + "/Zulu.lst").count('\n'), 2);
    EXPECT_FALSE(QFile::exists(r.path + "/Default Serverlist.lst"));

    // Delete the shown list: its neighbour is shown.
    tabs->prepareMenu(0);
    tabs->menuAction("popupmenu_tabs_delete")->trigger();
    EXPECT_EQ(r.dialog->currentPanel(), QStringLiteral("serverlist_del"));
    r.dialog->pressOk();
    EXPECT_FALSE(QFile::exists(r.path + "/Alpha.lst"));
    EXPECT_EQ(tabs->lists().names(), QStringList({"Favourites", "Zulu"}));
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Favourites"));
    // Delete a list that is not shown: the shown one stays selected.
    EXPECT_TRUE(tabs->deleteList(1));
    EXPECT_EQ(tabs->lists().names(), QStringList({"Favourites"}));
    EXPECT_EQ(tabs->selectedName(), QStringLiteral("Favourites"));
}

TEST(ServerListTabs, LastListRestoredAndLocksKept)
{
    Rig first;
    QString lastDir = first.path;
    {
        auto tabs = makeTabs(first);
        tabs->show_last_list(false);
        EXPECT_TRUE(tabs->addList("Clan"));
        tabs->tabBar()->setCurrentIndex(tabs->lists().indexOf("Clan"));
        first.model->add_server_node(ServerCategory::Filtered,
                                     answeredServer("10.0.0.9", 27960, "Clan server"));
        tabs->toggle_lock(tabs->lists().indexOf("Favourites"));
        tabs->save_current();
        tabs->saveSettings();
        EXPECT_EQ(first.settings->string(SettingKey::tablock), QStringLiteral(",2,"));
    }
    // A second window over the same folder and settings.
    Rig second(lastDir);
    second.settings = std::move(first.settings);
    auto tabs = makeTabs(second);
    tabs->restoreSettings();
    tabs->show_last_list(false);
    EXPECT_EQ(tabs->selectedName(), QStringLiteral("Clan"));
    EXPECT_EQ(second.model->serverCount(), 1);
    EXPECT_TRUE(tabs->lists().isLocked(2));
    EXPECT_FALSE(tabs->tabBar()->tabIcon(2).isNull());
    EXPECT_TRUE(tabs->tabBar()->tabIcon(0).isNull());
}

TEST(ServerListTabs, LockedAndSystemListsAreNeverWritten)
{
    Rig r;
    auto tabs = makeTabs(r);
    tabs->show_last_list(false);
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.1", 27960, "Kept"));
    tabs->save_current();
    const QByteArray saved = readFile(r.path + "/Default Serverlist.lst");
    tabs->toggle_lock(0);
    EXPECT_TRUE(tabs->lists().isLocked(0));
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.2", 27960, "Unsaved"));
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(readFile(r.path + "/Default Serverlist.lst"), saved);
    tabs->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(r.model->serverCount(), 1);

    // Undo Changes reads the file again.
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.3", 27960, "Undone"));
    tabs->prepareMenu(0);
    tabs->menuAction("popupmenu_tabs_undo")->trigger();
    EXPECT_EQ(r.model->serverCount(), 1);

    // The locked list cannot be deleted.
    EXPECT_FALSE(tabs->deleteList(0));
    EXPECT_TRUE(QFile::exists(r.path + "/Default Serverlist.lst"));

    // The joined-servers history is a system list.
    EXPECT_TRUE(r.servers->add_previously_joined(*answeredServer("10.1.1.1", 27960, "Joined")));
    EXPECT_EQ(tabs->lists().nameAt(0), QStringLiteral("_previously joined"));
    // The history went in front: the lock stayed with its list.
    EXPECT_TRUE(tabs->lists().isLocked(0));
    EXPECT_TRUE(tabs->lists().isLocked(tabs->lists().indexOf("Default Serverlist")));
    EXPECT_FALSE(tabs->lists().isLocked(tabs->lists().indexOf("Favourites")));
    EXPECT_EQ(tabs->selectedName(), QStringLiteral("Default Serverlist"));
    tabs->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(r.model->serverCount(), 1);
    const QByteArray history = readFile(r.servers->historyPath());
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.4", 27960, "Not history"));
    tabs->save_current();
    EXPECT_EQ(readFile(r.servers->historyPath()), history);
    tabs->prepareMenu(0);
    EXPECT_FALSE(tabs->menuAction("popupmenu_tabs_lock")->isEnabled());
    EXPECT_FALSE(tabs->menuAction("popupmenu_tabs_rename")->isEnabled());
    EXPECT_FALSE(tabs->menuAction("popupmenu_tabs_delete")->isEnabled());
    EXPECT_TRUE(tabs->menuAction("popupmenu_tabs_clearhistory")->isVisible());
    r.servers->clear_previously_joined(true);
    EXPECT_EQ(tabs->lists().indexOf("_previously joined"), -1);
    EXPECT_NE(tabs->shownList(), QStringLiteral("_previously joined"));
}

TEST(ServerListTabs, DroppedServersMoveToTheOtherList)
{
    Rig r;
    auto tabs = makeTabs(r);
    tabs->show_last_list(false);
    for (int i = 1; i <= 4; ++i)
        r.model->add_server_node(ServerCategory::Filtered,
                                 answeredServer("10.0.0." + QByteArray::number(i), 27960, "S"));
    r.view->expandAll();
    for (int row = 0; row < 3; ++row)
        r.view->selectionModel()->select(
            r.model->index(row, 0, r.model->categoryIndex(ServerCategory::Filtered)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(tabs->selected_transferlist("Favourites"));
    EXPECT_EQ(r.model->serverCount(), 1);
    const QByteArray fav = readFile(r.path + "/Favourites.lst");
    EXPECT_EQ(fav.count('\n'), 3);
    EXPECT_TRUE(fav.startsWith("1\xff"
                               "10.0.0.1\xff"));
    EXPECT_FALSE(tabs->selected_transferlist("Nowhere"));
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(r.model->childCount(ServerCategory::Filtered), 3);
}

TEST(ServerListTabs, TabChangeWaitsForTheProgressWindow)
{
    Rig r;
    auto tabs = makeTabs(r);
    tabs->show_last_list(false);
    r.status->show();
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(tabs->tabBar()->currentIndex(), 0);
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Default Serverlist"));
    r.status->hide();
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Favourites"));
}
