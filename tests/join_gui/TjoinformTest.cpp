// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/gui/Tjoinform.h"
#include "join/GameLauncher.h"
#include "join/GameListHolder.h"
#include "join/JoinSession.h"
#include "join/gui/JoinMarkup.h"
#include "join/gui/JoinPromptDialog.h"
#include "join/gui/Tbackform.h"
#include "services/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#if defined(VANTIX_HAVE_KEYCHAIN) && __has_include(<QtDBus/QDBusConnection>)
#include "support/NotificationBusKit.h"
#endif

using namespace vantix;

namespace {

class FakeSocket : public JoinQuerySender
{
public:
    // Keeps every payload so tests can check what the form sent. Address and port are ignored.
    void joinquery(const QByteArray &, int, const QByteArray &data) override { sent.append(data); }
    void flushPingCache() override {}
    QList<QByteArray> sent;
};

class NoAntiCheat : public AntiCheatClient
{
public:
    // Reports no running process and refuses to start one, without filling in the error text.
    bool isRunning() override { return false; }
    void requestClose() override {}
    bool start(QString *) override { return false; }
};

// One Quake 3 game whose executable is a stand-in recording its arguments.
struct Window
{
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings = Settings::openDirectory(dir.path() + "/config", true);
    GameListHolder games;
    FakeSocket socket;
    NoAntiCheat antiCheat;
    // Members are built in declaration order. dir must exist before settings is opened inside it,
    // and settings and games must exist before launcher and form take references to them.
    GameLauncher launcher{*settings, games, dir.path()};
    Tjoinform form{socket, *settings, games, launcher, antiCheat};

    Window()
    {
        const QString exe = dir.path() + "/q3/ioquake3";
        QDir().mkpath(dir.path() + "/q3");
        QFile f(exe);
        f.open(QIODevice::WriteOnly);
        // The script writes to a .tmp file and renames it at the end. The record file therefore
        // only appears once every argument is in it, and launchedArguments never reads a
        // half-written file.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record().toLocal8Bit() +
                ".tmp'\nmv '" + record().toLocal8Bit() + ".tmp' '" + record().toLocal8Bit() + "'\n");
        f.close();
        // Owner read, write and execute, so the launcher can run the script directly.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // One Q3 row of 16 fields on port 27960. Its "exe_q3" field is the same key that is set to
        // the script's path below.
        QList<QByteArray> fields{"Quake 3", "Q3", "", "1", "2", "exe_q3", "par_q3", "",
                                 ",27960,", "",   "", "",  "",  "",       "",       ""};
        games.replace(Tgamelist::parse(fields.join(char(0xFF)) + "\n"));
        settings->setRawString("exe_q3", exe);
    }
    QString record() const { return dir.path() + "/record"; }
    QStringList launchedArguments()
    {
        // Waits up to 5 s for the record file. On timeout it returns an empty list, so comparisons
        // fail instead of the test hanging.
        if (!QTest::qWaitFor([this] { return QFile::exists(record()); }, 5000))
            return {};
        QFile f(record());
        f.open(QIODevice::ReadOnly);
        // The script writes one argument per line. SkipEmptyParts drops empty lines, so an empty
        // argument does not appear in the list.
        return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    template <typename T> T *child(const char *name)
    {
        // Looks a widget up by its objectName, giving null when the form has none of that name and
        // type.
        return form.findChild<T *>(QString::fromLatin1(name));
    }
};

Tserverdata selected()
{
    // The row the user picked: loopback address, with query port and game port both 27960.
    Tserverdata s;
    s.ip = "127.0.0.1";
    s.port = 27960;
    s.gameport = 27960;
    s.gametype = "Q3";
    return s;
}

Tserverdata reply(int current, int max, int passworded = 0)
{
    // A query reply for that server. A non-zero passworded marks it locked, and the ping of 5
    // shows as "5ms" in the players label.
    Tserverdata s;
    s.hostname = "Loopback Arena";
    s.gametype = "Q3";
    s.modtype = "baseq3";
    s.actplayers = current;
    s.maxplayers = max;
    s.resplayers = 0;
    s.passworded = passworded;
    s.ping = 5;
    s.rules.push_back({"g_gametype", "0"});
    return s;
}

} // namespace

