// SPDX-License-Identifier: GPL-3.0-or-later
// Joining in the running program: the real engine sends the join queries on
// its join socket, the real parsers read the replies, the join window waits
// on a full server and the game (a stand-in that records what it was given)
// starts once a slot is free.
#include "app/AppTestKit.h"
#include "app/ProgramWiring.h"
#include "files/PreviouslyJoined.h"
#include "join/JoinSession.h"
#include "join/gui/JoinPromptDialog.h"
#include "join/gui/Tbackform.h"
#include "join/gui/Tjoinform.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/InstallDir.h"
#include "services/Settings.h"
#include "ui/DebugPanel.h"
#include "ui/TForm1.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantix {
namespace {

// A Quake 3 server whose answers set 5 slots and the reserved ones (3
// players): with 2 reserved it is full (3 < 5 - 2 fails), with 1 it has room.
class SlotServer : public test::FakeQ3Server
{
public:
    SlotServer() : FakeQ3Server("Slot Server")
    {
        setStatusValue("sv_maxclients", "5");
        setReserved(2);
    }
    void setReserved(int count) { setStatusValue("sv_privateClients", QByteArray::number(count)); }
    void setNeedPassword(bool on) { setStatusValue("g_needpass", on ? "1" : "0"); }
};

struct Started
{
    QString workingDirectory;
    QStringList arguments;
};

class JoinRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        installDir = test::prepareProgramHome(m_dir, {"gamelist.txt", "gamelist_fallback.txt"});
        ASSERT_TRUE(QDir(installDir).exists());
        Settings &s = Settings::instance();

        // The captured server's version text names no game, so the shipped
        // list's plain Quake III Arena entry ("exe_q3", "params_q3") is chosen.
        gameFolder = path("games/q3");
        ASSERT_TRUE(QDir().mkpath(gameFolder));
        const QString game = gameFolder + QStringLiteral("/ioquake3");
        QFile script(game);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Arguments each end in \001, a byte no argument here holds.
        script.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\001' \"$a\"; done; } > '" +
                     path("record.tmp").toLocal8Bit() + "'\nmv '" + path("record.tmp").toLocal8Bit() + "' '" +
                     path("record").toLocal8Bit() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        s.setRawString(QStringLiteral("exe_q3"), game);
        s.setRawString(QStringLiteral("params_q3"), QStringLiteral("+set name %hostname%"));
        s.setBoolean(SettingKey::join_notify, true);
        s.setBoolean(SettingKey::help_showballoon, false);
    }

    QString path(const char *relative) const
    {
        return m_dir.path() + QLatin1Char('/') + QLatin1String(relative);
    }

    // The program on its own ports, the server in its list and focused.
    void startProgram(SlotServer &server, const QStringList &extraArguments = {})
    {
        base = test::freeUdpBase();
        ASSERT_NE(base, 0);
        ProgramWiring::Options options = test::loopbackOptions(base);
        options.arguments += extraArguments;
        wiring = std::make_unique<ProgramWiring>(options);
        ASSERT_TRUE(wiring->start());
        TForm1 *window = wiring->window();
        window->show();
        window->lastFormCreated();
        ASSERT_NE(window->servers()->add_singleserver(QStringLiteral("127.0.0.1"), server.port()), nullptr);
        ServerListModel *model = window->serverListModel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return test::answeredInList(*model, server.port()); }, 10000));
        window->servers()->set_current_server("127.0.0.1", server.port());
        ASSERT_NE(window->servers()->currentServer(), nullptr);
        ASSERT_NE(wiring->joinForm(), nullptr);
    }

    void joinFromTheContextMenu()
    {
        for (QAction *a : wiring->window()->serverList()->contextMenu()->actions())
            if (a->objectName() == QStringLiteral("serverlist_popup_join"))
                a->trigger();
    }

    int joinSocketQueries(const SlotServer &server) const
    {
        const auto it = server.queriesFrom().find(base + 2);
        return it == server.queriesFrom().end() ? 0 : it->second;
    }

    bool started() const { return QFileInfo::exists(path("record")); }
    std::optional<Started> takeStarted()
    {
        if (!QTest::qWaitFor([this] { return started(); }, 10000))
            return std::nullopt;
        QFile f(path("record"));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = f.readAll();
        f.close();
        f.remove();
        Started s;
        const qsizetype eol = bytes.indexOf('\n');
        s.workingDirectory = QString::fromLocal8Bit(bytes.left(eol));
        QByteArray rest = bytes.mid(eol + 1);
        while (!rest.isEmpty()) {
            const qsizetype end = rest.indexOf('\001');
            s.arguments.append(QString::fromLocal8Bit(rest.left(end)));
            rest = rest.mid(end + 1);
        }
        return s;
    }

    void TearDown() override
    {
        if (wiring) {
            wiring->close();
            wiring.reset();
        }
    }

    QString installDir;
    QString gameFolder;
    int base = 0;
    std::unique_ptr<ProgramWiring> wiring;

