// SPDX-License-Identifier: GPL-3.0-or-later
// Every window must be usable without a mouse and readable by a screen
// reader: each control that takes input has a name (its own text, a label
// that names it, or an accessible name), and Tab walks a dialog's fields in
// the order they are shown.
#include "FakeQueryService.h"
#include "filters/ActiveFilter.h"
#include "filters/gui/FilterCodeEditor.h"
#include "filters/gui/FilterMenu.h"
#include "filters/gui/Tfilterbuilder.h"
#include "join/GameLauncher.h"
#include "join/GameListHolder.h"
#include "join/JoinInterfaces.h"
#include "join/gui/JoinPromptDialog.h"
#include "join/gui/Tbackform.h"
#include "join/gui/Tjoinform.h"
#include "masters/Thttp.h"
#include "masters/Tmaintenance.h"
#include "masters/gui/CustomFilterPrompt.h"
#include "masters/gui/NewsPanel.h"
#include "masters/gui/UpdateAlert.h"
#include "serverlist/gui/ServerListView.h"
#include "services/DebugLog.h"
#include "services/Settings.h"
#include "ui/PaneFocus.h"
#include "ui/TForm1.h"
#include "ui/Tdialog.h"
#include "ui/Tstatuswindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace vantix;

namespace {

// A progress bar counts as a control here, so it also needs a name.
bool isInteractive(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QTabBar *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QSlider *>(w) || qobject_cast<const QProgressBar *>(w);
}

// Parts that belong to another control and are named through it: the
// header of a view, the editor and list of a combo box or spin box, the
// scroll buttons of a tab bar, and Qt's own dock and toolbar buttons.
bool isPartOfAnother(const QWidget *w, const QWidget *root)
{
    // Widgets whose object names start with "qt_" are Qt's own parts.
    if (qobject_cast<const QHeaderView *>(w) || w->objectName().startsWith(QLatin1String("qt_")))
        return true;
    // Only ancestors inside root are looked at, so a combo box or tab bar above root excuses
    // nothing.
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QTabBar *>(p))
            return true;
    return false;
}

bool hasOwnText(const QWidget *w)
{
    // Mnemonic ampersands are removed first, so "&" alone or a blank label is not a name. Only
    // buttons can be named by their own text.
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return !QString(b->text()).remove(QLatin1Char('&')).trimmed().isEmpty();
    return false;
}

// The controls a screen reader could not name, described for the failure.
QStringList unnamedControls(QWidget *root)
{
    // Root itself is checked as well as every widget below it.
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    QSet<const QWidget *> labelled;
    // A label names the widget it is the buddy of, wherever that widget sits under root.
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->buddy())
            labelled.insert(l->buddy());
    QStringList out;
    for (const QWidget *w : std::as_const(all)) {
        // Controls that are hidden relative to root, disabled, or part of another control are not
        // judged.
        if (!isInteractive(w) || !w->isVisibleTo(root) || !w->isEnabled() || isPartOfAnother(w, root))
            continue;
        if (!w->accessibleName().trimmed().isEmpty() || labelled.contains(w) || hasOwnText(w))
            continue;
        // Each miss reads like: QLineEdit "bare" in box.
        out << QStringLiteral("%1 \"%2\" in %3")
                   .arg(QLatin1String(w->metaObject()->className()), w->objectName(), root->objectName());
    }
    return out;
}

void expectAllNamed(QWidget *root, const QString &where = {})
{
    const QStringList missing = unnamedControls(root);
    EXPECT_TRUE(missing.isEmpty()) << where.toStdString() << ": "
                                   << missing.join(QStringLiteral("; ")).toStdString();
}

