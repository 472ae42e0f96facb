// SPDX-License-Identifier: GPL-3.0-or-later
// The filter selector, menu commands and editor window over filter files in
// a temporary installation folder.
#include "filters/ActiveFilter.h"
#include "filters/QuickFilters.h"
#include "filters/gui/FilterCodeEditor.h"
#include "filters/gui/FilterMenu.h"
#include "filters/gui/QuickFilterActions.h"
#include "filters/gui/Tfilterbuilder.h"
#include "serverlist/gui/RuleListPanel.h"
#include "services/DebugLog.h"
#include "services/Settings.h"
#include "ui/Tdialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Wraps a statement body in the same unit skeleton the quick filters use, so every filter written
// here is a complete unit.
QString unit(const QString &body)
{
    return QStringLiteral("unit FilterServerlist;\n  function DoFilter: boolean;\n  begin\n") + body +
           QStringLiteral("\n  end;\nend.\n");
}

// Decodes the file as UTF-8; a file that cannot be opened gives an empty string, which then fails
// the comparison instead of crashing.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Truncates so an existing file is replaced, then writes UTF-8; as in the other helper,
// ASSERT_TRUE only leaves this function.
void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Collects the combo box texts in display order, so a whole selector can be compared with one
// QStringList.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A window with a main toolbar, the prompt dialog and the filter menu, its
// hooks recorded.
struct Rig
{
    // Declared first so the temporary folder exists before the settings open inside it; members
    // are built in declaration order and destroyed in reverse.
    QTemporaryDir dir;
    // Settings live under the temporary folder, so the tests never read or write a real
    // configuration.
    std::unique_ptr<Settings> settings = Settings::openDirectory(dir.path() + "/config", true);
    QMainWindow window;
    // The dialog takes the window as its parent, so the window must be declared before it.
    Tdialog dialog{&window};
    ActiveFilter active;
    // Receives both the menu's message hook and the editor's, so tests can count every warning
    // shown to the user in one place.
    QStringList messages;
    // Each activation as a pair of name and filter text, newest last.
    QList<QPair<QString, QString>> activations;
    // Counts calls of the wholeListPass hook, one for each refilter of the server list.
    int passes = 0;
    // Returned by the quiet hook; when true, activation runs no whole-list pass, as during
    // start-up.
    bool quiet = false;
    // Held by pointer so it can be built in the constructor body after the files are written; as
    // the last member it is destroyed first, before the parts it points to.
    std::unique_ptr<FilterMenu> menu;

    explicit Rig(const QMap<QString, QString> &files = {})
    {
        // The filter files must exist before the menu is built, because the selector is filled at
        // that point.
        for (auto it = files.begin(); it != files.end(); ++it)
            writeText(path(it.key()), it.value());
        // The menu looks for this toolbar to hold its selector; the first test checks that the
        // selector ends up on it.
        window.addToolBar(QStringLiteral("Servers"))->setObjectName(QStringLiteral("toolbar_mainpanel"));
        FilterMenu::Parts parts{&window, &dialog, settings.get(), &active, dir.path()};
        FilterMenu::Hooks hooks;
        hooks.activated = [this](const QString &n, const QString &t) { activations.append({n, t}); };
        hooks.wholeListPass = [this] { ++passes; };
        hooks.quiet = [this] { return quiet; };
        hooks.message = [this](const QString &m) { messages << m; };
        menu = std::make_unique<FilterMenu>(std::move(parts), std::move(hooks));
        // Editor messages go to the same list as menu messages.
        menu->builder()->setMessage([this](const QString &m) { messages << m; });
    }
    QString path(const QString &file) const { return dir.path() + QLatin1Char('/') + file; }
    // Answers the prompt that is showing with OK after typing text.
    void answer(const QString &text = {})
    {
        // A null text leaves the field as it is, so answer() with no argument only confirms, which
        // is what the delete prompt needs.
        if (QLineEdit *e = dialog.edit(dialog.currentPanel()); e && !text.isNull())
            e->setText(text);
        dialog.pressOk();
    }
};