private:
    QTemporaryDir m_dir;
};

// A full server (reserved slots counted) keeps the join window waiting and
// querying on the join socket; when a slot frees up the notice asks, and
// only its OK starts the game, with the server's hostile name still one
// argument and the connect part intact.
TEST_F(JoinRoadTest, FullServerWaitsThenNoticeThenGameConnects)
{
    SlotServer server;
    ASSERT_TRUE(server.valid());
    server.setStatusValue("sv_hostname", "evil \"+exec x\"; quit $(touch pwned) `id`");
    server.setStatusValue("gamename", "baseoa +exec x;"); // a Quake 3 connect line never carries the mod
    startProgram(server);
    if (HasFatalFailure())
        return;
    Tjoinform *form = wiring->joinForm();
    JoinPromptDialog *notice = form->promptDialog();

    joinFromTheContextMenu();
    ASSERT_TRUE(form->isVisible());
    EXPECT_FALSE(wiring->window()->isVisible());

    // Full: the window keeps asking on the join socket and starts nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return joinSocketQueries(server) >= 3; }, 10000));
    EXPECT_TRUE(form->session().wasFull());
    EXPECT_TRUE(form->session().labels().players.endsWith(QStringLiteral("ms : 3 of 5 (2 reserved)")))
        << form->session().labels().players.toStdString();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_FALSE(started());

    server.setReserved(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 10000));
    EXPECT_EQ(notice->kind(), JoinPromptDialog::Kind::JoingameNotify);
    // Replies go on while the notice waits for its answer; none launches.
    const int asked = joinSocketQueries(server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return joinSocketQueries(server) > asked + 1; }, 10000));
    EXPECT_FALSE(started());

    notice->pressOk();
    const auto game = takeStarted();
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(QDir(game->workingDirectory).canonicalPath(), QDir(gameFolder).canonicalPath());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
    EXPECT_EQ(game->arguments,
              (QStringList{QStringLiteral("+set"), QStringLiteral("name"),
                           QStringLiteral("evil   exec x   quit $(touch pwned) `id`"),
                           QStringLiteral("+connect"), address, QStringLiteral("+password")}))
        << game->arguments.join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
    EXPECT_TRUE(form->backform()->isVisible());
    EXPECT_EQ(Settings::instance().integer(SettingKey::stats_joincount), 1);
    EXPECT_TRUE(
        PreviouslyJoined::contains(installDir + QLatin1Char('/') + QLatin1String(PreviouslyJoined::kFileName),
                                   "127.0.0.1", server.port()));
}