// The widgets Tab visits from the focused one until it comes back to it.
QList<QWidget *> tabCycle(QWidget *window, QWidget *start, int limit = 12)
{
    // Keys only move focus in an active window, so the window is shown and activated first.
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    start->setFocus(Qt::TabFocusReason);
    // The list starts with the widget that actually got focus, which can differ from start if
    // start passes its focus on.
    QList<QWidget *> seen{window->focusWidget()};
    // The walk stops when focus returns to start. If it never does, it stops after limit presses
    // with up to limit+1 entries.
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QWidget *now = window->focusWidget();
        if (now == start)
            break;
        seen << now;
    }
    return seen;
}

struct MainWindow
{
    QTemporaryDir dir;
    FakeQueryService engine;
    std::unique_ptr<TForm1> form;

    MainWindow()
    {
        // Debug mode is switched off before the form is built.
        DebugLog::instance().setDebugMode(false);
        TForm1::Startup s;
        s.installDir = dir.path();
        // Whatever numbers the form passes in, it gets the window's fake engine. engine is
        // declared before form, so it outlives it.
        s.createEngine = [this](int, int) { return &engine; };
        form = std::make_unique<TForm1>(std::move(s));
        form->lastFormCreated();
    }
};

class FakeSocket : public JoinQuerySender
{
public:
    // Join queries and the ping cache do nothing here, so no network is used.
    void joinquery(const QByteArray &, int, const QByteArray &) override {}
    void flushPingCache() override {}
};

class NoAntiCheat : public AntiCheatClient
{
public:
    bool isRunning() override { return false; }
    void requestClose() override {}
    // Starting fails, and the message pointer is left unwritten.
    bool start(QString *) override { return false; }
};

// Each name is a panel that the shared Tdialog can show, and each one is audited in turn.
const char *const kPanels[] = {"serverlist_add",
                               "serverlist_del",
                               "password_prompt",
                               "p2p_addip_allow",
                               "p2p_addip_deny",
                               "p2p_popup",
                               "panel_p2pchooseusers",
                               "panel_addip",
                               "filter_add",
                               "filter_del",
                               "filter_rename",
                               "serverlist_rename",
                               "join_selectedserver",
                               "search_hostname",
                               "add_buddy",
                               "del_buddy",
                               "joingame_notify",
                               "password_add",
                               "password_edit",
                               "rconpassword_add",
                               "rconpassword_edit",
                               "serverlist_clearhistory",
                               "masterserver_customfilter"};

} // namespace

