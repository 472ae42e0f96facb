// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/JoinSession.h"

#include "join/GameLauncher.h"
#include "join/GameListHolder.h"
#include "services/DebugLog.h"
#include "services/Settings.h"

namespace vantix {

namespace {

// Zero-pads to two digits: 5 becomes "05"; 100 or more keeps all its digits.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

JoinSession::JoinSession(JoinQuerySender &sender, Settings &settings, const GameListHolder &games,
                         GameLauncher &launcher, AntiCheatClient &antiCheat, JoinFilterSource *filters,
                         QObject *parent)
    : QObject(parent), m_sender(sender), m_settings(settings), m_games(games), m_launcher(launcher),
      m_antiCheat(antiCheat), m_filters(filters)
{
    // Queries go out every 500 ms at first, and queryTick may stretch this to 1000 ms; the elapsed
    // timer ticks once a second for the minutes and seconds display.
    m_queryTimer.setInterval(500);
    m_elapsedTimer.setInterval(1000);
    connect(&m_queryTimer, &QTimer::timeout, this, &JoinSession::queryTick);
    connect(&m_elapsedTimer, &QTimer::timeout, this, &JoinSession::elapsedTick);
    // Launcher results are acted on only while m_launching is set, so a launch or failure not
    // begun by startLaunch() does not stop this session.
    connect(&m_launcher, &GameLauncher::launched, this, [this] {
        if (!m_launching)
            return;
        stop();
        emit finished();
    });
    connect(&m_launcher, &GameLauncher::launchFailed, this,
            [this](const QString &message, const QString &page, const QString &name) {
                if (!m_launching)
                    return;
                stop();
                emit failed(message, page, name);
            });
}

JoinSession::~JoinSession() = default;

bool JoinSession::balloons() const
{
    return m_settings.boolean(SettingKey::help_showballoon);
}

QString JoinSession::serverSummary() const
{
    return m_record.gametype.toString() + QLatin1Char('/') + m_record.modtype.toString() + QLatin1Char('/') +
           m_record.ip.toString() + QLatin1Char(':') + QString::number(m_record.port);
}

void JoinSession::log(int level, const QString &text)
{
    const QString markup = m_log.add(level, text);
    debugLog(level, JoinConnectionLog::plainText(text));
    emit logLine(markup, level, text);
}

QString JoinSession::elapsedMinutes() const
{
    // m_elapsed counts seconds: 125 gives "02" here and "05" from elapsedSeconds().
    return twoDigits(m_elapsed / 60);
}

QString JoinSession::elapsedSeconds() const
{
    return twoDigits(m_elapsed % 60);
}

void JoinSession::start(const Tserverdata &selected)
{
    // A running join is stopped first, so the timers and dialogs of the previous server do not
    // carry over.
    if (m_active)
        stop();
    m_record = JoinRecord::fromSelected(selected);
    m_active = true;
    emit trayHintChanged(QStringLiteral("VX4: Joining Game"));
    try {
        prepare(0);
    } catch (...) {
        reportError(-50, QStringLiteral("join window"));
    }
}

// Resets all per-join state, compiles the active filter afresh, settles the game code and starts
// the timers. depth caps how often a game-list override may restart preparation: at most four
// times.
void JoinSession::prepare(int depth)
{
    m_log.clear();
    emit cleared();
    m_queries = {};
    m_launching = false;
    m_wasFull = false;
    m_override = false;
    m_password.clear();
    m_promptShowing = false;
    m_noticeShowing = false;
    m_elapsed = 0;
    m_labels = {};
    m_filter = m_filters ? m_filters->compileActive() : nullptr;
    emit labelsChanged();
    emit elapsedChanged(elapsedMinutes(), elapsedSeconds());

    const auto games = m_games.current();
    // Without an address nothing is queried; the session stays active with no timers running until
    // stop() or a new start().
    if (m_record.ip.isEmpty()) {
        log(0, QStringLiteral("<clRed>Server information has not been assigned.</>"));
        return;
    }
    if (m_record.gametype.isEmpty()) {
        // The port lookup lists every game on this port; the first one is
        // the best guess and, unlike the whole list, a code the tables know.
        const QString codes = games->gameCodesForPort(m_record.port);
        // For example a lookup of "Q3,QW" gives "Q3".
        m_record.gametype = ShortString<20>::fromString(codes.section(QLatin1Char(','), 0, 0));
    }
    if (m_record.gametype.isEmpty()) {
        log(0, QStringLiteral(
                   "<clRed>We could not determine the gametype of this game and are unable to join it.</>"));
        return;
    }
    const QString code = m_record.gametype.toString();
    log(0, QStringLiteral("<clRed>Gametype detected as \"") + code + QStringLiteral("\"</>"));
    m_queries = JoinRecord::queriesFor(code);
    // Looks for a game-list entry whose match key equals this code but whose own code differs; the
    // last such entry in list order wins, and preparation restarts under the new code.
    if (!m_queries.known && depth < 4) {
        const Tgame *override = nullptr;
        for (const Tgame &game : games->games())
            if (game.matchKey == code && game.gameCode != code)
                override = &game;
        if (override) {
            m_record.gametype = ShortString<20>::fromString(override->gameCode);
            log(0, QStringLiteral("<clRed>Gametype Overridden by gamelist.txt to ") + override->gameCode +
                       QStringLiteral("</>"));
            prepare(depth + 1);
            return;
        }
    }
    // Reset to 500 because an earlier join may have left the interval at 1000.
    m_queryTimer.setInterval(500);
    m_queryTimer.start();
    m_elapsedTimer.start();
    log(0, QStringLiteral("<clGreen>Attempting to Connect...</>"));
    if (balloons())
        emit balloonRequested(QStringLiteral("Vantix 4 :// Joining Game"),
                              QStringLiteral("Attempting to connect to ") + serverSummary());
}

// Can be called when nothing runs; a dialog hide is requested only when one is flagged as showing.
// Dropping the compiled filter means each join compiles its own.
void JoinSession::stop()
{
    m_queryTimer.stop();
    m_elapsedTimer.stop();
    if (m_promptShowing || m_noticeShowing)
        emit dialogHideRequested();
    m_promptShowing = false;
    m_noticeShowing = false;
    emit trayHintChanged(QStringLiteral("VX4: Currently Idle"));
    if (balloons())
        emit balloonHideRequested();
    m_filter.reset();
    m_active = false;
}

void JoinSession::cancel()
{
    m_launcher.setSilentJoin(false);
    stop();
    emit finished();
}

void JoinSession::sendQuery(const QByteArray &data, const char *what)
{
    // Empty queries are skipped, so unused rows send nothing, and nothing goes out once the
    // session has stopped.
    if (data.isEmpty() || !m_active)
        return;
    m_sender.joinquery(m_record.ip.bytes(), m_record.port, data);
    log(3, QString::fromLatin1(what));
}

void JoinSession::queryTick()
{
    if (!m_active)
        return;
    m_sender.flushPingCache();
    sendQuery(m_queries.players, "-> Players query sent");
    sendQuery(m_queries.server, "-> Server query sent");
    sendQuery(m_queries.status, "-> Status query sent");
    // The rules query goes 100 ms after the others; the delayed send checks again that the session
    // is active and rules are still wanted, because a reply may have cleared them in the meantime.
    if (!m_queries.rules.isEmpty()) {
        const QByteArray rules = m_queries.rules;
        QTimer::singleShot(100, this, [this, rules] {
            if (m_active && !m_queries.rules.isEmpty())
                sendQuery(rules, "-> Rules query sent");
        });
    }
    // Once the rules, players and server queries are all cleared, only the status query repeats,
    // and the pace drops to one per second.
    if (m_queries.rules.isEmpty() && m_queries.players.isEmpty() && m_queries.server.isEmpty() &&
        m_queryTimer.interval() != 1000)
        m_queryTimer.setInterval(1000);
}

void JoinSession::elapsedTick()
{
    ++m_elapsed;
    emit elapsedChanged(elapsedMinutes(), elapsedSeconds());
}

// The password label shows only when passworded is exactly 1, the anti-cheat label only when a
// name is known, and the large icon is looked up only when both game and mod are set.
void JoinSession::updateLabels()
{
    m_labels.status = m_record.hostname.toString();
    m_labels.game = m_record.gametype.toString() + QStringLiteral(" / ") + m_record.modtype.toString();
    m_labels.players = QStringLiteral("%1ms : %2 of %3 (%4 reserved)")
                           .arg(m_record.ping)
                           .arg(m_record.actplayers)
                           .arg(m_record.maxplayers)
                           .arg(m_record.resplayers);
    m_labels.password = m_record.passworded == 1 ? QStringLiteral("PASSWORDED") : QString();
    const QString ac = m_record.anticheat.toString();
    m_labels.antiCheat = ac != QLatin1String("-1") && !ac.isEmpty()
                             ? ac + QLatin1Char(' ') + m_record.anticheatver.toString()
                             : QString();
    if (!m_record.gametype.isEmpty() && !m_record.modtype.isEmpty())
        m_labels.largeIcon = m_games.current()->findLargeIcon(m_record);
    emit labelsChanged();
}

// Code 1 is an info reply merged into the record; code 3 is a rules reply. Replies arriving while
// the launcher waits or a launch is under way are logged and otherwise ignored.
void JoinSession::handleReply(int code, const Tserverdata *parsed)
{
    if (!m_active)
        return;
    log(3, QStringLiteral("<- Packet Received"));
    if (m_launcher.waiting() || m_launching)
        return;

    if (parsed && code == 1) {
        JoinRecord::mergeInfo(m_record, *parsed);
        updateLabels();
    } else if (parsed && code == 3) {
        m_record.rules = parsed->rules;
        m_record.mergeRulesFrom(*parsed);
    }

    // Each query is dropped once its answer is in: rules when any rule arrived, players when
    // nobody plays or the list arrived, server when the mod type is known.
    if (!m_record.rules.empty())
        m_queries.rules.clear();
    if (m_record.actplayers == 0 || !m_record.players.empty())
        m_queries.players.clear();
    if (!m_record.modtype.isEmpty())
        m_queries.server.clear();

    // Waits until rules and server data are in, unless the user accepted the space notice, which
    // skips this wait.
    if ((!m_queries.rules.isEmpty() || !m_queries.server.isEmpty()) && !m_override)
        return;
    if (debugMode())
        log(3, QStringLiteral("All Data Received, attempting joingame"));

    const QString passwordName = JoinRecord::passwordName(m_record);
    // One prompt window at a time: the password waits while the notice shows.
    if (m_record.passworded == 1 && m_password.isEmpty() && !m_promptShowing) {
        if (const auto saved = m_settings.password(PasswordKind::Servers, passwordName))
            m_password = *saved;
        if (m_password.isEmpty() && !m_noticeShowing) {
            m_promptShowing = true;
            emit passwordPromptRequested();
        }
    }

    bool free = JoinRecord::hasFreeSlot(m_record.actplayers, m_record.maxplayers, m_record.resplayers);
    if (!free)
        m_wasFull = true;
    if (debugMode())
        log(2, free ? QStringLiteral("Launch status is OK") : QStringLiteral("Launch status is WAIT"));
    // Being kept from joining or still lacking a password holds the launch even with a free slot;
    // m_wasFull was already set only from the real slot count.
    if (m_keepFromJoining)
        free = false;
    if (m_record.passworded == 1 && m_password.isEmpty())
        free = false;

    const bool notify = m_settings.boolean(SettingKey::join_notify);
    // While waiting with notices on, an open notice is hidden once no password is needed or one is
    // known.
    if (!free && notify) {
        if (balloons())
            emit balloonHideRequested();
        if ((m_record.passworded == 0 || (m_record.passworded == 1 && !m_password.isEmpty())) &&
            m_noticeShowing) {
            m_noticeShowing = false;
            emit dialogHideRequested();
        }
    }
    // Once the user said yes to the notice, the next reply launches; asking
    // again would wait forever.
    if (free && notify && m_wasFull && !m_override) {
        if (!m_noticeShowing) {
            if (balloons())
                emit balloonRequested(QStringLiteral("Vantix 4 :// Space Now Available"),
                                      QStringLiteral("Do you still want to join ") + serverSummary() +
                                          QStringLiteral(" ?"));
            m_noticeShowing = true;
            emit spaceAvailable();
        }
        return;
    }
    // m_override launches regardless of the slot count; the anti-cheat check may itself stop and
    // fail the session.
    if ((m_override || free) && antiCheatCheck())
        startLaunch();
}

bool JoinSession::antiCheatCheck()
{
    const QString name = m_record.anticheat.toString();
    // "Cheating Death Required" always requires the client; "Optional" requires it only with the
    // setting on. When it is not required, a running client is asked to close.
    const bool required = name == QLatin1String("Cheating Death Required") ||
                          (name == QLatin1String("Cheating Death Optional") &&
                           m_settings.boolean(SettingKey::anticheat_cheatingdeath_optional));
    if (!required) {
        if (m_antiCheat.isRunning()) {
            log(2, QStringLiteral("[!] Terminating Cheating-Death"));
            m_antiCheat.requestClose();
        }
        return true;
    }
    if (m_antiCheat.isRunning()) {
        log(2, QStringLiteral("[!] Cheating-Death found running"));
        return true;
    }
    log(2, QStringLiteral("[!] Cheating-Death not found running"));
    QString reason;
    // Returns false only when the client is required, not running and cannot be started; the
    // session then stops and reports the "anticheat" setup page.
    if (m_antiCheat.start(&reason))
        return true;
    debugLog(LevelAlert, QStringLiteral("Cheating-Death could not be started: ") + reason);
    stop();
    emit failed(
        QStringLiteral("Unable to start Cheating Death\nPlease check you have entered the proper program "
                       "location in SETUP"),
        QStringLiteral("anticheat"), QStringLiteral("Cheating-Death"));
    return false;
}

void JoinSession::startLaunch()
{
    // Set before the filter and the launch run, so replies arriving meanwhile are ignored and the
    // launcher's launched or launchFailed signals are accepted.
    m_launching = true;
    if (m_filter) {
        const JoinFilterOutcome outcome = m_filter->run(m_record);
        // Only values the filter assigned overwrite m_filterValues; an unassigned one keeps what
        // it already held.
        if (outcome.commandline)
            m_filterValues.commandline = *outcome.commandline;
        if (outcome.commandlineAppend)
            m_filterValues.commandlineAppend = *outcome.commandlineAppend;
    }
    m_launcher.launch(m_record, m_password, m_filterValues);
}

void JoinSession::passwordEntered(const QString &password, bool save)
{
    m_promptShowing = false;
    m_password = password;
    // Saved only when asked for and non-empty; the next reply picks up m_password and may launch.
    if (save && !password.isEmpty())
        m_settings.setPassword(PasswordKind::Servers, JoinRecord::passwordName(m_record), password);
}

void JoinSession::passwordCancelled()
{
    // Cancelling the prompt ends the whole join, not just the prompt.
    m_promptShowing = false;
    stop();
    emit finished();
}

void JoinSession::notifyAccepted()
{
    m_noticeShowing = false;
    // From now on each reply skips the wait for data and the space notice, and launches if the
    // anti-cheat check passes.
    m_override = true;
}

void JoinSession::setNotify(bool on)
{
    // Written straight to the settings, which handleReply reads again on every reply.
    m_settings.setBoolean(SettingKey::join_notify, on);
}

} // namespace vantix

#include "moc_JoinSession.cpp"