TEST(Tjoinform, ShowsLogLabelsAndLaunchesIntoTheInGameWindow)
{
    Window w;
    // The spy is attached before joinServer, so the single hide request it emits is counted.
    QSignalSpy hideMain(&w.form, &Tjoinform::hideMainWindowRequested);
    w.form.joinServer(selected());
    EXPECT_TRUE(w.form.isVisible());
    EXPECT_EQ(w.form.width(), 350);
    EXPECT_EQ(hideMain.count(), 1);
    EXPECT_TRUE(w.form.logText().contains(QStringLiteral("Gametype detected as \"Q3\"")));
    EXPECT_TRUE(w.form.logText().contains(QStringLiteral("Attempting to Connect...")));
    EXPECT_TRUE(w.child<QTextEdit>("log")->toHtml().contains(QStringLiteral("#008000"))); // green markup

    // Queries go out from a timer, so the test waits up to 3 s for the first datagram.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.socket.sent.isEmpty(); }, 3000)); // the query timer runs
    EXPECT_EQ(w.socket.sent.first(), QByteArray("\xFF\xFF\xFF\xFFgetstatus"));

    // A full server, 8 of 8, leaves the form waiting. The labels show the reply's host name, code
    // and mod, and ping with player counts.
    const Tserverdata full = reply(8, 8);
    w.form.handleReply(1, &full);
    EXPECT_EQ(w.child<QLabel>("label_status")->text(), QStringLiteral("Loopback Arena"));
    EXPECT_EQ(w.child<QLabel>("label_game")->text(), QStringLiteral("Q3 / baseq3"));
    EXPECT_EQ(w.child<QLabel>("label_players")->text(), QStringLiteral("5ms : 8 of 8 (0 reserved)"));
    EXPECT_TRUE(w.form.isVisible());

    // One free slot launches the game: the form hides and the in-game window takes over.
    const Tserverdata free = reply(7, 8);
    w.form.handleReply(1, &free);
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_TRUE(w.form.backform()->isVisible());
    EXPECT_EQ(w.form.backform()->windowTitle(), QStringLiteral("Vantix (in-game)"));
    EXPECT_EQ(w.form.backform()->size(), QSize(202, 72));
    // No password is stored for this server, so "+password" ends the recorded arguments.
    EXPECT_EQ(w.launchedArguments(), (QStringList{"+connect", "127.0.0.1:27960", "+password"}));

    // One tick advances the in-game timer by one second.
    w.form.backform()->tick();
    EXPECT_EQ(w.form.backform()->label()->text(), QStringLiteral("0 hours 0 minutes and 1 seconds"));
    // Spies are set up before the click. The click must close the in-game window, ask for the main
    // window once and make the launcher signal backDone once.
    QSignalSpy showMain(&w.form, &Tjoinform::showMainWindowRequested);
    QSignalSpy back(&w.launcher, &GameLauncher::backDone);
    QTest::mouseClick(w.form.backform()->label(), Qt::LeftButton);
    EXPECT_FALSE(w.form.backform()->isVisible());
    EXPECT_EQ(showMain.count(), 1);
    EXPECT_EQ(back.count(), 1);
}

