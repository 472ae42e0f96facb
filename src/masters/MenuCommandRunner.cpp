// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MenuCommandRunner.h"

#include "files/BinaryAddressList.h"
#include "files/ListImporter.h"
#include "masters/MasterCommand.h"
#include "masters/MenuCommandText.h"
#include "masters/Thttp.h"
#include "platform/AtomicFile.h"
#include "services/DebugLog.h"
#include "services/Settings.h"

namespace vantix {

namespace {

// Both steam_mode_allows and toggle_steam_mode log these texts at alert level, so both ways of
// switching report the same wording.
const char *const kSteamOn = "Steam mode ENABLED - WON masters will not function. F10 to toggle.";
const char *const kSteamOff = "Steam mode DISABLED - WON masters operable. F10 to toggle.";

QString latin(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

MenuCommandRunner::MenuCommandRunner(Settings &settings, Thttp &http, Config config, Hooks hooks,
                                     QObject *parent)
    : QObject(parent), m_settings(settings), m_http(http), m_config(std::move(config)),
      m_hooks(std::move(hooks))
{
    // One connection serves every web list. Replies are matched to their request by id in
    // m_pendingWeb.
    connect(&m_http, &Thttp::finished, this, &MenuCommandRunner::onHttpFinished);
}

MenuCommandRunner::~MenuCommandRunner()
{
    // The query is a child of this runner. It is disconnected first so that its finished signal
    // can no longer reach the lambda that uses this runner.
    if (m_active)
        m_active->disconnect(this);
}

void MenuCommandRunner::run_menu_command(const MenuEntry &item)
{
    // Recent-list entries run even when runsCommand() is false. Only a non-recent item with a hint
    // is recorded in m_recent and announces recentChanged.
    const bool recentEntry = item.tag == MenuEntry::kRecentTag;
    if (!recentEntry && !item.runsCommand())
        return;
    if (debugMode())
        debugLog(LevelNormal, QStringLiteral("Menu item ") + latin(item.hint) +
                                  QStringLiteral(" clicked - processing..."));
    if (!recentEntry && !item.hint.isEmpty()) {
        m_recent.touch(item);
        emit recentChanged();
    }
    runCommand(item.hint);
}

void MenuCommandRunner::runCommand(QByteArray command)
{
    try {
        // The hint is reset to empty first, so a command without its own hint never keeps the hint
        // of the previous command.
        if (m_hooks.setMasterHint)
            m_hooks.setMasterHint(QByteArray());
        const QByteArray hint = MasterCommand::takeMasterHint(command);
        if (!hint.isEmpty() && m_hooks.setMasterHint)
            m_hooks.setMasterHint(hint);
        // A command that no prefix matched is logged only in debug mode.
        if (!runPrefixed(command, hint) && debugMode())
            debugLog(LevelNormal, QStringLiteral("Menu command not understood: ") + latin(command));
    } catch (const std::exception &) {
        // Any std::exception from a command is logged and swallowed, so commandRun below is
        // emitted whether the command worked or not.
        debugLog(LevelAlert, QStringLiteral("Menu Processing caused an error."));
    }
    emit commandRun();
}

void MenuCommandRunner::clearListIfWanted()
{
    // The list is cleared only when VX_CLEARLIST is on and a clearList hook is set.
    if (m_settings.boolean(SettingKey::VX_CLEARLIST) && m_hooks.clearList)
        m_hooks.clearList();
}

bool MenuCommandRunner::runPrefixed(const QByteArray &command, const QByteArray &masterHint)
{
    // Each prefix is tested on its own, as a command could in principle
    // start with more than one; none of the known prefixes overlap.
    bool any = false;
    auto after = [&](const char *prefix) -> std::optional<QByteArray> {
        if (!command.startsWith(prefix))
            return std::nullopt;
        any = true;
        return command.mid(qsizetype(qstrlen(prefix)));
    };

    if (after("vantix-update"))
        emit menuDownloadRequested();
    if (after("vantix-gameupdate"))
        emit gamesDownloadRequested();
    if (after("querylan")) {
        clearListIfWanted();
        // A LAN query is one send to the broadcast address with port 0.
        if (m_hooks.sendQuery)
            m_hooks.sendQuery("255.255.255.255", 0, false, QByteArray());
    }
    if (auto rest = after("url-")) {
        // webUrl gives no URL for anything other than http or https, so every other scheme is only
        // logged.
        if (auto url = MenuCommandText::webUrl(*rest))
            emit openUrlRequested(*url);
        else
            debugLog(LevelAlert,
                     QStringLiteral("Menu link refused (only http and https links open): ") + latin(*rest));
    }
    if (auto rest = after("gslist-")) {
        const auto o = MenuCommandText::parseGslist(*rest);
        // A gslist command runs only when it parses and names a key of exactly six bytes; anything
        // else is logged and skipped.
        if (!o || o->key.size() != 6) {
            debugLog(LevelNormal,
                     QStringLiteral("This link was made for the GSLIST.EXE tool. It can be run only when it "
                                    "names the game with its key (-Y GAME KEY): ") +
                         latin(*rest));
        } else {
            // An empty host or a zero port falls back to the configured GameSpy master, and the
            // location is always "0".
            runGameSpy(o->host.isEmpty() ? m_config.gamespyMasterHost : o->host,
                       o->port ? o->port : m_config.gamespyMasterPort, o->game,
                       MenuCommandText::keyFieldFor(o->key), QStringLiteral("0"), o->filter, masterHint);
        }
    }
    if (auto rest = after("tcpmaster1-")) {
        // tcpmaster1 commands always use the configured GameSpy master; only game, key field,
        // location and filter come from the command.
        if (const auto t = MenuCommandText::parseTcpMaster(*rest))
            runGameSpy(m_config.gamespyMasterHost, m_config.gamespyMasterPort, t->game, t->keyField,
                       t->location, t->filter, masterHint);
        else
            debugLog(LevelNormal, QStringLiteral("GameSpy master command needs GAME,KEY,LOCATION,FILTER"));
    }
    if (auto rest = after("webmaster-"))
        runWebList(QString::fromUtf8(*rest), WebKind::Text, masterHint, true);
    if (auto rest = after("webmaster2-"))
        runWebList(QString::fromUtf8(*rest), WebKind::Binary, masterHint, false);
    if (auto rest = after("agsmmaster-")) {
        // Without a configured AGSM server nothing is fetched, and the list is not cleared.
        if (m_config.agsmServer.isEmpty()) {
            debugLog(LevelNormal,
                     QStringLiteral("No AGSM list server is known; the AGSM list of %1 cannot be fetched")
                         .arg(latin(*rest)));
        } else {
            // The game name is trimmed and percent-encoded before it goes into the query string.
            runWebList(m_config.agsmServer + QStringLiteral("/cgi-bin/getserver.pl?game=") +
                           QString::fromLatin1(QUrl::toPercentEncoding(latin(rest->trimmed()))),
                       WebKind::Text, masterHint, true);
        }
    }
    // UDP master commands are recognised by MasterCommand rather than by a prefix here, and they
    // also count as understood.
    if (MasterCommand::isUdpMasterCommand(command)) {
        any = true;
        runUdpMaster(command, masterHint);
    }
    return any;
}

bool MenuCommandRunner::steam_mode_allows(const QString &kind)
{
    // Any kind other than "steam" counts as non-steam. The result is true when the current mode
    // already matches, or when the user agrees to switch.
    const bool steam = m_settings.boolean(SettingKey::VX_STEAMMODE);
    const bool wantSteam = kind == QLatin1String("steam");
    // For example, with steam mode off and kind "steam", steam is false and wantSteam is true, so
    // the user is asked.
    if (steam == wantSteam)
        return true;
    const QString text = wantSteam
                             ? QStringLiteral("This master server is steam enabled. Switch to steam mode?")
                             : QStringLiteral("This master server is non-steam. Switch to non-steam mode?");
    const QString caption =
        wantSteam ? QStringLiteral("Switch to steam mode") : QStringLiteral("Switch to non-steam mode");
    // Without a confirm hook, or when the user declines, the mode stays unchanged and the command
    // is dropped.
    if (!m_hooks.confirm || !m_hooks.confirm(text, caption))
        return false;
    m_settings.setBoolean(SettingKey::VX_STEAMMODE, wantSteam);
    debugLog(LevelAlert, QLatin1String(wantSteam ? kSteamOn : kSteamOff));
    emit steamModeChanged(wantSteam);
    return true;
}

void MenuCommandRunner::toggle_steam_mode()
{
    // Unlike steam_mode_allows, this flips the mode without asking.
    const bool on = !m_settings.boolean(SettingKey::VX_STEAMMODE);
    m_settings.setBoolean(SettingKey::VX_STEAMMODE, on);
    debugLog(LevelAlert, QLatin1String(on ? kSteamOn : kSteamOff));
    emit steamModeChanged(on);
}

void MenuCommandRunner::toggle_country_filter()
{
    const bool on = !m_settings.boolean(SettingKey::VX_USEGSCOUNTRYFILTER);
    m_settings.setBoolean(SettingKey::VX_USEGSCOUNTRYFILTER, on);
    // The message names the stored user country; runGameSpy applies the filter only when that
    // country is not empty.
    if (on)
        debugLog(LevelAlert, QStringLiteral("Gamespy country filter is now active for - ") +
                                 m_settings.string(SettingKey::VX_USERCOUNTRY) +
                                 QStringLiteral(". F11 to toggle."));
    else
        debugLog(LevelAlert,
                 QStringLiteral("Gamespy country filter not being used. Grabbing all available servers "
                                "from now on. F11 to toggle."));
}

void MenuCommandRunner::runUdpMaster(const QByteArray &command, const QByteArray &masterHint)
{
    // Both prefixes are tested because "wonmaster2-" does not start with "wonmaster-".
    const bool won = command.startsWith("wonmaster-") || command.startsWith("wonmaster2-");
    const bool steam = command.startsWith("steammaster-");
    if (won && !steam_mode_allows(QStringLiteral("won")))
        return;
    if (steam && !steam_mode_allows(QStringLiteral("steam")))
        return;
    // Custom Steam filters ask the user before parsing, so they take their own path.
    if (steam && command.startsWith("steammaster-customfilter:")) {
        runSteamCustomFilter(command, masterHint);
        return;
    }
    QString error;
    // m_customFilter holds the filter most recently typed in runSteamCustomFilter, and it is empty
    // until one is typed.
    std::optional<MasterRequest> request = MasterCommand::parse(command, m_customFilter.toLatin1(), &error);
    if (!request) {
        debugLog(LevelNormal,
                 QStringLiteral("Master command not usable (%1): %2").arg(error, latin(command)));
        return;
    }
    request->masterHint = masterHint;
    // Only WON and Steam requests yield a filter query. It is stored so that the next custom
    // filter dialog can start from it.
    if (const auto filter = request->filterQuery()) {
        m_settings.setString(SettingKey::VX_FILTERQUERY, latin(*filter));
        if (command.startsWith("wonmaster-customwon:") && debugMode())
            debugLog(LevelNormal, QStringLiteral("Custom Filter is ") + m_customFilter);
    }
    // The list is cleared only after the command parsed, so an unusable command leaves the current
    // list alone.
    clearListIfWanted();
    startMasterQuery(*request);
}

void MenuCommandRunner::runSteamCustomFilter(const QByteArray &command, const QByteArray &masterHint)
{
    if (!m_hooks.askCustomFilter)
        return;
    const QString last = m_settings.string(SettingKey::VX_FILTERQUERY);
    // The stored value is FILTER:REGION, so the text is cut at the last colon to offer only the
    // filter. For example, "abc:3" offers "abc"; text without a colon is offered whole.
    const qsizetype colon = last.lastIndexOf(QLatin1Char(':'));
    const QString current = colon >= 0 ? last.left(colon) : last;
    // The help text is the command after "steammaster-", so it starts with "customfilter:".
    const QByteArray help = command.mid(qsizetype(qstrlen("steammaster-")));
    const std::optional<QString> typed = m_hooks.askCustomFilter(current, latin(help));
    // A cancelled dialog returns no value, and nothing else happens.
    if (!typed)
        return;
    // The typed filter is kept even if parsing fails, so it is what runUdpMaster passes to the
    // next parse.
    m_customFilter = *typed;
    QString error;
    std::optional<MasterRequest> request = MasterCommand::parse(command, typed->toLatin1(), &error);
    if (!request) {
        debugLog(LevelNormal,
                 QStringLiteral("Master command not usable (%1): %2").arg(error, latin(command)));
        return;
    }
    request->masterHint = masterHint;
    if (const auto filter = request->filterQuery())
        m_settings.setString(SettingKey::VX_FILTERQUERY, latin(*filter));
    clearListIfWanted();
    startMasterQuery(*request);
}

void MenuCommandRunner::startMasterQuery(const MasterRequest &request)
{
    // Both hooks are needed by MasterListQuery; without them no query is created.
    if (!m_hooks.master.send || !m_hooks.master.addPlaceholders) {
        debugLog(LevelAlert, QStringLiteral("No engine to send the master request to"));
        return;
    }
    // Only one master query runs at a time. The old one is disconnected before stop(), because
    // stop() emits finished and its handler must not run; deleteLater frees it once control
    // returns to the event loop.
    if (m_active) {
        m_active->disconnect(this);
        m_active->stop();
        m_active->deleteLater();
    }
    // Each query gets its own copy of the configured options, which the adjust hook may change for
    // this query only.
    MasterListQuery::Options options = m_hooks.masterOptions;
    if (m_hooks.adjustMasterOptions)
        m_hooks.adjustMasterOptions(options);
    auto *query = new MasterListQuery(request, m_hooks.master, options, this);
    m_active = query;
    connect(query, &MasterListQuery::finished, this, [this, query](MasterListQuery::Outcome, int) {
        // m_active is cleared only when it still points to this query, because a newer query may
        // already have replaced it. deleteLater is used because finished is emitted from inside
        // the query.
        if (m_active == query)
            m_active = nullptr;
        query->deleteLater();
    });
    // The signal is emitted before start(), so receivers are connected before the request is sent.
    emit masterQueryStarted(query);
    query->start();
}

void MenuCommandRunner::runWebList(const QString &url, WebKind kind, const QByteArray &masterHint,
                                   bool isText)
{
    clearListIfWanted();
    const quint64 id = isText ? m_http.get_text(url) : m_http.get_bytes(url);
    // The request id links the reply in onHttpFinished back to its kind and master hint.
    m_pendingWeb.insert(id, PendingWeb{kind, masterHint});
}

void MenuCommandRunner::onHttpFinished(const Thttpmessage &message)
{
    const auto it = m_pendingWeb.find(message.id);
    // Replies to requests this runner did not make are ignored.
    if (it == m_pendingWeb.end())
        return;
    // The entry is copied and erased before importing, so a throwing import still leaves no stale
    // entry.
    const PendingWeb pending = *it;
    m_pendingWeb.erase(it);
    try {
        if (!message.success) {
            // A count of -1 reports a failed list to listImported.
            emit listImported(message.url, -1);
            return;
        }
        if (pending.kind == WebKind::Text)
            importWebText(message, pending.masterHint);
        else
            importWebBinary(message);
    } catch (const std::exception &) {
        emit listImported(message.url, -1);
    }
}

bool MenuCommandRunner::saveTemp(const QString &name, const QByteArray &bytes, QString &path)
{
    // The file is written to the install directory; a failed write is logged and returns false.
    path = m_config.installDir + QLatin1Char('/') + name;
    QString error;
    if (!AtomicFile::write(path, bytes, &error)) {
        debugLog(LevelAlert, QStringLiteral("Could not save %1: %2").arg(path, error));
        return false;
    }
    return true;
}

void MenuCommandRunner::importWebText(const Thttpmessage &message, const QByteArray &masterHint)
{
    QString path;
    // A text reply needs at least one line. It is saved to webtemp.txt and imported from that
    // file.
    if (message.lines.isEmpty() || !saveTemp(QStringLiteral("webtemp.txt"), message.body, path)) {
        emit listImported(message.url, -1);
        return;
    }
    ListImporter::Options options;
    options.masterHint = masterHint;
    ImportResult result = ListImporter(options).importFile(path);
    const int imported = int(result.entries.size());
    if (m_hooks.addServers && !result.entries.empty())
        m_hooks.addServers(std::move(result.entries), result.sendQueries);
    // An unrecognised format reports -1; a recognised list with no entries reports 0.
    emit listImported(message.url, result.format == ImportFormat::Unrecognised ? -1 : imported);
}

void MenuCommandRunner::importWebBinary(const Thttpmessage &message)
{
    QString path;
    if (message.body.isEmpty() || !saveTemp(QStringLiteral("webtemp.bin"), message.body, path)) {
        debugLog(LevelMilestone, QStringLiteral("ImportHTTPbinary parsing failed"));
        emit listImported(message.url, -1);
        return;
    }
    debugLog(LevelNormal,
             QStringLiteral("Attempting parse of IP listing. Stream size = %1").arg(message.body.size()));
    std::vector<ListFileEntry> entries = BinaryAddressList::importFile(path);
    const int imported = int(entries.size());
    // Binary entries are always added with queries on. An empty result is logged and reported as
    // -1.
    if (entries.empty())
        debugLog(LevelMilestone, QStringLiteral("ImportHTTPbinary parsing failed"));
    else if (m_hooks.addServers)
        m_hooks.addServers(std::move(entries), true);
    emit listImported(message.url, imported > 0 ? imported : -1);
}

void MenuCommandRunner::runGameSpy(const QString &host, quint16 port, const QString &game,
                                   const QString &keyField, const QString &location, QString filter,
                                   const QByteArray &masterHint)
{
    clearListIfWanted();
    const QString country = m_settings.string(SettingKey::VX_USERCOUNTRY);
    if (m_settings.boolean(SettingKey::VX_USEGSCOUNTRYFILTER) && !country.isEmpty()) {
        // Only the first two characters of the country are used, in front of any existing filter.
        // For example, country "GB" with an empty filter gives \where\country='GB'.
        filter = QStringLiteral("\\where\\country='") + country.left(2) + QStringLiteral("'") + filter;
        debugLog(LevelNormal,
                 QStringLiteral(
                     "Tolo is using a COUNTRY FILTER for Gamespy Master lookup. Toggle by presing F11."));
    }
    // The Ttcp is a child of this runner. It is released in onGameSpyFinished, or at once when
    // fetching fails to start.
    auto *tcp = new Ttcp(m_config.installDir, this);
    tcp->setMaster(host, port);
    // Progress is recast as an HttpProgressReport with progressKind 1, so GameSpy fetches share
    // the progress signal used for web lists.
    connect(tcp, &Ttcp::progress, this, [this](const Ttcp::ProgressReport &r) {
        HttpProgressReport h;
        h.progressKind = 1;
        h.shown = r.shown;
        h.title = r.title;
        h.lines = r.lines;
        h.total = r.total;
        h.position = r.position;
        h.bar = r.bar;
        emit progress(h);
    });
    connect(tcp, &Ttcp::finished, this, [this, tcp, masterHint](const Ttcp::Result &result) {
        onGameSpyFinished(tcp, result, masterHint);
    });
    if (!tcp->fetch_gamespy_list(keyField, game, filter, location)) {
        tcp->deleteLater();
        // A fetch that does not start is reported against the host with -1.
        emit listImported(host, -1);
    }
}

void MenuCommandRunner::onGameSpyFinished(Ttcp *tcp, const Ttcp::Result &result, const QByteArray &masterHint)
{
    tcp->deleteLater();
    // deleteLater defers the deletion, so the master host can still be read here.
    const QString source = tcp->masterHost();
    if (result.reply.isEmpty()) {
        debugLog(LevelMilestone, QStringLiteral("Gamespy IP listing parsing failed"));
        emit listImported(source, -1);
        return;
    }
    debugLog(LevelNormal,
             QStringLiteral("Attempting parse of IP listing. Stream size = %1").arg(result.reply.size()));
    // Lines are split on LF and a trailing CR is dropped, so both LF and CRLF replies import.
    QList<QByteArray> lines = result.reply.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // In debug mode the raw reply is also saved as gamespyIPs.txt.
    if (debugMode()) {
        QString path;
        saveTemp(QStringLiteral("gamespyIPs.txt"), result.reply, path);
    }
    ListImporter::Options options;
    options.masterHint = masterHint;
    ImportResult imported = ListImporter(options).importLines(lines);
    const int count = int(imported.entries.size());
    if (count == 0)
        debugLog(LevelMilestone, QStringLiteral("Gamespy IP listing parsing failed"));
    else if (m_hooks.addServers)
        m_hooks.addServers(std::move(imported.entries), imported.sendQueries);
    // A reply that yields no entries reports -1, the same as a failure.
    emit listImported(source, count > 0 ? count : -1);
}

} // namespace vantix

#include "moc_MenuCommandRunner.cpp"
