// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rig.h"

#include "files/ListExporter.h"
#include "files/NativeListFormat.h"
#include "serverlist/gui/ListFileRows.h"
#include "serverlist/gui/ServerListTabs.h"
#include "serverlist/gui/ServerTabBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>

using namespace vantix;

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison fails visibly rather than
// matching an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The tab strip is built over the rig's window, tree, TServers, dialogs, settings and folder.
std::unique_ptr<ServerListTabs> makeTabs(Rig &r)
{
    return std::make_unique<ServerListTabs>(ServerListTabs::Parts{
        r.window.get(), r.model, r.view, r.servers, r.dialog, r.status, r.settings.get(), r.path});
}

// What the list files hold for the tree as it is now.
QByteArray expectedList(const Rig &r)
{
    // listFileRows gives the rows in the order they are saved, and each becomes one formatted line
    // ending in a newline.
    QByteArray out;
    for (const auto &row : listFileRows(*r.model))
        out += NativeListFormat::formatLine(row.category, *row.server) + '\n';
    return out;
}

// One drag over the strip as the window system delivers it: enter, move
// and drop at the centre of a tab (or at a point).
struct DragOutcome
{
    // Each flag records whether its event was accepted by the tab bar.
    bool entered = false;
    bool moved = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// All three events are sent every time, even if an earlier one was refused. The outcome then shows
// where the refusal came from.
DragOutcome dragOnto(QTabBar *bar, QPoint at, const QMimeData *data)
{
    DragOutcome out;
    // The drag always offers a move with the left button held, as the tree does.
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    out.entered = enter.isAccepted();
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    out.moved = move.isAccepted();
    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    out.dropped = drop.isAccepted();
    // The action the drop reports lets a test check that it is not MoveAction.
    out.action = drop.dropAction();
    return out;
}

// The drag payload the tree makes for its selected rows.
std::unique_ptr<QMimeData> dragOfSelection(const Rig &r)
{
    // The caller owns the payload the model returns.
    return std::unique_ptr<QMimeData>(r.model->mimeData(r.view->selectionModel()->selectedIndexes()));
}

void selectFiltered(Rig &r, std::initializer_list<int> rows)
{
    // The tree is expanded first, and the old selection is cleared so that only the given rows are
    // selected. The numbers are row positions under the Filtered category.
    r.view->expandAll();
    r.view->selectionModel()->clearSelection();
    for (const int row : rows)
        r.view->selectionModel()->select(
            r.model->index(row, 0, r.model->categoryIndex(ServerCategory::Filtered)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

TEST(ServerListTabs, CreateSwitchRenameDeleteRoundTrip)
{
    Rig r;
    auto tabs = makeTabs(r);
    // A fresh folder starts with two lists, and they are listed in name order.
    EXPECT_EQ(tabs->lists().names(), QStringList({"Default Serverlist", "Favourites"}));
    EXPECT_EQ(tabs->tabBar()->count(), 2);
    EXPECT_EQ(tabs->tabBar()->objectName(), QStringLiteral("TabControl"));
    tabs->show_last_list(false);
    // With no last list stored, the first list is shown.
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Default Serverlist"));

    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.1", 27960, "One, with comma"));
    r.model->add_server_node(ServerCategory::Unfiltered, answeredServer("10.0.0.2", 27961, "Two"));
    // A not-queried placeholder is saved too, so the file holds three lines.
    r.model->add_server_node(ServerCategory::NotQueried,
                             std::make_unique<Tserverdata>(Tserverdata::filePlaceholder("10.0.0.3", 1, 1)));
    // The expected bytes are taken while the tree still shows Default Serverlist, before any
    // switch.
    const QByteArray expected = expectedList(r);

    // A user switch saves the shown list and loads the other one.
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(readFile(r.path + "/Default Serverlist.lst"), expected);
    // Favourites has no file yet, so it loads empty.
    EXPECT_EQ(r.model->serverCount(), 0);
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Favourites"));
    EXPECT_EQ(r.settings->string(SettingKey::lastlist), QStringLiteral("Favourites"));
    tabs->tabBar()->setCurrentIndex(0);
    // Switching back reloads all three servers under the same categories they were saved from.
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
    // The prompt proposes a name that the test then replaces.
    EXPECT_EQ(r.dialog->edit("serverlist_add")->text(), QStringLiteral("My First Serverlist"));
    r.dialog->edit("serverlist_add")->setText(QStringLiteral("Alpha"));
    r.dialog->pressOk();
    // "Alpha" sorts first, which moves Default Serverlist from index 0 to 1.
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
    // Zulu sorts last, after Favourites.
    EXPECT_EQ(tabs->lists().names(), QStringList({"Alpha", "Favourites", "Zulu"}));
    EXPECT_EQ(tabs->selectedName(), QStringLiteral("Zulu"));
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Zulu"));
    EXPECT_FALSE(QFile::exists(r.path + "/Default Serverlist.lst"));
    // Dropping the not-queried row leaves two lines. A file with two lines then proves the next
    // save went to Zulu.lst.
    r.model->clearCategory(ServerCategory::NotQueried);
    // Index 0 is now Alpha, which is not the shown list, so the switch saves Zulu.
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
    // The first rig lives until the end of the test, so its temporary folder is still there when
    // the second rig opens it.
    QString lastDir = first.path;
    {
        auto tabs = makeTabs(first);
        tabs->show_last_list(false);
        EXPECT_TRUE(tabs->addList("Clan"));
        tabs->tabBar()->setCurrentIndex(tabs->lists().indexOf("Clan"));
        first.model->add_server_node(ServerCategory::Filtered,
                                     answeredServer("10.0.0.9", 27960, "Clan server"));
        // The names are now Clan, Default Serverlist and Favourites, so Favourites is index 2.
        // That is why the stored lock string is ",2,".
        tabs->toggle_lock(tabs->lists().indexOf("Favourites"));
        // The list is saved and the settings are written before the first strip is destroyed.
        tabs->save_current();
        tabs->saveSettings();
        EXPECT_EQ(first.settings->string(SettingKey::tablock), QStringLiteral(",2,"));
    }
    // A second window over the same folder and settings.
    Rig second(lastDir);
    // The second rig takes over the first rig's settings, so lastlist and tablock come back.
    second.settings = std::move(first.settings);
    auto tabs = makeTabs(second);
    // Settings must be restored before show_last_list, or the default list would be shown and the
    // lock lost.
    tabs->restoreSettings();
    tabs->show_last_list(false);
    EXPECT_EQ(tabs->selectedName(), QStringLiteral("Clan"));
    EXPECT_EQ(second.model->serverCount(), 1);
    EXPECT_TRUE(tabs->lists().isLocked(2));
    // A locked tab carries an icon, and an unlocked one has none.
    EXPECT_FALSE(tabs->tabBar()->tabIcon(2).isNull());
    EXPECT_TRUE(tabs->tabBar()->tabIcon(0).isNull());
}

TEST(ServerListTabs, LockedAndSystemListsAreNeverWritten)
{
    Rig r;
    auto tabs = makeTabs(r);
    tabs->show_last_list(false);
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.1", 27960, "Kept"));
    // The one server is written while the list is still unlocked.
    tabs->save_current();
    const QByteArray saved = readFile(r.path + "/Default Serverlist.lst");
    tabs->toggle_lock(0);
    EXPECT_TRUE(tabs->lists().isLocked(0));
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.2", 27960, "Unsaved"));
    // Leaving a locked list does not save it, so the second server is lost.
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(readFile(r.path + "/Default Serverlist.lst"), saved);
    tabs->tabBar()->setCurrentIndex(0);
    // Reloading gives back only the server that was saved.
    EXPECT_EQ(r.model->serverCount(), 1);

    // Undo Changes reads the file again.
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.3", 27960, "Undone"));
    tabs->prepareMenu(0);
    // Undo drops the server added since the file was read.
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
    // The lock follows its list to its new index and does not stay at index 0.
    EXPECT_TRUE(tabs->lists().isLocked(tabs->lists().indexOf("Default Serverlist")));
    EXPECT_FALSE(tabs->lists().isLocked(tabs->lists().indexOf("Favourites")));
    EXPECT_EQ(tabs->selectedName(), QStringLiteral("Default Serverlist"));
    // The history list holds the one joined server.
    tabs->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(r.model->serverCount(), 1);
    const QByteArray history = readFile(r.servers->historyPath());
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.4", 27960, "Not history"));
    // Saving while the history list is shown leaves its file untouched.
    tabs->save_current();
    EXPECT_EQ(readFile(r.servers->historyPath()), history);
    tabs->prepareMenu(0);
    // On the history tab, Lock, Rename and Delete are disabled, and only Clear History is offered.
    EXPECT_FALSE(tabs->menuAction("popupmenu_tabs_lock")->isEnabled());
    EXPECT_FALSE(tabs->menuAction("popupmenu_tabs_rename")->isEnabled());
    EXPECT_FALSE(tabs->menuAction("popupmenu_tabs_delete")->isEnabled());
    EXPECT_TRUE(tabs->menuAction("popupmenu_tabs_clearhistory")->isVisible());
    // Clearing the history removes its tab, and a different list is shown.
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
    // The transfer writes the selected rows to Favourites.lst and removes them from the tree,
    // which leaves one row.
    EXPECT_TRUE(tabs->selected_transferlist("Favourites"));
    EXPECT_EQ(r.model->serverCount(), 1);
    const QByteArray fav = readFile(r.path + "/Favourites.lst");
    EXPECT_EQ(fav.count('\n'), 3);
    EXPECT_TRUE(fav.startsWith("1\xff"
                               "10.0.0.1\xff"));
    // A list name that does not exist is refused.
    EXPECT_FALSE(tabs->selected_transferlist("Nowhere"));
    tabs->tabBar()->setCurrentIndex(1);
    // In the other list, the moved servers are back under Filtered.
    EXPECT_EQ(r.model->childCount(ServerCategory::Filtered), 3);
}

TEST(ServerListTabs, TabChangeWaitsForTheProgressWindow)
{
    Rig r;
    auto tabs = makeTabs(r);
    tabs->show_last_list(false);
    r.status->show();
    // While the progress window is visible, the switch is undone: the bar goes back to index 0 and
    // the tree is not reloaded.
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(tabs->tabBar()->currentIndex(), 0);
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Default Serverlist"));
    r.status->hide();
    // Once the window is hidden, the same switch goes through.
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(tabs->shownList(), QStringLiteral("Favourites"));
}

TEST(ServerListTabs, DragAndDropOntoATab)
{
    Rig r;
    auto tabs = makeTabs(r);
    // The window is shown so the tab bar has real geometry for tabRect.
    r.window->show();
    tabs->show_last_list(false);
    for (int i = 1; i <= 5; ++i)
        r.model->add_server_node(ServerCategory::Filtered,
                                 answeredServer("10.0.0." + QByteArray::number(i), 27960, "S"));
    ServerTabBar *bar = tabs->tabBar();
    const QPoint favourites = bar->tabRect(1).center();

    // Something that is not server rows is refused everywhere.
    QMimeData text;
    text.setText(QStringLiteral("10.0.0.1:27960"));
    selectFiltered(r, {0});
    const DragOutcome foreign = dragOnto(bar, favourites, &text);
    EXPECT_FALSE(foreign.entered);
    EXPECT_FALSE(foreign.dropped);
    EXPECT_EQ(r.model->serverCount(), 5);

    // Onto the shown list's own tab, or beside the tabs: nothing moves.
    auto drag = dragOfSelection(r);
    // The enter is accepted because the payload is server rows, but a drop onto the shown list's
    // own tab is refused.
    const DragOutcome own = dragOnto(bar, bar->tabRect(0).center(), drag.get());
    EXPECT_TRUE(own.entered);
    EXPECT_FALSE(own.dropped);
    // A point near the right edge of the bar, 2 px in, lies beside the two tabs, so it hits no
    // tab.
    const DragOutcome beside = dragOnto(bar, QPoint(bar->width() - 2, bar->height() / 2), drag.get());
    EXPECT_FALSE(beside.dropped);
    EXPECT_EQ(r.model->serverCount(), 5);

    // Three rows onto "Favourites": they leave the tree and land in its file.
    selectFiltered(r, {0, 2, 4});
    drag = dragOfSelection(r);
    const DragOutcome moved = dragOnto(bar, favourites, drag.get());
    EXPECT_TRUE(moved.entered);
    EXPECT_TRUE(moved.moved);
    EXPECT_TRUE(moved.dropped);
    // The tree that started the drag must not remove rows on its own.
    EXPECT_NE(moved.action, Qt::MoveAction);
    EXPECT_EQ(r.model->serverCount(), 2);
    const QByteArray fav = readFile(r.path + "/Favourites.lst");
    EXPECT_EQ(fav.count('\n'), 3);
    EXPECT_TRUE(fav.startsWith("1\xff"
                               "10.0.0.1\xff"));
    EXPECT_TRUE(fav.contains("\n1\xff"
                             "10.0.0.5\xff"));

    // The target list vanished behind our back: the rows stay.
    selectFiltered(r, {0});
    // With its file gone, the drop target no longer exists and the tree keeps its two rows.
    ASSERT_TRUE(QFile::remove(r.path + "/Favourites.lst"));
    drag = dragOfSelection(r);
    dragOnto(bar, favourites, drag.get());
    EXPECT_EQ(r.model->serverCount(), 2);

    // Moved servers show under their category in the other list.
    {
        // The saved bytes are written back so that Favourites can be opened again.
        QFile f(r.path + "/Favourites.lst");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fav);
    }
    bar->setCurrentIndex(1);
    EXPECT_EQ(r.model->childCount(ServerCategory::Filtered), 3);
}

TEST(ServerListTabs, UnreadableLinesOfAListAreKeptBeforeItIsSaved)
{
    Rig r;
    auto tabs = makeTabs(r);
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.1", 27960, "Good"));
    // good is the one formatted line for a single server. The tree is emptied again before the
    // list is shown.
    const QByteArray good = expectedList(r);
    r.model->clear_list();
    // The file holds a readable line, a broken line ending in CR LF, and the readable line again.
    const QByteArray original = good + "half a line\r\n" + good;
    {
        QFile f(r.path + "/Favourites.lst");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    tabs->show_last_list(false); // "Default Serverlist", empty: nothing to keep
    tabs->tabBar()->setCurrentIndex(1);
    // Both readable lines load, and the broken one is skipped.
    EXPECT_EQ(r.model->serverCount(), 2);
    tabs->tabBar()->setCurrentIndex(0); // Favourites saved without the bad line
    // The save writes only the two readable lines.
    EXPECT_EQ(readFile(r.path + "/Favourites.lst"), good + good);
    // The whole original file is kept as a .txt copy whose name starts with the list name and ends
    // with a varying part.
    const QStringList kept = QDir(r.path).entryList({"Favourites (unreadable lines) *.txt"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(r.path + "/" + kept.first()), original);
    // Neither the copy nor the empty lists became tabs, and a clean list
    // is saved without another copy.
    EXPECT_EQ(tabs->lists().names(), QStringList({"Default Serverlist", "Favourites"}));
    tabs->tabBar()->setCurrentIndex(1);
    tabs->tabBar()->setCurrentIndex(0);
    // The second round trip has nothing unreadable to keep, so there is still only one copy.
    EXPECT_EQ(QDir(r.path).entryList({"*.txt"}, QDir::Files).size(), 1);
}