// A valid filter that uses no rule match, used as the body of most test files.
const QString kLowPing = unit(QStringLiteral("    result := ping < 100;"));

} // namespace

TEST(FilterMenu, SelectorListsFilterFilesAndSitsOnTheMainToolbar)
{
    Rig r({{"Zeta.flt", kLowPing}, {"alpha.flt", kLowPing}, {"Old.flt.bak", kLowPing}, {"notes.txt", "x"}});
    // The order ignores case ("alpha" before "Old"), "Old.flt.bak" is listed as "Old", and
    // notes.txt is left out.
    EXPECT_EQ(items(r.menu->selector()), (QStringList{"No-Filter", "alpha", "Old", "Zeta"}));
    EXPECT_EQ(r.menu->selector()->objectName(), QStringLiteral("toolbar_filterlist_select"));
    auto *bar = r.window.findChild<QToolBar *>(QStringLiteral("toolbar_mainpanel"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(r.menu->selector()->parentWidget(), bar);
    bool inMenuBar = false;
    for (QAction *a : r.window.menuBar()->actions())
        inMenuBar = inMenuBar || a->menu() == r.menu->menu();
    EXPECT_TRUE(inMenuBar);
    // The '&' mnemonic markers are removed before the menu text is compared.
    EXPECT_EQ(r.menu->action("filter_menu_refilter")->text().remove(QLatin1Char('&')),
              QStringLiteral("ReFilter this list (F6)"));
    EXPECT_EQ(r.menu->action("filter_menu_refilter")->shortcut(), QKeySequence(Qt::Key_F6));
    // Triggering ReFilter calls the wholeListPass hook exactly once.
    r.menu->action("filter_menu_refilter")->trigger();
    EXPECT_EQ(r.passes, 1);
}

TEST(FilterMenu, RestoreAndSelectActivateTheFile)
{
    Rig r({{"Low ping.flt", kLowPing}});
    // The saved last filter names a file that does not exist.
    r.settings->setString(SettingKey::lastfilter, QStringLiteral("Gone"));
    r.quiet = true; // start-up: no pass
    // Restoring falls back to "No-Filter"; because quiet is set, no pass runs.
    r.menu->restore_last_filter();
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("No-Filter"));
    EXPECT_EQ(r.active.name(), QStringLiteral("No-Filter"));
    EXPECT_EQ(r.passes, 0);

    r.quiet = false;
    ASSERT_TRUE(r.menu->select(QStringLiteral("Low ping")));
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("Low ping"));
    EXPECT_EQ(r.active.text(), kLowPing);
    // kLowPing contains no rulematch identifier, so rulesUsed comes out false.
    EXPECT_FALSE(r.active.rulesUsed()); // recomputed by the test compile
    EXPECT_EQ(r.settings->string(SettingKey::lastfilter), QStringLiteral("Low ping"));
    ASSERT_FALSE(r.activations.isEmpty());
    EXPECT_EQ(r.activations.last(), qMakePair(QStringLiteral("Low ping"), kLowPing));
    EXPECT_EQ(r.passes, 1);
    // A valid filter produces no warning.
    EXPECT_TRUE(r.messages.isEmpty());

    // "No-Filter" keeps the text for the join window.
    ASSERT_TRUE(r.menu->select(QStringLiteral("No-Filter")));
    EXPECT_EQ(r.active.text(), kLowPing);
    // Switching to "No-Filter" still triggers a refilter.
    EXPECT_EQ(r.passes, 2);
    EXPECT_FALSE(r.menu->select(QStringLiteral("Missing")));
    // Selecting an unknown name, or a name containing a path, fails.
    EXPECT_FALSE(r.menu->select(QStringLiteral("../Low ping")));
}

TEST(FilterMenu, InvalidFilterWarnsAndRunsNoPass)
{
    Rig r({{"Broken.flt", unit(QStringLiteral("    result := ;"))}});
    ASSERT_TRUE(r.menu->select(QStringLiteral("Broken")));
    // An invalid filter still becomes active under its own name, but a warning is shown and no
    // pass runs.
    EXPECT_EQ(r.messages, QStringList{QStringLiteral("Warning : The currently selected filter is invalid.")});
    EXPECT_EQ(r.passes, 0);
    EXPECT_EQ(r.active.name(), QStringLiteral("Broken"));
}