TEST(Accessibility, MainWindowAndItsDialogsNameEveryControl)
{
    MainWindow w;
    TForm1 &f = *w.form;
    f.show();
    // Every dock on show, so none of their controls escapes the walk.
    for (QDockWidget *d : f.findChildren<QDockWidget *>())
        d->show();
    expectAllNamed(&f, QStringLiteral("main window"));
    // The walk must have seen the controls it is meant to judge.
    for (const char *name : {"serverlist", "TabControl", "serverinfo", "playerlist", "rulelist",
                             "dockpanel_debug_rich", "toolbar_quicktools_editbox", "progressbar_main"})
        EXPECT_NE(f.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;

    Tdialog *d = f.dialog();
    for (const char *panel : kPanels) {
        // Each panel must be selected and shown before its audit, because hidden controls are not
        // judged.
        d->selectPanel(QLatin1String(panel));
        d->show();
        expectAllNamed(d, QLatin1String(panel));
        d->hide();
    }
    Tstatuswindow *status = f.statusWindow();
    status->show();
    expectAllNamed(status, QStringLiteral("progress window"));
    status->hide();
}

TEST(Accessibility, SecondaryWindowsNameEveryControl)
{
    QTemporaryDir dir;
    // Settings live in a config subfolder of the test's temporary folder.
    std::unique_ptr<Settings> settings = Settings::openDirectory(dir.path() + "/config", true);

    // The filter selector, the filter menu and the filter builder.
    QMainWindow window;
    window.setObjectName(QStringLiteral("filterhost"));
    // The host window carries a toolbar with this object name before FilterMenu is built over it.
    window.addToolBar(QStringLiteral("Servers"))->setObjectName(QStringLiteral("toolbar_mainpanel"));
    Tdialog dialog(&window);
    ActiveFilter active;
    FilterMenu menu(FilterMenu::Parts{&window, &dialog, settings.get(), &active, dir.path()}, {});
    window.show();
    expectAllNamed(&window, QStringLiteral("filter toolbar"));
    menu.builder()->show();
    expectAllNamed(menu.builder(), QStringLiteral("filter builder"));
    menu.builder()->hide();

    // The join window with its options open, its prompt and the back window.
    GameListHolder games;
    FakeSocket socket;
    NoAntiCheat antiCheat;
    GameLauncher launcher{*settings, games, dir.path()};
    Tjoinform join{socket, *settings, games, launcher, antiCheat};
    join.show();
    // The options are opened so their controls are visible and get judged too.
    join.findChild<QPushButton *>(QStringLiteral("button_options"))->click();
    expectAllNamed(&join, QStringLiteral("join window"));
    join.hide();
    JoinPromptDialog prompt;
    // ask puts the prompt up for that address before it is audited.
    prompt.ask(JoinPromptDialog::Kind::PasswordPrompt, QStringLiteral("127.0.0.1:27960"));
    expectAllNamed(&prompt, QStringLiteral("join password prompt"));
    prompt.hide();
    Tbackform back;
    back.show();
    expectAllNamed(&back, QStringLiteral("back window"));
    back.hide();

    // The master server prompt, the news and an update alert.
    CustomFilterPrompt custom(QStringLiteral("\\empty\\1"), QStringLiteral("customfilter:..."));
    custom.show();
    expectAllNamed(&custom, QStringLiteral("custom filter prompt"));
    custom.hide();
    Thttp http;
    NewsPanel news(http);
    news.show();
    expectAllNamed(&news, QStringLiteral("news"));
    UpdateAlert alert(Tmaintenance::UpdatesAvailableAlert);
    alert.setAlert(true, QStringLiteral("Updates available"), QStringLiteral("Click here to update"));
    // The alert's own accessible name follows the title it was given.
    EXPECT_EQ(alert.accessibleName(), QStringLiteral("Updates available"));
    expectAllNamed(&alert, QStringLiteral("update alert"));
    alert.hide();
}

// The audit itself must catch what it is for.
TEST(Accessibility, AuditFindsAnUnnamedControl)
{
    QWidget box;
    box.setObjectName(QStringLiteral("box"));
    auto *named = new QLineEdit(&box);
    // The first line edit is named by its accessible name, the second by the "&Port" label's
    // buddy, and the button by its text.
    named->setAccessibleName(QStringLiteral("Host"));
    auto *label = new QLabel(QStringLiteral("&Port"), &box);
    label->setBuddy(new QLineEdit(&box));
    new QPushButton(QStringLiteral("&OK"), &box);
    // A line edit and an icon-only tool button with no name are the two misses. The hidden combo
    // box is skipped.
    auto *bare = new QLineEdit(&box);
    bare->setObjectName(QStringLiteral("bare"));
    auto *icon = new QToolButton(&box);
    icon->setObjectName(QStringLiteral("icon"));
    auto *hidden = new QComboBox(&box);
    hidden->hide();
    // The misses are listed in the order the widgets were created.
    EXPECT_EQ(unnamedControls(&box), (QStringList{QStringLiteral("QLineEdit \"bare\" in box"),
                                                  QStringLiteral("QToolButton \"icon\" in box")}));
}

TEST(Accessibility, TabWalksThePromptFieldsInOrder)
{
    Tdialog d;
    d.selectPanel(QStringLiteral("password_add"));
    QWidget *ok = d.findChild<QWidget *>(QStringLiteral("toolbar_dialog_ok"));
    QWidget *cancel = d.findChild<QWidget *>(QStringLiteral("toolbar_dialog_cancel"));
    // In password_add, Tab walks through both edits, then OK, then Cancel, and then returns to the
    // first edit.
    EXPECT_EQ(tabCycle(&d, d.edit(QStringLiteral("password_add"))),
              (QList<QWidget *>{d.edit(QStringLiteral("password_add")),
                                d.secondEdit(QStringLiteral("password_add")), ok, cancel}));
    d.hide();

    d.selectPanel(QStringLiteral("password_prompt"));
    QLineEdit *password = d.edit(QStringLiteral("password_prompt"));
    // The save checkbox is found as a sibling inside the password box's parent.
    QCheckBox *save = password->parentWidget()->findChild<QCheckBox *>();
    EXPECT_EQ(tabCycle(&d, password), (QList<QWidget *>{password, save, ok, cancel}));
    // Alt plus the label's letter comes back to the box.
    save->setFocus();
    QTest::keyClick(save, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(d.focusWidget(), password);
    d.hide();
}

TEST(Accessibility, TabWalksTheJoinPasswordPromptInOrder)
{
    JoinPromptDialog prompt;
    prompt.ask(JoinPromptDialog::Kind::PasswordPrompt, QStringLiteral("127.0.0.1:27960"));
    auto *password = prompt.findChild<QLineEdit *>(QStringLiteral("edit_password"));
    auto *save = prompt.findChild<QCheckBox *>(QStringLiteral("check_savepassword"));
    auto *buttons = prompt.findChild<QDialogButtonBox *>();
    // Four stops: the password, the checkbox and the two buttons of the box.
    const QList<QWidget *> cycle = tabCycle(&prompt, password);
    ASSERT_EQ(cycle.size(), 4);
    EXPECT_EQ(cycle[0], password);
    EXPECT_EQ(cycle[1], save);
    // The OK / Cancel order of the box follows the desktop's convention.
    EXPECT_TRUE(buttons->isAncestorOf(cycle[2]) && buttons->isAncestorOf(cycle[3]));
    EXPECT_NE(cycle[2], cycle[3]);
    prompt.hide();
}

TEST(Accessibility, FilterCodeKeepsTabButCtrlTabLeavesIt)
{
    Tfilterbuilder b;
    auto *code = b.findChild<FilterCodeEditor *>();
    auto *result = b.findChild<QPlainTextEdit *>(QStringLiteral("result"));
    b.show();
    b.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    code->setPlainText(QString());
    code->setFocus();
    // Tab inside the code editor types a tab character and keeps focus there.
    QTest::keyClick(code, Qt::Key_Tab);
    EXPECT_EQ(b.focusWidget(), code);
    EXPECT_EQ(code->toPlainText(), QStringLiteral("\t"));
    // Ctrl+Tab leaves the editor for the result box, and plain Tab then goes on to the Test
    // button.
    QTest::keyClick(code, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(b.focusWidget(), result);
    QTest::keyClick(result, Qt::Key_Tab);
    EXPECT_EQ(b.focusWidget(), b.findChild<QWidget *>(QStringLiteral("button_test")));
    // Shift+Tab goes back from the Test button to the result box.
    QTest::keyClick(b.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(b.focusWidget(), result);
    b.hide();
}

TEST(Accessibility, CtrlTabMovesBetweenTheMainWindowPanes)
{
    MainWindow w;
    TForm1 &f = *w.form;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    PaneFocus *panes = f.paneFocus();
    ASSERT_NE(panes, nullptr);
    const QList<QWidget *> list = panes->panes();
    ASSERT_GE(list.size(), 3);
    f.serverList()->setFocus();
    // Once round the panes: each step lands inside the next pane and the
    // last brings the focus back to the server list.
    for (int i = 1; i <= list.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QWidget *now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        QWidget *pane = list[i % list.size()];
        EXPECT_TRUE(pane == now || pane->isAncestorOf(now))
            << "step " << i << " focused " << now->objectName().toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), f.serverList());
    // Ctrl+Shift+Tab from the server list goes backwards, into the last pane.
    QTest::keyClick(f.serverList(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget *last = list.last();
    EXPECT_TRUE(last->isAncestorOf(QApplication::focusWidget()));
}
