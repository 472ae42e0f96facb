// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/ListTabSet.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QMainWindow;
class QMenu;
class QAction;
class QWidget;

namespace vantix {

class ServerListModel;
class ServerListView;
class ServerTabBar;
class Settings;
class TServers;
class Tdialog;
struct Tdialogresponse;

// The named server lists shown as tabs above the server tree. The tree
// shows one list at a time; its ".lst" file is written when another list is
// shown and when the window closes, and never while the list is locked.
class ServerListTabs : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QMainWindow *window = nullptr; // the tab strip goes above its central widget
        ServerListModel *model = nullptr;
        ServerListView *view = nullptr;
        TServers *servers = nullptr;
        Tdialog *dialog = nullptr;
        QWidget *progressWindow = nullptr; // tab changes wait while it shows
        Settings *settings = nullptr;      // "lastlist", "tablock"
        QString installDir;
    };

    explicit ServerListTabs(Parts parts, QObject *parent = nullptr);
    ~ServerListTabs() override;

    void rebuild_tabs();
    void select_tab(const QString &name);
    void select_last_tab();
    void save_current();
    void load_current(bool keepExpansion);
    void show_last_list(bool keepExpansion);
    void toggle_lock(int position);
    // Moves the selected servers of the tree to the end of another list.
    bool selected_transferlist(const QString &name);

    // "tablock" in and out of the settings (settings load and save).
    void restoreSettings();
    void saveSettings() const;

    // The prompt answers (OK) of the three list prompts.
    bool addList(const QString &name);
    bool deleteList(int position);
    bool renameList(int position, const QString &newName);

    // The whole-list filter pass run after a list is loaded.
    void setFilterPass(std::function<void()> pass) { m_filterPass = std::move(pass); }

    ServerTabBar *tabBar() const { return m_bar; }
    QMenu *tabMenu() const { return m_menu; }
    const ListTabSet &lists() const { return m_lists; }
    // The list the tree shows (empty before the first load).
    const QString &shownList() const { return m_shown; }
    QString selectedName() const;
    // Prepares the tab menu for a tab (-1: none), as a right click does.
    void prepareMenu(int tab);
    QAction *menuAction(const char *objectName) const;

signals:
    void listLoaded(const QString &name);

private:
    void onCurrentChanged(int index);
    void onDialogAnswer(const Tdialogresponse &response, int result);
    void fillTabs();
    void historyChanged();
    QStringList lockedNames() const;
    void rebuildKeepingLocks(const QStringList &locked);
    void openPrompt(const QString &panel, int tab);

    Parts m_parts;
    ListTabSet m_lists;
    ServerTabBar *m_bar = nullptr;
    QMenu *m_menu = nullptr;
    QString m_shown;
    int m_menuTab = -1;
    QString m_promptTab; // name of the tab a delete or rename prompt is about
    bool m_switching = false;
    // The shown list's file holds lines the list could not read.
    bool m_keepOriginal = false;
    std::function<void()> m_filterPass;
};

} // namespace vantix