TEST(FilterMenu, FileGoneFallsBackToNoFilter)
{
    Rig r({{"Low ping.flt", kLowPing}});
    ASSERT_TRUE(r.menu->select(QStringLiteral("Low ping")));
    ASSERT_TRUE(QFile::remove(r.path("Low ping.flt")));
    std::vector<QString> lines;
    // DebugLog lines are captured only while activate() runs, to look for the rebuild notice.
    auto c = QObject::connect(&DebugLog::instance(), &DebugLog::line,
                              [&](int, const QString &t) { lines.push_back(t); });
    r.menu->activate(); // the selector's change event with the old name
    QObject::disconnect(c);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), QStringLiteral("Filter file does not exist - rebuilding")),
        lines.end());
    // The list is rebuilt from a folder that is now empty, so only "No-Filter" is left, and it
    // becomes active.
    EXPECT_EQ(items(r.menu->selector()), QStringList{"No-Filter"});
    EXPECT_EQ(r.active.name(), QStringLiteral("No-Filter"));
    EXPECT_EQ(r.activations.last().first, QStringLiteral("No-Filter"));
}

TEST(FilterMenu, AddCreatesTheDefaultFilterAndOpensTheEditor)
{
    Rig r;
    r.menu->action("filter_menu_add")->trigger();
    // The add command shows the "filter_add" prompt.
    EXPECT_EQ(r.dialog.currentPanel(), QStringLiteral("filter_add"));
    r.answer(QStringLiteral("Mine"));
    // The new file holds the default filter text; it is selected and activated, and the editor
    // opens on it.
    EXPECT_EQ(readText(r.path("Mine.flt")), QuickFilters::defaultText());
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("Mine"));
    EXPECT_EQ(r.active.text(), QuickFilters::defaultText());
    EXPECT_TRUE(r.menu->builder()->isVisible());
    EXPECT_EQ(r.menu->builder()->nameLabel()->text(), QStringLiteral("Mine"));
    EXPECT_EQ(r.menu->builder()->text(), QuickFilters::defaultText());
    // Cancel closes the editor before the second add starts.
    r.menu->builder()->pressCancel();

    // An existing name, "No-Filter" included, switches to it.
    std::vector<QString> lines;
    auto c = QObject::connect(&DebugLog::instance(), &DebugLog::line,
                              [&](int, const QString &t) { lines.push_back(t); });
    // Answering with a name that already exists, here "No-Filter", logs a notice and switches to
    // it, writing no file and leaving the editor closed.
    r.menu->addFilter();
    r.answer(QStringLiteral("No-Filter"));
    QObject::disconnect(c);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        QStringLiteral("Filter name already exists, switching to existing filter")),
              lines.end());
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("No-Filter"));
    EXPECT_FALSE(r.menu->builder()->isVisible());
    EXPECT_FALSE(QFile::exists(r.path("No-Filter.flt")));
}

