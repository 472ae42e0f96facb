// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListTabs.h"

#include "files/ListExporter.h"
#include "files/ListImporter.h"
#include "files/NativeListFormat.h"
#include "serverlist/gui/ListFileRows.h"
#include "serverlist/gui/PanelIcons.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/ServerTabBar.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/Settings.h"
#include "ui/Tdialog.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QStyle>
#include <QVBoxLayout>

namespace vantix {
namespace {

// Name of the history list. It cannot be locked, renamed or deleted from the tab menu; it alone
// offers "Clear Server History", and deleteList and renameList refuse it.
const QString kHistory = QStringLiteral("_previously joined");

} // namespace

// m_lists is built from m_parts.installDir after m_parts has taken the moved-in parts. This relies
// on m_parts being declared before m_lists in the class.
ServerListTabs::ServerListTabs(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_lists(m_parts.installDir)
{
    m_bar = new ServerTabBar;
    if (QMainWindow *w = m_parts.window) {
        // The strip sits directly above the tree.
        auto *box = new QWidget(w);
        box->setObjectName(QStringLiteral("serverlist_container"));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The tree is taken out of the window and put under the strip in one container. Stretch 1
        // gives the tree all spare height, and the strip keeps its own height.
        QWidget *tree = w->takeCentralWidget();
        layout->addWidget(m_bar);
        if (tree)
            layout->addWidget(tree, 1);
        // The window now owns the container, and through its layout the strip. This is why the
        // destructor deletes m_bar only when there is no window.
        w->setCentralWidget(box);
    }
    connect(m_bar, &QTabBar::currentChanged, this, &ServerListTabs::onCurrentChanged);
    // The strip gets the model's first drag format so it can tell dragged server rows apart. With
    // no formats, value(0) gives an empty string.
    if (m_parts.model)
        m_bar->setServerRowFormat(m_parts.model->mimeTypes().value(0));
    // A drop on the tab already shown is ignored. On any other tab, the view's selected servers
    // (read from the selection, not from the drag data) are appended to that list's file and
    // removed from the tree.
    connect(m_bar, &ServerTabBar::serversDropped, this, [this](int tab) {
        if (tab != m_bar->currentIndex())
            selected_transferlist(m_lists.nameAt(tab));
    });

    m_menu = new QMenu(m_bar);
    m_menu->setObjectName(QStringLiteral("popupmenu_tabs"));
    // Each action gets an object name so menuAction and prepareMenu can find it later. slot may be
    // any callable, which is why the parameter is auto.
    auto add = [this](const char *name, const QString &text, auto slot) {
        QAction *a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // fillTabs resets the strip with its signals blocked. select_last_tab then puts back the tab
    // named in "lastlist", which load_current keeps equal to the shown list.
    add("popupmenu_tabs_lock", QStringLiteral("&Lock/Unlock tab"), [this] {
        toggle_lock(m_menuTab);
        rebuild_tabs();
        select_last_tab();
    });
    // Reloads the shown list's file without saving first, so edits to the tree since the last save
    // are dropped.
    add("popupmenu_tabs_undo", QStringLiteral("&Undo Changes"), [this] { load_current(true); });
    m_menu->addSeparator();
    add("popupmenu_tabs_add", QStringLiteral("&Add a new server list tab"),
        [this] { openPrompt(QStringLiteral("serverlist_add"), -1); });
    add("popupmenu_tabs_rename", QStringLiteral("&Rename List"),
        [this] { openPrompt(QStringLiteral("serverlist_rename"), m_menuTab); });
    add("popupmenu_tabs_delete", QStringLiteral("&Delete List"), [this] {
        if (m_lists.isLocked(m_menuTab)) {
            // The box is non-modal and deletes itself on close. No delete prompt is opened for a
            // locked list.
            auto *box = new QMessageBox(
                QMessageBox::Warning, QStringLiteral("Vantix4"),
                QStringLiteral("This serverlist is currently Locked. Please unlock the list before trying to "
                               "delete it"),
                QMessageBox::Ok, m_bar->window());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
        openPrompt(QStringLiteral("serverlist_del"), m_menuTab);
    });
    add("popupmenu_tabs_clearhistory", QStringLiteral("&Clear Server History"),
        [this] { openPrompt(QStringLiteral("serverlist_clearhistory"), m_menuTab); });
    connect(m_bar, &ServerTabBar::tabMenuRequested, this, [this](int tab, const QPoint &pos) {
        // m_menuTab records the tab the right click was on. Every menu action applies to that tab,
        // not to the current one.
        prepareMenu(tab);
        m_menu->popup(pos);
    });

    if (m_parts.dialog)
        connect(m_parts.dialog, &Tdialog::answered, this, &ServerListTabs::onDialogAnswer);
    if (m_parts.servers)
        connect(m_parts.servers, &TServers::historyChanged, this, &ServerListTabs::historyChanged);
    // The strip is filled, but no list is loaded yet. m_shown stays empty until load_current or
    // show_last_list runs.
    rebuild_tabs();
}

ServerListTabs::~ServerListTabs()
{
    // Without a window the strip is ours alone.
    if (!m_parts.window)
        delete m_bar;
}

QAction *ServerListTabs::menuAction(const char *objectName) const
{
    // Returns null for a name not created in the constructor. prepareMenu dereferences the result,
    // so the names there must match.
    return m_menu->findChild<QAction *>(QLatin1String(objectName));
}

QString ServerListTabs::selectedName() const
{
    return m_lists.nameAt(m_bar->currentIndex());
}

void ServerListTabs::prepareMenu(int tab)
{
    m_menuTab = tab;
    const QString name = m_lists.nameAt(tab);
    // Tab -1 (a click on no tab) and the history list cannot be locked, renamed or deleted.
    const bool editable = tab >= 0 && name != kHistory;
    menuAction("popupmenu_tabs_lock")->setEnabled(editable);
    menuAction("popupmenu_tabs_rename")->setEnabled(editable);
    menuAction("popupmenu_tabs_delete")->setEnabled(editable);
    // Undo reloads the current selection, so it is offered only on the tab that is current.
    menuAction("popupmenu_tabs_undo")->setEnabled(tab >= 0 && tab == m_bar->currentIndex());
    menuAction("popupmenu_tabs_clearhistory")->setVisible(tab >= 0 && name == kHistory);
}

void ServerListTabs::openPrompt(const QString &panel, int tab)
{
    Tdialog *d = m_parts.dialog;
    if (!d)
        return;
    // The tab's name is kept as it is now. onDialogAnswer acts only if the answered index still
    // has this name, so a list shifted by a rebuild in the meantime is never deleted or renamed by
    // mistake.
    m_promptTab = m_lists.nameAt(tab);
    // Only the delete panel is given the list's name.
    d->selectPanel(panel, panel == QLatin1String("serverlist_del") ? m_promptTab : QString());
    // The index comes back in onDialogAnswer as response.index.
    d->response().index = tab;
    if (panel == QLatin1String("serverlist_add"))
        d->edit(panel)->setText(QStringLiteral("My First Serverlist"));
    else if (panel == QLatin1String("serverlist_rename"))
        d->edit(panel)->setText(m_promptTab);
    d->show();
}

void ServerListTabs::fillTabs()
{
    // Blocked so that emptying and refilling the strip does not fire currentChanged, which would
    // save and load lists.
    const QSignalBlocker block(m_bar);
    while (m_bar->count() > 0)
        m_bar->removeTab(m_bar->count() - 1);
    const QIcon padlock = panelicons::padlock();
    for (int i = 0; i < m_lists.count(); ++i) {
        const int t = m_bar->addTab(m_lists.nameAt(i));
        if (m_lists.isLocked(i))
            m_bar->setTabIcon(t, padlock);
    }
}

void ServerListTabs::rebuild_tabs()
{
    m_lists.rebuild();
    fillTabs();
}

void ServerListTabs::select_tab(const QString &name)
{
    const int i = m_lists.indexOf(name);
    if (i < 0)
        return;
    // A selection made here loads nothing; callers that want the list shown call load_current
    // themselves.
    const QSignalBlocker block(m_bar);
    m_bar->setCurrentIndex(i);
}

void ServerListTabs::select_last_tab()
{
    if (m_parts.settings)
        select_tab(m_parts.settings->string(SettingKey::lastlist));
}

void ServerListTabs::save_current()
{
    debugLog(LevelMilestone, QStringLiteral("TServerListFuncs.select_before procedure called"));
    // The list the tree holds is saved under its own name, whichever tab the
    // strip shows by now.
    const QString name = m_shown;
    // m_shown is used, not selectedName: when onCurrentChanged runs, the strip already points at
    // the new tab. Empty names, system lists and a missing model are never saved.
    if (name.isEmpty() || ListTabSet::isSystemList(name) || !m_parts.model)
        return;
    if (m_lists.isLocked(m_lists.indexOf(name))) {
        debugLog(LevelVerbose, QStringLiteral("Serverlist Save Cancelled - tab is locked."));
        return;
    }
    debugLog(LevelVerbose, QStringLiteral("Saving Current Serverlist..."));
    const QString path = m_lists.filePath(name);
    // load_current sets this flag when the file held lines it could not read.
    if (m_keepOriginal) {
        // Lines the list could not read would vanish with this save: the
        // file as it was is kept beside it first (not as a ".lst", so it
        // does not become a tab).
        const QString copy =
            m_lists.directory() + QLatin1Char('/') + name + QStringLiteral(" (unreadable lines) ") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".txt");
        // The copy's name carries the time to the second. If the copy cannot be made, the save is
        // abandoned and the flag stays set, so the file keeps its lines and the next save tries
        // again.
        if (!QFile::exists(copy) && !QFile::copy(path, copy)) {
            debugLog(LevelAlert,
                     QStringLiteral("Serverlist Save Cancelled - could not keep a copy of ") + path);
            return;
        }
        debugLog(LevelAlert, QStringLiteral("The previous file of the serverlist was kept as ") + copy);
        // Cleared after one copy, so later saves of the same load overwrite the file directly.
        m_keepOriginal = false;
    }
    const auto rows = listFileRows(*m_parts.model);
    const auto r = ListExporter::exportFile(ExportFormat::List, path, rows);
    if (!r.ok)
        return;
    debugLog(LevelVerbose, QStringLiteral("Save Complete."));
}

void ServerListTabs::load_current(bool keep)
{
    ServerListModel *model = m_parts.model;
    if (!model)
        return;
    if (m_parts.servers)
        m_parts.servers->stop();
    debugLog(LevelMilestone, QStringLiteral("ServerListFuncs.select_after called"));
    // Each category's expansion is read before clear_list and put back once the entries are in.
    // The view's model-reset handler marks every category collapsed.
    std::array<bool, kCategoryCount> expanded{};
    ServerListView *view = m_parts.view;
    if (keep && view)
        for (int c = 0; c < kCategoryCount; ++c)
            expanded[std::size_t(c)] = view->isExpanded(model->categoryIndex(ServerCategory(c)));
    model->clear_list();
    debugLog(LevelVerbose, QStringLiteral("Loading Serverlist..."));
    const QString name = selectedName();
    // Set even when empty; save_current then saves nothing.
    m_shown = name;
    if (!name.isEmpty()) {
        ListImporter importer;
        ImportResult r = importer.importFile(m_lists.filePath(name));
        // The flag is set by any unreadable line, a read error, or a non-empty file in an
        // unrecognised format. For example, 10 lines with 2 bad gives badLineCount 2, so the next
        // save_current first keeps a copy of the file.
        m_keepOriginal = r.badLineCount > 0 || !r.error.isEmpty() ||
                         (r.lines > 0 && r.format == ImportFormat::Unrecognised);
        if (m_keepOriginal)
            debugLog(LevelAlert, QStringLiteral("Serverlist \"") + name + QStringLiteral("\": ") +
                                     ListImporter::problemText(m_lists.filePath(name), r));
        addListEntries(*model, std::move(r.entries));
        // "lastlist" changes only when a named list was loaded.
        if (m_parts.settings)
            m_parts.settings->setString(SettingKey::lastlist, name);
    }
    if (view) {
        if (keep)
            for (int c = 0; c < kCategoryCount; ++c)
                view->setExpanded(model->categoryIndex(ServerCategory(c)), expanded[std::size_t(c)]);
        // alwaysShowFiltered reopens "filtered" even if it was kept collapsed.
        if (model->options().alwaysShowFiltered)
            view->expand(model->categoryIndex(ServerCategory::Filtered));
    }
    debugLog(LevelVerbose, QStringLiteral("Load Complete."));
    // The filter pass runs once all entries are in. listLoaded follows, and its name may be empty.
    if (m_filterPass)
        m_filterPass();
    emit listLoaded(name);
}

void ServerListTabs::show_last_list(bool keep)
{
    const QString last = m_parts.settings ? m_parts.settings->string(SettingKey::lastlist) : QString();
    // Falls back to tab 0 when the remembered list is unset, no longer a tab, or its file is gone.
    // With no tabs, the current index stays -1 and load_current loads nothing.
    if (!last.isEmpty() && m_lists.indexOf(last) >= 0 && QFile::exists(m_lists.filePath(last))) {
        select_tab(last);
    } else if (m_bar->count() > 0) {
        const QSignalBlocker block(m_bar);
        m_bar->setCurrentIndex(0);
    }
    load_current(keep);
}

void ServerListTabs::toggle_lock(int position)
{
    if (position < 0 || position >= m_lists.count())
        return;
    if (m_lists.isLocked(position)) {
        m_lists.setLocked(position, false);
        return;
    }
    // Locking first saves the shown list, whichever tab is being locked, so the tree's edits reach
    // its file while it may still be written. Unlocking saves nothing.
    save_current();
    m_lists.setLocked(position, true);
}

bool ServerListTabs::selected_transferlist(const QString &name)
{
    const QString path = m_lists.filePath(name);
    // The target file must already exist; it is never created here.
    if (name.isEmpty() || !QFile::exists(path) || !m_parts.view || !m_parts.model)
        return false;
    const auto nodes = m_parts.view->selectedServerNodes();
    if (nodes.empty())
        return false;
    QByteArray lines;
    for (const auto *n : nodes)
        lines += NativeListFormat::formatLine(int(ServerListModel::categoryOf(n)), *n->data.server) + "\r\n";
    QFile in(path);
    QByteArray contents;
    bool ok = in.open(QIODevice::ReadOnly);
    if (ok) {
        contents = in.readAll();
        ok = in.error() == QFileDevice::NoError;
        in.close();
    }
    if (ok) {
        // A file ending without a newline gets one, so the first appended server does not join its
        // last line. For example, "a" becomes "a\r\n" followed by the new lines.
        if (!contents.isEmpty() && !contents.endsWith('\n') && !contents.endsWith('\r'))
            contents += "\r\n";
        contents += lines;
        QSaveFile out(path);
        // QSaveFile writes a temporary file and replaces the target only on commit(). A failed
        // write leaves the list's file as it was.
        ok = out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size() && out.commit();
    }
    // The servers leave the tree only once they are safe in the other list.
    if (!ok) {
        debugLog(LevelMilestone, QStringLiteral("TServerListFuncs.selected_transferlist failed."));
        return false;
    }
    m_parts.model->deleteNodes(nodes);
    return true;
}

void ServerListTabs::restoreSettings()
{
    if (!m_parts.settings)
        return;
    m_lists.setLockText(m_parts.settings->string(SettingKey::tablock));
    const QString selected = selectedName();
    // The strip is rebuilt so padlocks match the restored lock text. The tab is then re-selected
    // by name, because the rebuild resets the index.
    rebuild_tabs();
    select_tab(selected);
}

void ServerListTabs::saveSettings() const
{
    if (m_parts.settings)
        m_parts.settings->setString(SettingKey::tablock, m_lists.lockText());
}

bool ServerListTabs::addList(const QString &name)
{
    if (!m_lists.create(name)) {
        debugLog(LevelAlert, QStringLiteral("Could not create the serverlist \"") + name + QLatin1Char('"'));
        return false;
    }
    // A lock slot is inserted at the new file's place among the list files, so the flags of the
    // existing lists move with them.
    const int p =
        int(ListTabSet::listFiles(m_lists.directory()).indexOf(name + QLatin1String(ListTabSet::kExtension)));
    if (p >= 0)
        m_lists.insertLockAt(p);
    rebuild_tabs();
    // The new tab may shift the others, so the shown list is selected again by name.
    select_tab(m_shown);
    return true;
}

bool ServerListTabs::deleteList(int d)
{
    const QString name = m_lists.nameAt(d);
    if (name.isEmpty() || name == kHistory || m_lists.isLocked(d))
        return false;
    // Worked out before the file is removed, while the name can still be compared.
    const bool wasShown = name == m_shown;
    if (!m_lists.remove(name)) {
        debugLog(LevelAlert, QStringLiteral("Could not delete the serverlist \"") + name + QLatin1Char('"'));
        return false;
    }
    // m_shown is cleared, so the load below saves nothing under the deleted name.
    if (m_parts.model && wasShown) {
        m_parts.model->clear_list();
        m_shown.clear();
    }
    m_lists.removeLockAt(d);
    rebuild_tabs();
    if (!wasShown) {
        select_tab(m_shown);
        return true;
    }
    // The shown list itself went: its neighbour is shown instead.
    {
        const QSignalBlocker block(m_bar);
        // The same place, clamped to the last tab. For example, deleting tab 3 of 4 shows tab 2.
        // With no tabs left the index is -1, and load_current loads nothing.
        m_bar->setCurrentIndex(std::min(d, m_bar->count() - 1));
    }
    load_current(true);
    return true;
}

bool ServerListTabs::renameList(int r, const QString &newName)
{
    const QString old = m_lists.nameAt(r);
    // Renaming to the same name is refused, as is renaming the history list.
    if (old.isEmpty() || old == kHistory || old == newName)
        return false;
    // Lock flags belong to lists, not to places in the strip: renaming
    // re-sorts the tabs, and a flag left behind would lock the wrong list.
    QStringList locked = lockedNames();
    if (!m_lists.rename(old, newName)) {
        debugLog(LevelAlert, QStringLiteral("Could not rename the serverlist \"") + old + QLatin1Char('"'));
        return false;
    }
    // The lock travels with the list under its new name.
    if (locked.removeAll(old) > 0)
        locked.append(newName);
    rebuildKeepingLocks(locked);
    if (m_shown == old) {
        m_shown = newName;
        if (m_parts.settings)
            m_parts.settings->setString(SettingKey::lastlist, newName);
    }
    select_tab(m_shown);
    return true;
}

void ServerListTabs::onCurrentChanged(int index)
{
    // Ignores tab changes that arrive while a save and load are already running.
    if (m_switching)
        return;
    if (m_parts.progressWindow && m_parts.progressWindow->isVisible()) {
        // A long operation owns the list: stay on the shown tab.
        const QSignalBlocker block(m_bar);
        // Moved back to the shown list's tab with signals blocked, so nothing is saved or loaded.
        m_bar->setCurrentIndex(m_lists.indexOf(m_shown));
        return;
    }
    m_switching = true;
    // The old list is saved before the new selection loads. Index -1 (no tabs left) only saves.
    save_current();
    if (index >= 0)
        load_current(true);
    m_switching = false;
}

void ServerListTabs::onDialogAnswer(const Tdialogresponse &response, int result)
{
    // A result below 1 is a cancelled prompt.
    if (result < 1)
        return;
    switch (response.type) {
    case Tdialog::ServerlistAdd:
        addList(response.text.trimmed());
        break;
    case Tdialog::ServerlistDel:
        if (m_lists.nameAt(response.index) == m_promptTab)
            deleteList(response.index);
        break;
    case Tdialog::ServerlistRename:
        if (m_lists.nameAt(response.index) == m_promptTab)
            renameList(response.index, response.text.trimmed());
        break;
    default:
        break;
    }
}

QStringList ServerListTabs::lockedNames() const
{
    QStringList names;
    for (int i = 0; i < m_lists.count(); ++i)
        if (m_lists.isLocked(i))
            names.append(m_lists.nameAt(i));
    return names;
}

void ServerListTabs::rebuildKeepingLocks(const QStringList &locked)
{
    m_lists.rebuild();
    // Every slot up to kMaxLocks is rewritten. Slots without a list are cleared, named lists keep
    // their lock, and system lists are always locked.
    for (int i = 0; i < ListTabSet::kMaxLocks; ++i) {
        const QString name = m_lists.nameAt(i);
        m_lists.setLocked(i, !name.isEmpty() && (locked.contains(name) || ListTabSet::isSystemList(name)));
    }
    fillTabs();
}

void ServerListTabs::historyChanged()
{
    // The history file comes and goes in front of the other lists; their
    // locks stay with them.
    rebuildKeepingLocks(lockedNames());
    select_tab(m_shown);
    // A cleared history that is on show leaves an empty tree.
    if (m_shown == kHistory && !QFile::exists(m_lists.filePath(kHistory)) && m_parts.model) {
        m_parts.model->clear_list();
        m_shown.clear();
        {
            const QSignalBlocker block(m_bar);
            m_bar->setCurrentIndex(0);
        }
        load_current(true);
    }
}

} // namespace vantix
