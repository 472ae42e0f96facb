// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/gui/FilterMenu.h"

#include "filters/ActiveFilter.h"
#include "filters/QuickFilters.h"
#include "filters/gui/Tfilterbuilder.h"
#include "parsing/ServerFilter.h"
#include "services/DebugLog.h"
#include "services/Settings.h"
#include "services/TbrandingInfo.h"
#include "ui/Tdialog.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolBar>

namespace vantix {

namespace {
// The name of the pseudo-filter that means no filtering. Selector text is compared against it
// throughout this file.
const QString kNoFilter = QString::fromLatin1(kNoFilterName);
} // namespace

// Builds the selector, the Filters menu and the builder wiring, then fills the selector from the
// store. Nothing is activated here; restore_last_filter or select does that.
FilterMenu::FilterMenu(Parts parts, Hooks hooks, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_hooks(std::move(hooks)), m_store(m_parts.installDir),
      m_builder(std::make_unique<Tfilterbuilder>())
{
    QWidget *owner = m_parts.window;
    m_selector = new QComboBox(owner);
    m_selector->setObjectName(QStringLiteral("toolbar_filterlist_select"));
    m_selector->setEditable(false);
    m_selector->setAccessibleName(QStringLiteral("Active filter"));
    m_selector->setAccessibleDescription(QStringLiteral("The filter that sorts servers into filtered and "
                                                        "unfiltered"));
    m_selector->setMinimumContentsLength(18);
    m_selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // QComboBox emits activated only for the user's own choices, not for index changes made in
    // code.
    connect(m_selector, &QComboBox::activated, this, [this] { activate(); });

    m_menu = new QMenu(QStringLiteral("F&ilters"), owner);
    m_menu->setObjectName(QStringLiteral("menu_filters"));
    // Each action gets an object name, so action() can find it later by that name.
    auto add = [this](const char *name, const QString &text, void (FilterMenu::*slot)()) {
        QAction *a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("filter_menu_add", QStringLiteral("&Add a New Filter"), &FilterMenu::addFilter);
    add("filter_menu_edit", QStringLiteral("&Edit Current Filter"), &FilterMenu::editCurrent);
    add("filter_menu_rename", QStringLiteral("&Rename Current Filter"), &FilterMenu::renameCurrent);
    add("filter_menu_delete", QStringLiteral("&Delete Current Filter"), &FilterMenu::deleteCurrent);
    m_menu->addSeparator();
    QAction *refilterAction =
        add("filter_menu_refilter", QStringLiteral("Re&Filter this list (F6)"), &FilterMenu::refilter);
    refilterAction->setShortcut(QKeySequence(Qt::Key_F6));
    refilterAction->setShortcutContext(Qt::WindowShortcut);
    // Each time the menu opens, Edit, Rename and Delete are enabled only when a real filter is
    // selected rather than "No-Filter".
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        const bool real = currentName() != kNoFilter;
        action("filter_menu_edit")->setEnabled(real);
        action("filter_menu_rename")->setEnabled(real);
        action("filter_menu_delete")->setEnabled(real);
    });

    // Without a main window, the menu and selector are still built but are not placed anywhere.
    if (m_parts.window) {
        m_parts.window->addAction(refilterAction); // F6 works while the menu is closed
        m_parts.window->menuBar()->addMenu(m_menu);
        // The selector joins the main panel's toolbar when that exists; otherwise a separate
        // Filters toolbar is created for it.
        QToolBar *bar = m_parts.window->findChild<QToolBar *>(QStringLiteral("toolbar_mainpanel"));
        if (!bar) {
            bar = m_parts.window->addToolBar(QStringLiteral("Filters"));
            bar->setObjectName(QStringLiteral("toolbar_filters"));
        }
        bar->addWidget(m_selector);
    }
    if (m_parts.dialog)
        connect(m_parts.dialog, &Tdialog::answered, this, &FilterMenu::onDialogAnswer);

    // The builder shares the active-filter object, and accepted edits come back through
    // onBuilderAccepted.
    m_builder->setActiveFilter(m_parts.active);
    m_builder->setWebSite(Branding::active().home_page);
    connect(m_builder.get(), &Tfilterbuilder::accepted, this, &FilterMenu::onBuilderAccepted);
    build_filter_list();
}

FilterMenu::~FilterMenu() = default;

QAction *FilterMenu::action(const char *objectName) const
{
    // Returns null for any name not added in the constructor.
    return m_menu->findChild<QAction *>(QLatin1String(objectName));
}

QString FilterMenu::currentName() const
{
    return m_selector->currentText();
}

void FilterMenu::build_filter_list()
{
    // While the items are replaced, no combo signal reaches any listener. The items come in the
    // order the store gives them.
    const QSignalBlocker block(m_selector);
    m_selector->clear();
    m_selector->addItems(m_store.selectorItems());
}

void FilterMenu::setSelectorText(const QString &name)
{
    const QSignalBlocker block(m_selector);
    // Matching is exact and case-sensitive. A name not yet listed causes one rebuild from the
    // store, and if it is still missing the first entry is selected.
    int at = m_selector->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        build_filter_list();
        at = m_selector->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    m_selector->setCurrentIndex(at < 0 ? 0 : at);
}

void FilterMenu::restore_last_filter()
{
    // "No-Filter" is selected first, so a missing, empty or vanished last name leaves that
    // selection. activate() then runs on whatever ends up selected.
    const QString last = m_parts.settings ? m_parts.settings->string(SettingKey::lastfilter) : QString();
    setSelectorText(kNoFilter);
    if (!last.isEmpty() && last != kNoFilter && m_store.exists(last))
        setSelectorText(last);
    activate();
}

bool FilterMenu::select(const QString &name)
{
    // "No-Filter" is always accepted. Any other name must be a valid name that exists in the
    // store; otherwise nothing changes and false is returned.
    if (name != kNoFilter && (!FilterStore::isValidName(name) || !m_store.exists(name)))
        return false;
    setSelectorText(name);
    activate();
    return true;
}

void FilterMenu::activate()
{
    // The name is stored as the last filter and set on the active filter before any loading, so it
    // stays recorded even when loading below fails.
    const QString name = currentName();
    debugLog(LevelVerbose, QStringLiteral("Loading Filter..."));
    if (m_parts.settings)
        m_parts.settings->setString(SettingKey::lastfilter, name);
    if (m_parts.active)
        m_parts.active->setName(name);

    if (name == kNoFilter) {
        // The text stays: the join window still runs it when it is not empty.
        notifyActivated();
        runPassUnlessQuiet();
        return;
    }
    // Loading order: the text goes to the active filter and the builder, listeners are told, then
    // the builder test-compiles. An invalid filter only warns, and the list pass is skipped.
    if (m_store.exists(name)) {
        QString error;
        const std::optional<QString> text = m_store.load(name, &error);
        if (!text) {
            // A read failure is only logged; no notification and no list pass follow.
            debugLog(LevelAlert, error);
            return;
        }
        if (m_parts.active)
            m_parts.active->setText(*text);
        m_builder->setText(*text);
        notifyActivated();
        if (!m_builder->testCompile())
            showMessage(QStringLiteral("Warning : The currently selected filter is invalid."));
        else
            runPassUnlessQuiet();
        return;
    }
    debugLog(LevelAlert, QStringLiteral("Filter file does not exist - rebuilding"));
    // The rebuild drops the vanished name. The activate below then takes the "No-Filter" branch,
    // so it recurses at most once.
    build_filter_list();
    // A name without a file must not stay active with the parser threads
    // still sorting by the filter before it: fall back to "No-Filter".
    if (name != kNoFilter && currentName() == kNoFilter)
        activate();
}

void FilterMenu::saveNewFilter(const QString &name, const QString &text)
{
    // An existing name, "No-Filter" included, is not overwritten: the selection switches to that
    // filter and the given text is dropped.
    if (m_selector->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        debugLog(LevelAlert, QStringLiteral("Filter name already exists, switching to existing filter"));
        setSelectorText(name);
        activate();
        return;
    }
    QString why;
    // why gets the reason from whichever check fails first, and an invalid name stops before
    // anything is written.
    if (!FilterStore::isValidName(name, &why) || !m_store.save(name, text, &why)) {
        showMessage(why);
        return;
    }
    // The text is set before the rebuild, and activate() then loads it again from the store under
    // the new name.
    if (m_parts.active)
        m_parts.active->setText(text);
    m_builder->setText(text);
    build_filter_list();
    setSelectorText(name);
    activate();
}

void FilterMenu::addFilter()
{
    openPrompt(QStringLiteral("filter_add"));
}

void FilterMenu::editCurrent()
{
    const QString name = currentName();
    // The builder opens with the active filter's text as held in memory, not a fresh read from the
    // store.
    if (name == kNoFilter || !m_parts.active)
        return;
    m_builder->showFilter(name, m_parts.active->text());
}

void FilterMenu::renameCurrent()
{
    if (currentName() == kNoFilter)
        return;
    openPrompt(QStringLiteral("filter_rename"));
}

void FilterMenu::deleteCurrent()
{
    if (currentName() == kNoFilter)
        return;
    openPrompt(QStringLiteral("filter_del"));
}

void FilterMenu::refilter()
{
    // Every hook is optional; an unset one turns the call into nothing.
    if (m_hooks.wholeListPass)
        m_hooks.wholeListPass();
}

void FilterMenu::openPrompt(const QString &panel)
{
    Tdialog *d = m_parts.dialog;
    if (!d)
        return;
    // Remembers which filter the prompt is about, because the selection may change before the
    // answer arrives. onDialogAnswer acts on this name.
    m_promptFilter = currentName();
    d->selectPanel(panel);
    // Only the rename panel is prefilled, with the current name.
    if (panel == QLatin1String("filter_rename"))
        d->edit(panel)->setText(m_promptFilter);
    d->show();
}

void FilterMenu::onDialogAnswer(const Tdialogresponse &response, int result)
{
    // A result below 1 means the prompt was dismissed, and nothing changes.
    if (result < 1)
        return;
    const QString asked = m_promptFilter;
    switch (response.type) {
    case Tdialog::FilterAdd: {
        // The name is trimmed, and a new filter starts with the default text.
        const QString name = response.text.trimmed();
        saveNewFilter(name, QuickFilters::defaultText());
        // An existing name ("No-Filter" too) only switched to it.
        if (currentName() == name)
            editCurrent();
        return;
    }
    case Tdialog::FilterRename: {
        const QString to = response.text.trimmed();
        // Nothing happens when the prompt had no real filter or the new name equals the old one.
        if (asked == kNoFilter || asked.isEmpty() || to == asked)
            return;
        QString why;
        if (!FilterStore::isValidName(to, &why) || !m_store.rename(asked, to, &why)) {
            showMessage(why);
            return;
        }
        // After a rename, the list is rebuilt and the new name is selected and activated, which
        // reloads its text from the store.
        build_filter_list();
        setSelectorText(to);
        activate();
        return;
    }
    case Tdialog::FilterDel: {
        if (asked == kNoFilter || asked.isEmpty())
            return;
        QString why;
        if (!m_store.remove(asked, &why)) {
            showMessage(why);
            return;
        }
        // The selection is read before the rebuild, because the rebuild clears the combo.
        const QString current = currentName();
        build_filter_list();
        if (!m_parts.active || m_parts.active->name() != asked) {
            // The prompt was about a filter no longer selected.
            setSelectorText(current);
            return;
        }
        // The deleted filter's text must not go on adding game arguments
        // at join time; the list falls back to "No-Filter".
        m_parts.active->setText(QString());
        setSelectorText(kNoFilter);
        activate();
        return;
    }
    default:
        return;
    }
}

void FilterMenu::onBuilderAccepted(const QString &name, const QString &text)
{
    // Empty names and "No-Filter" are never saved from the builder.
    if (name.isEmpty() || name == kNoFilter)
        return;
    QString why;
    // The text is saved first; only on success does the active filter take the new name and text.
    if (!m_store.save(name, text, &why)) {
        showMessage(why);
        return;
    }
    if (m_parts.active) {
        m_parts.active->setName(name);
        m_parts.active->setText(text);
    }
    // Selecting with signals blocked skips activate(), which would otherwise reload from the store
    // and test-compile again.
    setSelectorText(name);
    // Same name, new text: the parser threads and the list recompile.
    notifyActivated();
    // Unlike activate(), this pass runs even when the quiet hook would refuse it.
    if (m_hooks.wholeListPass)
        m_hooks.wholeListPass();
}

void FilterMenu::runPassUnlessQuiet()
{
    // When the quiet hook is set and returns true, the whole-list pass is suppressed.
    if (m_hooks.quiet && m_hooks.quiet())
        return;
    if (m_hooks.wholeListPass)
        m_hooks.wholeListPass();
}

void FilterMenu::notifyActivated()
{
    // Both a hook and an active filter are needed; without either, no one is told.
    if (m_hooks.activated && m_parts.active)
        m_hooks.activated(m_parts.active->name(), m_parts.active->text());
}

void FilterMenu::showMessage(const QString &text)
{
    // Every message is logged. It is shown through the message hook when one is set, and in a
    // warning box otherwise.
    debugLog(LevelAlert, text);
    if (m_hooks.message) {
        m_hooks.message(text);
        return;
    }
    // open() shows the box without blocking, and WA_DeleteOnClose frees it once closed, so nothing
    // here keeps hold of it.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vantix4"), text, QMessageBox::Ok,
                                m_parts.window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace vantix