TEST(FilterMenu, RenameKeepsTheTextAndRefusesToOverwrite)
{
    Rig r({{"Old.flt", kLowPing}, {"Other.flt", unit(QStringLiteral("    result := true;"))}});
    ASSERT_TRUE(r.menu->select(QStringLiteral("Old")));
    r.menu->renameCurrent();
    EXPECT_EQ(r.dialog.currentPanel(), QStringLiteral("filter_rename"));
    // The rename prompt is filled in with the current name.
    EXPECT_EQ(r.dialog.edit(QStringLiteral("filter_rename"))->text(), QStringLiteral("Old"));
    r.answer(QStringLiteral("New"));
    // Renaming moves the file, keeps its text, and updates the selection, the active filter, the
    // saved last filter and the sorted list.
    EXPECT_FALSE(QFile::exists(r.path("Old.flt")));
    EXPECT_EQ(readText(r.path("New.flt")), kLowPing);
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("New"));
    EXPECT_EQ(r.active.name(), QStringLiteral("New"));
    EXPECT_EQ(r.settings->string(SettingKey::lastfilter), QStringLiteral("New"));
    EXPECT_EQ(items(r.menu->selector()), (QStringList{"No-Filter", "New", "Other"}));

    // Onto an existing filter: refused with a message, both files kept.
    r.menu->renameCurrent();
    r.answer(QStringLiteral("Other"));
    // Renaming onto "Other" adds exactly one message and changes neither file nor the selection.
    EXPECT_EQ(r.messages.size(), 1);
    EXPECT_EQ(readText(r.path("New.flt")), kLowPing);
    EXPECT_EQ(readText(r.path("Other.flt")), unit(QStringLiteral("    result := true;")));
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("New"));

    // "No-Filter" cannot be renamed.
    ASSERT_TRUE(r.menu->select(QStringLiteral("No-Filter")));
    // Hiding the dialog first means the later visibility check proves that renameCurrent opened no
    // prompt for "No-Filter".
    r.dialog.hide();
    r.menu->renameCurrent();
    EXPECT_FALSE(r.dialog.isVisible());
}

TEST(FilterMenu, DeleteRemovesTheFileAndFallsBackToNoFilter)
{
    Rig r({{"Doomed.flt", kLowPing}, {"Kept.flt", kLowPing}});
    ASSERT_TRUE(r.menu->select(QStringLiteral("Doomed")));
    // Remembers the pass count, to check that deleting adds exactly one pass.
    const int passes = r.passes;
    r.menu->deleteCurrent();
    EXPECT_EQ(r.dialog.currentPanel(), QStringLiteral("filter_del"));
    // Confirming deletes only the selected file.
    r.answer();
    EXPECT_FALSE(QFile::exists(r.path("Doomed.flt")));
    EXPECT_TRUE(QFile::exists(r.path("Kept.flt")));
    EXPECT_EQ(items(r.menu->selector()), (QStringList{"No-Filter", "Kept"}));
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("No-Filter"));
    EXPECT_EQ(r.active.name(), QStringLiteral("No-Filter"));
    // Unlike selecting "No-Filter", deleting the active filter clears the active text.
    EXPECT_TRUE(r.active.text().isEmpty());
    EXPECT_EQ(r.passes, passes + 1);

    // Cancel deletes nothing.
    ASSERT_TRUE(r.menu->select(QStringLiteral("Kept")));
    r.menu->deleteCurrent();
    // Cancel deletes nothing.
    r.dialog.pressCancel();
    EXPECT_TRUE(QFile::exists(r.path("Kept.flt")));

    // A prompt answered after the selection moved on deletes the filter it
    // asked about and leaves the selected one active.
    writeText(r.path("Later.flt"), kLowPing);
    // Later.flt was written after the menu was built, so the list has to be rebuilt before it can
    // be selected.
    r.menu->build_filter_list();
    ASSERT_TRUE(r.menu->select(QStringLiteral("Later")));
    r.menu->deleteCurrent();
    // The selection moves on while the delete prompt is still open.
    ASSERT_TRUE(r.menu->select(QStringLiteral("Kept")));
    r.answer();
    EXPECT_FALSE(QFile::exists(r.path("Later.flt")));
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("Kept"));
    EXPECT_EQ(r.active.name(), QStringLiteral("Kept"));
    EXPECT_EQ(r.active.text(), kLowPing);
}

TEST(FilterMenu, EditorOkSavesActivatesAndRefilters)
{
    Rig r({{"Low ping.flt", kLowPing}});
    ASSERT_TRUE(r.menu->select(QStringLiteral("Low ping")));
    const int passes = r.passes;
    r.menu->editCurrent();
    Tfilterbuilder *b = r.menu->builder();
    ASSERT_TRUE(b->isVisible());
    // The editor title names the filter being edited.
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Filter Code : Low ping"));
    EXPECT_EQ(b->width(), 600);
    // The result pane starts with the parser header line followed by a rule of 52 dashes.
    EXPECT_EQ(b->result()->toPlainText(),
              QStringLiteral("Pascal/Delphi Code Parser v1.1 [System unit enabled]\n") + QString(52, '-'));
    // rulematch_g_gametype__4 is a rule identifier, so after saving, rulesUsed must turn true.
    const QString edited = unit(QStringLiteral("    result := rulematch_g_gametype__4;"));
    b->setText(edited);
    // OK compiles the code, saves it to the file, activates the new text and refilters once.
    b->pressOk();
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(readText(r.path("Low ping.flt")), edited);
    EXPECT_EQ(r.active.text(), edited);
    EXPECT_TRUE(r.active.rulesUsed());
    EXPECT_EQ(r.activations.last(), qMakePair(QStringLiteral("Low ping"), edited));
    EXPECT_EQ(r.passes, passes + 1);
}