TEST(Tjoinform, PasswordPromptSavesAndLaunches)
{
    Window w;
    w.form.joinServer(selected());
    const Tserverdata locked = reply(1, 8, 1);
    w.form.handleReply(1, &locked);
    // A locked reply opens the password prompt instead of launching.
    JoinPromptDialog *prompt = w.form.promptDialog();
    ASSERT_TRUE(prompt->isVisible());
    EXPECT_EQ(w.child<QLabel>("label_password")->text(), QStringLiteral("PASSWORDED"));
    prompt->passwordEdit()->setText(QStringLiteral("letmein"));
    prompt->saveBox()->setChecked(true);
    // With the save box checked, OK stores the password under the server's ip:port key.
    prompt->pressOk();
    EXPECT_EQ(w.settings->password(PasswordKind::Servers, QStringLiteral("127.0.0.1:27960")),
              QStringLiteral("letmein"));
    // The next reply launches with the saved password as the last argument, and the password never
    // reaches the log.
    w.form.handleReply(1, &locked);
    EXPECT_EQ(w.launchedArguments().last(), QStringLiteral("letmein"));
    EXPECT_FALSE(w.form.logText().contains(QStringLiteral("letmein")));
}

TEST(Tjoinform, PasswordCancelGoesBackToTheMainWindow)
{
    Window w;
    QSignalSpy showMain(&w.form, &Tjoinform::showMainWindowRequested);
    w.form.joinServer(selected());
    const Tserverdata locked = reply(1, 8, 1);
    w.form.handleReply(1, &locked);
    // Cancel at the prompt closes the form and asks once for the main window.
    w.form.promptDialog()->pressCancel();
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(showMain.count(), 1);
}

TEST(Tjoinform, NotifyDialogThenOkLaunches)
{
    Window w;
    w.form.joinServer(selected());
    w.child<QPushButton>("button_options")->click();
    w.child<QRadioButton>("radio_notify")->click();
    // Choosing notify is saved to settings straight away.
    EXPECT_TRUE(w.settings->boolean(SettingKey::join_notify));
    const Tserverdata full = reply(8, 8);
    const Tserverdata free = reply(7, 8);
    w.form.handleReply(1, &full);
    // With notify set, a slot opening shows a JoingameNotify prompt and keeps the form open
    // instead of launching.
    w.form.handleReply(1, &free);
    ASSERT_TRUE(w.form.promptDialog()->isVisible());
    EXPECT_EQ(w.form.promptDialog()->kind(), JoinPromptDialog::Kind::JoingameNotify);
    EXPECT_TRUE(w.form.isVisible());
    w.form.promptDialog()->pressOk();
    // Only after OK does the next free reply launch.
    w.form.handleReply(1, &free);
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_FALSE(w.launchedArguments().isEmpty());
}

TEST(Tjoinform, JoinNowOverrideAndEscape)
{
    Window w;
    w.form.joinServer(selected());
    const Tserverdata full = reply(8, 8);
    w.form.handleReply(1, &full);
    // Join now makes the next reply launch even though the server is still full.
    w.child<QPushButton>("button_joinnow")->click();
    w.form.handleReply(1, &full);
    EXPECT_FALSE(w.launchedArguments().isEmpty());

    Window other;
    QSignalSpy showMain(&other.form, &Tjoinform::showMainWindowRequested);
    // A second window checks a join started with true as its second argument. Escape must close
    // the form, turn silent join off and ask once for the main window.
    other.launcher.setSilentJoin(true);
    other.form.joinServer(selected(), true);
    QTest::keyClick(&other.form, Qt::Key_Escape);
    EXPECT_FALSE(other.form.isVisible());
    EXPECT_FALSE(other.launcher.silentJoin());
    EXPECT_EQ(showMain.count(), 1);
}

