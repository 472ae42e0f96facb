// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameLauncher.h"

#include "join/ArgumentSplitter.h"
#include "join/GameChooser.h"
#include "join/GameListHolder.h"
#include "join/LaunchInfoFiles.h"
#include "services/DebugLog.h"
#include "services/Settings.h"

#include <QFileInfo>

namespace vantix {

// The runner is parented to the launcher, so it is deleted with it; its signals drive the join
// steps.
GameLauncher::GameLauncher(Settings &settings, const GameListHolder &games, QString installDir,
                           QObject *parent)
    : QObject(parent), m_settings(settings), m_games(games), m_installDir(std::move(installDir)),
      m_runner(new ProgramRunner(this))
{
    connect(m_runner, &ProgramRunner::waitingChanged, this, &GameLauncher::waitingChanged);
    connect(m_runner, &ProgramRunner::startFailed, this, &GameLauncher::programError);
    // finished moves the step machine on through onProgramFinished.
    connect(m_runner, &ProgramRunner::finished, this, &GameLauncher::onProgramFinished);
}

bool GameLauncher::runCustom(CustomProgram which)
{
    // Starts with the pre-join keys; PostJoin and OnBack replace all three.
    SettingKey fileKey = SettingKey::custom_prejoin;
    SettingKey paramsKey = SettingKey::custom_prejoinparams;
    SettingKey waitKey = SettingKey::custom_prejoin_wait;
    if (which == CustomProgram::PostJoin) {
        fileKey = SettingKey::custom_postjoin;
        paramsKey = SettingKey::custom_postjoinparams;
        waitKey = SettingKey::custom_postjoin_wait;
    } else if (which == CustomProgram::OnBack) {
        fileKey = SettingKey::custom_onback;
        paramsKey = SettingKey::custom_onbackparams;
        waitKey = SettingKey::custom_onback_wait;
    }
    const QString file = m_settings.string(fileKey).trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false; // not set up, or gone: skipped silently
    // The parameters are split by ArgumentSplitter, and the program runs in its own folder.
    const ProgramCommand command =
        LaunchCommand::forFile(file, ArgumentSplitter::split(m_settings.string(paramsKey)),
                               QFileInfo(file).absolutePath(), m_settings);
    // Returns true only when a waiting start succeeded; the caller then holds its next step until
    // onProgramFinished. A detached start, whether it worked or not, returns false, so the caller
    // goes on at once.
    if (m_settings.boolean(waitKey))
        return m_runner->startAndWait(command, file);
    QString reason;
    if (!ProgramRunner::startDetached(command, &reason))
        debugLog(LevelNormal, QStringLiteral("Error starting external program ") + file +
                                  QStringLiteral(" (") + reason + QLatin1Char(')'));
    return false;
}

void GameLauncher::launch(const Tserverdata &server, const QString &password, const JoinFilterValues &filter)
{
    // A second launch while a join is in progress is ignored.
    if (m_step != Step::Idle)
        return;
    // These values are kept because the later steps may run from onProgramFinished, after this
    // call has returned.
    m_server = server;
    m_password = password;
    m_filter = filter;
    // Set before runCustom so that the finish of a waited program leads to startGame.
    m_step = Step::PreJoin;
    if (!runCustom(CustomProgram::PreJoin))
        startGame();
}

void GameLauncher::onProgramFinished()
{
    switch (m_step) {
    case Step::PreJoin:
        startGame();
        break;
    case Step::PostJoin:
        afterLaunch();
        break;
    case Step::OnBack:
        finishBack();
        break;
    // A finish that arrives with no step in progress is ignored.
    case Step::Idle:
        break;
    }
}

QString GameLauncher::unableToRun(const LaunchTuple &tuple) const
{
    // The message has the form "Unable to run <name> (<type>/<mod> <version>).", then the
    // executable on its own line, then the SETUP hint.
    return QStringLiteral("Unable to run ") + tuple.name + QStringLiteral(" (") +
           m_server.gametype.toString() + QLatin1Char('/') + m_server.modtype.toString() + QLatin1Char(' ') +
           m_server.serverver.toString() + QStringLiteral(").") + QLatin1Char('\n') + tuple.executable +
           QLatin1Char('\n') +
           QStringLiteral("Please check you have entered the proper program location in SETUP");
}

void GameLauncher::startGame()
{
    // The step goes back to Idle first, so every early return below leaves the launcher ready for
    // another launch.
    m_step = Step::Idle;
    const auto games = m_games.current();
    const LaunchTuple tuple = GameChooser::choose(*games, m_server, m_settings);
    const bool exists = !tuple.executable.isEmpty() && QFileInfo(tuple.executable).isFile();
    if (!exists) {
        QString message = unableToRun(tuple);
        // This is Steam mode with no client found.
        if (tuple.steam && tuple.executable.isEmpty())
            message += QLatin1Char('\n') +
                       QStringLiteral("The Steam client was not found: install it or set its path in SETUP");
        message += QLatin1Char('\n') + QStringLiteral("If this is a STEAM game, run the game one time from "
                                                      "the STEAM GAMES menu to unpack the files");
        emit launchFailed(message, QStringLiteral("game"), tuple.name);
        return;
    }

    const LaunchCommand::Result built =
        LaunchCommand::build(tuple, m_server, m_password, m_filter, m_settings);
    if (!built.ok()) {
        debugLog(LevelAlert, QStringLiteral("Join stopped: ") + built.error);
        // A server-value error has no "game" category, unlike a missing or unstartable program.
        emit launchFailed(built.error, QString(), tuple.name);
        return;
    }
    if (debugMode())
        debugLog(LevelUdpIn,
                 QStringLiteral("JoinGame Launch : ") + LaunchCommand::describe(built.command, m_password));

    QString reason;
    if (!ProgramRunner::startDetached(built.command, &reason)) {
        emit launchFailed(unableToRun(tuple) + QLatin1Char('\n') + reason, QStringLiteral("game"),
                          tuple.name);
        return;
    }
    // The command is recorded only after the game has started.
    m_lastCommand = built.command;
    emit launched(m_server);

    // Works the same way as PreJoin: a waited post-join program delays afterLaunch until it
    // finishes.
    m_step = Step::PostJoin;
    if (!runCustom(CustomProgram::PostJoin))
        afterLaunch();
}

void GameLauncher::afterLaunch()
{
    m_step = Step::Idle;
    emit presenceJoin(m_server, m_silent);

    // An unset count reads as 0, so the first join stores 1.
    const int count = m_settings.integerIfSet(SettingKey::stats_joincount).value_or(0);
    m_settings.setInteger(SettingKey::stats_joincount, count + 1);

    if (m_settings.boolean(SettingKey::VX_LAUNCHINFO)) {
        QString why;
        if (!LaunchInfoFiles::write(m_installDir, m_settings.string(SettingKey::VX_LAUNCHINFODIR), m_server,
                                    m_settings.boolean(SettingKey::mirc_encodespecial_enable)
                                        ? PercentVariables::PipeEncoding::Always
                                        : PercentVariables::PipeEncoding::Never,
                                    &why, LaunchInfoFiles::defaultWinePrefix()))
            debugLog(LevelNormal, QStringLiteral("Launch information files not written: ") + why);
    }
    // closeApplicationRequested comes last, after the join has been recorded.
    emit addPreviouslyJoined(m_server);
    if (m_settings.boolean(SettingKey::join_closeafter))
        emit closeApplicationRequested();
}

void GameLauncher::backFromGame()
{
    // Runs only when no join step is in progress.
    if (m_step != Step::Idle)
        return;
    m_step = Step::OnBack;
    if (!runCustom(CustomProgram::OnBack))
        finishBack();
}

void GameLauncher::finishBack()
{
    m_step = Step::Idle;
    emit presenceBack(m_server, m_silent);
    // Cleared after presenceBack has used it.
    m_silent = false;
    emit backDone();
}

} // namespace vantix

#include "moc_GameLauncher.cpp"