TEST(Tfilterbuilder, CompileErrorShowsLineAndColumnAndKeepsTheWindowOpen)
{
    Rig r({{"Low ping.flt", kLowPing}});
    ASSERT_TRUE(r.menu->select(QStringLiteral("Low ping")));
    r.menu->editCurrent();
    Tfilterbuilder *b = r.menu->builder();
    // Line 5, the stray "then" at column 20.
    const QString broken =
        QStringLiteral("unit FilterServerlist;\n  function DoFilter: boolean;\n  begin\n"
                       "    result := false;\n    if ping < 100 then then result := true;\n"
                       "  end;\nend.\n");
    b->setText(broken);
    EXPECT_FALSE(b->testCompile());
    const QString last = b->result()->document()->lastBlock().text();
    // In "    if ping < 100 then then result := true;" the first "then" takes columns 19 to 22 and
    // the second starts at column 24, counting from 1; the cursor shows the same spot as block 4,
    // offset 23, both counted from 0.
    EXPECT_TRUE(last.startsWith(QStringLiteral("Line 5, column 24: "))) << last.toStdString();
    EXPECT_FALSE(b->lastTestPassed());
    // errorLine keeps the line number counted from 1.
    EXPECT_EQ(b->code()->errorLine(), 5);
    EXPECT_EQ(b->code()->textCursor().blockNumber(), 4);
    EXPECT_EQ(b->code()->textCursor().positionInBlock(), 23);
    // The single extra selection is the error mark on that line.
    EXPECT_EQ(b->code()->extraSelections().size(), 1);
    // A picture for people to look at (not compared).
    if (const QString shots = qEnvironmentVariable("VANTIX_SCREENSHOT_DIR"); !shots.isEmpty())
        b->grab().save(shots + QStringLiteral("/filter-editor.png"));

    // QSignalSpy counts how often accepted is emitted.
    QSignalSpy accepted(b, &Tfilterbuilder::accepted);
    // OK with code that does not compile keeps the window open, emits no accepted, shows a message
    // and leaves the file unchanged.
    b->pressOk();
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(r.messages.last(),
              QStringLiteral("Filter does not compile - Please fix it or cancel this edit"));
    EXPECT_EQ(readText(r.path("Low ping.flt")), kLowPing);

    // A run-time fault on the test record is an error too.
    b->setText(unit(QStringLiteral("    result := 10 div (ping - 34) > 0;")));
    EXPECT_FALSE(b->testCompile());
    // Matching "ivision" accepts both "Division" and "division".
    EXPECT_TRUE(b->result()->document()->lastBlock().text().contains(QStringLiteral("ivision")));

    // Mended code passes; editing took the red mark away.
    b->setText(kLowPing);
    // setText alone clears the error line back to 0, before any compile.
    EXPECT_EQ(b->code()->errorLine(), 0);
    EXPECT_TRUE(b->testCompile());
    EXPECT_TRUE(b->lastTestPassed());
    EXPECT_TRUE(b->code()->extraSelections().isEmpty());

    // Cancel closes without saving.
    b->setText(unit(QStringLiteral("    result := true;")));
    // Cancel closes the editor without saving.
    b->pressCancel();
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(readText(r.path("Low ping.flt")), kLowPing);
}