TEST(Tjoinform, FailedLaunchShowsMessageAndSetup)
{
    Window w;
    // Pointing the setting at a file that does not exist makes the launch fail.
    w.settings->setRawString("exe_q3", w.dir.path() + "/missing");
    QSignalSpy setup(&w.form, &Tjoinform::setupRequested);
    QSignalSpy message(&w.form, &Tjoinform::messageShown);
    w.form.joinServer(selected());
    const Tserverdata free = reply(1, 8);
    // The free reply tries the launch. On failure the form hides, one message names the game with
    // its code and mod, and the setup page of kind "game" is requested for that game.
    w.form.handleReply(1, &free);
    EXPECT_FALSE(w.form.isVisible());
    ASSERT_EQ(message.count(), 1);
    EXPECT_TRUE(
        message.at(0).at(0).toString().startsWith(QStringLiteral("Unable to run Quake 3 (Q3/baseq3 ).")));
    ASSERT_EQ(setup.count(), 1);
    EXPECT_EQ(setup.at(0).at(0).toString(), QStringLiteral("game"));
    EXPECT_EQ(setup.at(0).at(1).toString(), QStringLiteral("Quake 3"));
}

TEST(Tjoinform, ElapsedTimeInTheCaptionOfPlainWindows)
{
    Window w;
    // Plain windows carry the elapsed time in their title.
    w.form.setUseSkinnedWindows(false);
    w.form.joinServer(selected());
    // 75 ticks are 75 seconds: 75 / 60 gives 1 minute and 75 % 60 gives 15 seconds, each shown two
    // digits wide.
    for (int i = 0; i < 75; ++i)
        w.form.session().elapsedTick();
    EXPECT_EQ(w.child<QLabel>("label_minutes")->text(), QStringLiteral("01"));
    EXPECT_EQ(w.child<QLabel>("label_seconds")->text(), QStringLiteral("15"));
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Elapsed Time : 01 minutes 15 seconds"));
}

TEST(JoinMarkup, TagsBecomeColouredSpans)
{
    // A named colour and the hex form both give red here, and </> closes the span. Text is
    // HTML-escaped, so a < becomes &lt;. An unknown tag stays as escaped text, and its closing </>
    // is dropped.
    EXPECT_EQ(JoinMarkup::toHtml(QStringLiteral("<clRed>a<b</>c")),
              QStringLiteral("<span style=\"color:#ff0000\">a&lt;b</span>c"));
    EXPECT_EQ(JoinMarkup::toHtml(QStringLiteral("<$000000FF>x")),
              QStringLiteral("<span style=\"color:#ff0000\">x</span>"));
    EXPECT_EQ(JoinMarkup::toHtml(QStringLiteral("<clNoSuch>y</>")), QStringLiteral("&lt;clNoSuch&gt;y"));
}

#if defined(VANTIX_HAVE_KEYCHAIN) && __has_include(<QtDBus/QDBusConnection>)
// Without a tray (none here) the balloons become desktop notifications, and
// hiding the window takes the shown one back.
TEST(Tjoinform, BalloonsWithoutATrayAreDesktopNotifications)
{
    test::FakeNotificationService service;
    test::PrivateBus bus;
    // Without a dbus-daemon no private bus can run, so the test is skipped rather than failed.
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    ASSERT_TRUE(bus.serve(service));
    Window w;
    // Balloons are only shown while help_showballoon is on.
    w.settings->setBoolean(SettingKey::help_showballoon, true);
    DesktopNotifications notifications(bus.address);
    w.form.setDesktopNotifications(&notifications);

    w.form.joinServer(selected());
    // Waits up to 5 s until the notifications object holds a non-zero current id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.currentId() != 0; }, 5000));
    ASSERT_EQ(service.notifyCount(), 1);
    // Arguments 3 and 4 of a desktop Notify call are the summary and the body.
    EXPECT_EQ(service.notify(0).at(3).toString(), QStringLiteral("Vantix 4 :// Joining Game"));
    EXPECT_EQ(service.notify(0).at(4).toString(),
              QStringLiteral("Attempting to connect to Q3//127.0.0.1:27960"));

    // Cancelling hides the form, and the shown notification is then closed over the bus.
    w.form.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.closedIds().isEmpty(); }, 5000));
    EXPECT_EQ(service.closedIds().first(), 42u);
}
#endif