// A passworded server with no saved password asks; the answer (saved for the
// server) goes to the game, and nothing starts before it is given. With
// logging and debug mode on, the connection log reaches "debug_join.txt"
// and neither log file holds the password.
TEST_F(JoinRoadTest, PasswordedServerAsksThenConnectsWithThePassword)
{
    SlotServer server;
    ASSERT_TRUE(server.valid());
    server.setReserved(0);
    server.setNeedPassword(true);
    startProgram(server, {QStringLiteral("-log"), QStringLiteral("-vdebug")});
    if (HasFatalFailure())
        return;
    Tjoinform *form = wiring->joinForm();
    JoinPromptDialog *prompt = form->promptDialog();
    const QString name = QStringLiteral("127.0.0.1:%1").arg(server.port());

    joinFromTheContextMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt->isVisible(); }, 10000));
    EXPECT_EQ(prompt->kind(), JoinPromptDialog::Kind::PasswordPrompt);
    EXPECT_EQ(form->session().labels().password, QStringLiteral("PASSWORDED"));
    EXPECT_FALSE(started());

    prompt->passwordEdit()->setText(QStringLiteral("two words;+quit"));
    prompt->saveBox()->setChecked(true);
    prompt->pressOk();
    const auto game = takeStarted();
    ASSERT_TRUE(game.has_value());
    ASSERT_GE(game->arguments.size(), 3);
    EXPECT_EQ(game->arguments.mid(game->arguments.size() - 4),
              (QStringList{QStringLiteral("+connect"), name, QStringLiteral("+password"),
                           QStringLiteral("two words;+quit")}));
    EXPECT_EQ(Settings::instance().password(PasswordKind::Servers, name), QStringLiteral("two words;+quit"));

    wiring->close();
    wiring.reset();
    QFile joinLog(installDir + QStringLiteral("/debug_join.txt"));
    ASSERT_TRUE(joinLog.open(QIODevice::ReadOnly));
    const QByteArray joinText = joinLog.readAll();
    EXPECT_TRUE(joinText.contains("Attempting to Connect...")) << joinText.toStdString();
    QFile debugLog(installDir + QStringLiteral("/debug1.txt"));
    ASSERT_TRUE(debugLog.open(QIODevice::ReadOnly));
    const QByteArray debugText = debugLog.readAll();
    EXPECT_TRUE(debugText.contains("Attempting to Connect..."));
    // Debug mode writes the launched command, its password masked.
    EXPECT_TRUE(debugText.contains("JoinGame Launch : ")) << debugText.toStdString();
    EXPECT_TRUE(debugText.contains("+password ********"));
    for (const QByteArray &text : {joinText, debugText})
        EXPECT_FALSE(text.contains("two words")) << text.toStdString();
}

// The debug panel's "Keep Join-game window from joining" holds even a free
// server; unticked, the next reply launches, the launch-information files
// are written from the shipped template and "join_closeafter" ends the
// program.
TEST_F(JoinRoadTest, HeldBackThenLaunchedWithLaunchInfoAndCloseAfter)
{
    Settings &s = Settings::instance();
    s.setBoolean(SettingKey::join_notify, false);
    s.setBoolean(SettingKey::join_closeafter, true);
    s.setBoolean(SettingKey::VX_LAUNCHINFO, true);
    const QString infoDir = path("launchinfo");
    ASSERT_TRUE(QDir().mkpath(infoDir));
    s.setString(SettingKey::VX_LAUNCHINFODIR, infoDir + QLatin1Char('/'));
    ASSERT_TRUE(QFile::copy(InstallDir::shippedDataDir() + QStringLiteral("/launchinfo_template.txt"),
                            installDir + QStringLiteral("/launchinfo_template.txt")));
    test::LogLines debugLines;

    SlotServer server;
    ASSERT_TRUE(server.valid());
    server.setReserved(0);
    startProgram(server);
    if (HasFatalFailure())
        return;
    QCheckBox *keep = wiring->window()->debugPanel()->keepFromJoiningBox();
    ASSERT_NE(keep, nullptr);
    keep->setChecked(true);

    joinFromTheContextMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return joinSocketQueries(server) >= 3; }, 10000));
    EXPECT_FALSE(started());
    EXPECT_TRUE(wiring->joinForm()->isVisible());

    keep->setChecked(false);
    const auto game = takeStarted();
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->arguments.mid(game->arguments.size() - 3),
              (QStringList{QStringLiteral("+connect"), QStringLiteral("127.0.0.1:%1").arg(server.port()),
                           QStringLiteral("+password")}));

    const auto closed = [&debugLines] {
        return debugLines.contains(QStringLiteral("Shutdown Complete. Exiting."));
    };
    EXPECT_TRUE(QTest::qWaitFor(closed, 10000));
    for (const char *name : {"/vantix_connect.txt", "/Launchinfo.txt"}) {
        QFile info(infoDir + QLatin1String(name));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << name;
        const QByteArray text = info.readAll();
        EXPECT_TRUE(text.contains("queryport=" + QByteArray::number(server.port()) + "\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("hostname=Slot Server\n"));
        EXPECT_TRUE(text.contains("players=3/5 (0 reserved)\n"));
    }
}

} // namespace
} // namespace vantix