TEST(Tfilterbuilder, DefaultFilterAsksFirst)
{
    // A builder on its own, without a menu.
    Tfilterbuilder b;
    b.showFilter(QStringLiteral("x"), QStringLiteral("unit FilterServerlist;"));
    QStringList asked;
    bool yes = false;
    // setConfirm replaces the question box; this lambda records each question and returns the
    // current value of yes.
    b.setConfirm([&](const QString &q) {
        asked << q;
        return yes;
    });
    auto *button = b.findChild<QPushButton *>(QStringLiteral("button_default"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Default Filter (ping < 100)"));
    button->click();
    // Refusing asks exactly once and leaves the text unchanged.
    EXPECT_EQ(asked, QStringList{
                         QStringLiteral("Are you sure you want to discard changes and revert to defaults?")});
    EXPECT_EQ(b.text(), QStringLiteral("unit FilterServerlist;"));
    yes = true;
    button->click();
    // Accepting replaces the text with the default filter, which then compiles.
    EXPECT_EQ(b.text(), QuickFilters::defaultText());
    EXPECT_TRUE(b.testCompile());
}

TEST(QuickFilterActions, ServerAndRuleCommandsSaveAndSelectFilters)
{
    Rig r;
    QMenu popup;
    Tserverdata server;
    server.map = "de_dust";
    server.gametype = "HL";
    server.modtype = "cstrike";
    // The server callback returns this pointer; null means no server is selected.
    const Tserverdata *current = nullptr;
    QuickFilterActions quick(*r.menu);
    // The server actions read the current server through the callback when they are triggered.
    quick.addServerActions(&popup, [&] { return current; });
    RuleListPanel rules;
    int refills = 0;
    quick.addRuleActions(&rules, [&] { ++refills; });

    // Nothing selected: nothing happens.
    quick.action("serverlist_popup_filter_map")->trigger();
    quick.action("rulelist_popup_filter_match")->trigger();
    EXPECT_EQ(items(r.menu->selector()), QStringList{"No-Filter"});

    current = &server;
    struct Row
    {
        const char *action;
        QString name;
    };
    const QList<Row> rows = {
        {"serverlist_popup_filter_map", QStringLiteral("SERVER Map is de_dust")},
        {"serverlist_popup_filter_notmap", QStringLiteral("SERVER Map is NOT de_dust")},
        {"serverlist_popup_filter_game", QStringLiteral("SERVER Game is HL-cstrike")},
        {"serverlist_popup_filter_notgame", QStringLiteral("SERVER Game is NOT HL-cstrike")},
    };
    // Each server action saves a file named after its quick filter and selects it.
    for (const Row &row : rows) {
        quick.action(row.action)->trigger();
        EXPECT_EQ(r.menu->currentName(), row.name) << row.action;
        EXPECT_TRUE(QFile::exists(r.path(row.name + QStringLiteral(".flt")))) << row.action;
    }
    // The last row leaves the NOT-game filter active.
    EXPECT_EQ(r.active.text(),
              QuickFilters::game(false, QStringLiteral("HL"), QStringLiteral("cstrike")).text);

    rules.showRules({{"sv_maxrate", "20000"}, {"g_motd", "hello there"}});
    QTreeWidgetItem *rate = rules.topLevelItem(0);
    ASSERT_NE(rate, nullptr);
    // Column 1 holds the rule name.
    ASSERT_EQ(rate->text(1), QStringLiteral("sv_maxrate"));
    rules.setCurrentItem(rate);
    quick.action("rulelist_popup_filter_match")->trigger();
    // Match gives "is20000" and no-match gives "is not20000", both without a message.
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("RULE sv_maxrate is20000"));
    quick.action("rulelist_popup_filter_nomatch")->trigger();
    EXPECT_EQ(r.menu->currentName(), QStringLiteral("RULE sv_maxrate is not20000"));
    EXPECT_TRUE(r.messages.isEmpty());

    // copyRules(false) copies only the current rule as "key = value" and a newline; copyall copies
    // every rule in list order.
    quick.copyRules(false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("sv_maxrate = 20000\n"));
    quick.action("rulelist_popup_copyall")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("sv_maxrate = 20000\ng_motd = hello there\n"));
}
