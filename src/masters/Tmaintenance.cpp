// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/Tmaintenance.h"

#include "join/GameListHolder.h"
#include "join/GameListLoader.h"
#include "masters/MasterMenu.h"
#include "masters/Thttp.h"
#include "platform/AtomicFile.h"
#include "services/DebugLog.h"
#include "services/Settings.h"

#include <QLocale>

namespace vantix {

namespace {

// Drives the update service through Thttp, keeping at most one transfer of each kind (menu, game
// definitions, update check) at a time. The running transfer's number is held in m_menuId,
// m_gamesId or m_updatesId, and onFinished sends the matching finished() to menuArrived,
// gamesArrived or updatesArrived. A downloaded file is first checked by parsing, then written to
// the install directory, then loaded. On failure the shipped fallback copy is used only when no
// downloaded data is in use. A complete update reply becomes m_offer, which apply_updates acts on
// later; the last check date is kept in the "lastupdatecheck" setting.
const QString kGetUpdates = QStringLiteral("GETUPDATES");
const QString kGetMenu = QStringLiteral("GETMENU");
const QString kGetGames = QStringLiteral("GETGAMES");
// Used as the alert header for every failed download or check, not only for real time-outs.
const QString kTimedOut = QStringLiteral("Connection Timed Out.");

} // namespace

// Thttp also carries the master menu's own lists, so onFinished receives their results too and
// must filter them out by transfer number.
Tmaintenance::Tmaintenance(Thttp &http, Settings &settings, MasterMenu &menu, GameListHolder &games,
                           Config config, QObject *parent)
    : QObject(parent), m_http(http), m_settings(settings), m_menu(menu), m_games(games),
      m_config(std::move(config))
{
    connect(&m_http, &Thttp::progress, this, &Tmaintenance::onProgress);
    connect(&m_http, &Thttp::finished, this, &Tmaintenance::onFinished);
}

QString Tmaintenance::localProgramVersion() const
{
    // Compared by UpdateReply::compare against the program version the service offers.
    return UpdateScripts::versionNumber(m_config.revision) + m_config.build;
}

QString Tmaintenance::localGameDefinitionId() const
{
    // With no game list loaded, the id is empty, and the query and the comparison both get an
    // empty string.
    const auto list = m_games.current();
    return list ? list->definitionId() : QString();
}

QString Tmaintenance::serviceQuery() const
{
    // Appended to each script address, so every request tells the service the local state as it is
    // when that request starts.
    return UpdateScripts::serviceQuery(m_config.revision, m_config.build, localGameDefinitionId(),
                                       m_menu.version());
}

QUrl Tmaintenance::newsUrl() const
{
    return QUrl(m_config.scripts.news +
                UpdateScripts::newsQuery(m_config.revision, m_config.build, m_config.userName));
}

bool Tmaintenance::busy() const
{
    // Zero means idle. Thttp numbers its transfers from 1, so a running transfer never has number
    // 0.
    return m_menuId || m_gamesId || m_updatesId;
}

void Tmaintenance::request_menu_download()
{
    // A second call while the download runs is dropped rather than started twice. onFinished
    // clears the number before the result is handled.
    if (!m_menuId)
        m_menuId = m_http.request(m_config.scripts.menu + serviceQuery(), kGetMenu);
}

void Tmaintenance::request_games_download()
{
    if (!m_gamesId)
        m_gamesId = m_http.request(m_config.scripts.games + serviceQuery(), kGetGames);
}

void Tmaintenance::request_update_check(bool userInitiated)
{
    // OR-ed so that a forced check arriving while an automatic one runs still gets an error box on
    // failure. The flag is cleared only in updatesArrived.
    m_updatesUserInitiated = m_updatesUserInitiated || userInitiated;
    if (!m_updatesId)
        m_updatesId = m_http.request(m_config.scripts.updates + serviceQuery(), kGetUpdates);
}

QDate Tmaintenance::parseCheckDate(const QString &text)
{
    // Unparsable or empty text gives an invalid date, which check_for_updates_if_due treats as
    // "never checked".
    QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!d.isValid())
        d = QLocale().toDate(text.trimmed(), QLocale::ShortFormat);
    // A two-digit year can parse into the 1900s: "24" gives 1924, which becomes 2024. Any year
    // from 1900 to 1969 moves forward a century this way.
    if (d.isValid() && d.year() < 1970)
        d = d.addYears(100); // two-digit years of short formats
    return d;
}

// Example with a period of 7: last check 2024-03-01 and today 2024-03-05 give days = 4, so the log
// says "3 days left" and it returns false. Seven or more days, a future date, or no date starts a
// check.
bool Tmaintenance::check_for_updates_if_due(const QDate &today)
{
    const int period = m_config.scripts.periodDays;
    const QDate last = parseCheckDate(m_settings.string(SettingKey::lastupdatecheck));
    if (last.isValid()) {
        const qint64 days = last.daysTo(today);
        // A date in the future (clock changed) counts as unknown.
        if (days >= 0 && days < period) {
            debugLog(
                LevelNormal,
                QStringLiteral("There are %1 days left before the next update check.").arg(period - days));
            return false;
        }
    }
    if (debugMode())
        debugLog(LevelAlert, QStringLiteral("Update period > 7 days, checking for available updates..."));
    // No date is stored here. A check that fails or offers something leaves the old date, so the
    // next call checks again.
    request_update_check(false);
    return true;
}

void Tmaintenance::storeToday(const QDate &today)
{
    m_settings.setString(SettingKey::lastupdatecheck, today.toString(Qt::ISODate));
}

// Acts on the offer of the last complete update reply. The date is stored as soon as a download is
// requested, whether or not it later succeeds.
void Tmaintenance::apply_updates(const QDate &today)
{
    if (m_offer.menu) {
        request_menu_download();
        storeToday(today);
    }
    if (m_offer.games) {
        request_games_download();
        storeToday(today);
    }
    if (m_offer.program) {
        // No installer is run on Linux: the packages come from the project's
        // download page (or the distribution).
        debugLog(LevelMilestone, QStringLiteral("A new program version is available: opening ") +
                                     m_config.scripts.downloadPage);
        emit openDownloadPage(QUrl(m_config.scripts.downloadPage));
    }
}

void Tmaintenance::onProgress(const HttpProgressReport &r)
{
    // Progress kinds 2 to 4 match the Alert values; kind 1 (the progress window) and kind 0 fall
    // through to default.
    switch (r.progressKind) {
    case UpdateCheckAlert:
        if (r.shown)
            emit alert(UpdateCheckAlert, true, r.title, QStringLiteral("Auto Update is in progress ..."));
        break; // the end is told by the result
    case MenuDownloadAlert:
    case GamesDownloadAlert: {
        // Hidden reports are ignored: menuArrived and gamesArrived close the alert with the result
        // text.
        if (!r.shown)
            break;
        QString message = r.progressKind == MenuDownloadAlert
                              ? QStringLiteral("Master Definition file is downloading")
                              : QStringLiteral("Game Definition file is downloading");
        if (r.bar)
            message += QStringLiteral("\n\r%1 bytes transferred").arg(r.position);
        emit alert(r.progressKind, true, r.title, message);
        break;
    }
    default:
        break;
    }
}

void Tmaintenance::onFinished(const Thttpmessage &m)
{
    // Id 0 must be rejected first, because every idle slot holds 0 and would otherwise match.
    // Other Thttp users' transfers match no slot and are ignored.
    if (m.id == 0 || (m.id != m_menuId && m.id != m_gamesId && m.id != m_updatesId))
        return;
    if (debugMode()) {
        debugLog(m.success ? LevelMilestone : LevelAlert,
                 m.success ? QStringLiteral("Threaded HTTP message received - success")
                           : QStringLiteral("Threaded HTTP message received - failure"));
        debugLog(LevelNormal, m.kind);
        debugLog(LevelNormal, QString::fromUtf8(m.body.left(4096)));
    }
    // The number is cleared before the handler runs, so a new request of the same kind can start
    // during it. An exception from parsing or loading is logged, and transferDone is still
    // emitted.
    try {
        if (m.id == m_menuId) {
            m_menuId = 0;
            menuArrived(m);
        } else if (m.id == m_gamesId) {
            m_gamesId = 0;
            gamesArrived(m);
        } else {
            m_updatesId = 0;
            updatesArrived(m);
        }
    } catch (const std::exception &e) {
        debugLog(LevelAlert,
                 QStringLiteral("Update service reply not handled: ") + QString::fromLocal8Bit(e.what()));
    }
    // Reports the transport's success, not whether the file turned out usable.
    emit transferDone(m.kind, m.success);
}

void Tmaintenance::menuArrived(const Thttpmessage &m)
{
    if (!m.success) {
        emit alert(MenuDownloadAlert, false, kTimedOut, m.errorString);
        emit errorBox(
            QStringLiteral("Unable to connect to internet for master definition download. \n\rPlease "
                           "ensure proper proxy settings and internet connectivity and try again"));
        menuFailed(m.errorString);
        return;
    }
    // A proxy's error page or a half-sent file must not replace a good menu.
    QString why;
    // Parsing comes before writing, so a rejected body never overwrites the saved menu file.
    if (!MasterMenu::parse(m.body, &why)) {
        emit alert(MenuDownloadAlert, false, QStringLiteral("Download unusable."), why);
        menuFailed(QStringLiteral("the downloaded menu is not a menu file: ") + why);
        return;
    }
    const QString path = m_config.installDir + QLatin1Char('/') + QLatin1String(MasterMenu::kMenuFile);
    // Besides the owner, group and others may also read the saved file.
    if (!AtomicFile::write(path, m.body, &why,
                           AtomicFile::OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        debugLog(LevelAlert, QStringLiteral("Could not save %1: %2").arg(path, why));
        menuFailed(why);
        return;
    }
    m_menu.import_menu(path, false);
    emit alert(MenuDownloadAlert, false, QStringLiteral("Update Complete."),
               QStringLiteral("Master Definitions loaded"));
}

// Three cases. A downloaded menu in use is kept. A menu loaded from the fallback file is left as
// it is. With no menu loaded, the fallback is imported.
void Tmaintenance::menuFailed(const QString &why)
{
    Q_UNUSED(why);
    const QString fallback =
        m_config.installDir + QLatin1Char('/') + QLatin1String(MasterMenu::kFallbackFile);
    if (m_menu.isLoaded() && m_menu.sourcePath() != fallback) {
        // The menu in use is newer than the shipped copy; keep it.
        debugLog(LevelAlert,
                 QStringLiteral("HTTP transfer of master definition file failed... Keeping the menu "
                                "in use"));
        return;
    }
    // Standing in already (startup loads it while the download runs).
    if (!m_menu.isLoaded())
        m_menu.import_menu(fallback, false);
    debugLog(LevelAlert,
             QStringLiteral("HTTP transfer of master definition file failed... Falling back to default "
                            "file"));
}

void Tmaintenance::gamesArrived(const Thttpmessage &m)
{
    if (!m.success) {
        emit alert(GamesDownloadAlert, false, kTimedOut, m.errorString);
        emit errorBox(QStringLiteral("Unable to connect to internet for game definition download. \n\rPlease "
                                     "ensure proper proxy settings and internet connectivity and try again"));
        gamesFailed(m.errorString);
        return;
    }
    // An empty parse result rejects the body before anything is written.
    if (Tgamelist::parse(m.body).isEmpty()) {
        emit alert(GamesDownloadAlert, false, QStringLiteral("Download unusable."),
                   QStringLiteral("The reply holds no game definitions"));
        gamesFailed(QStringLiteral("the downloaded file holds no game definitions"));
        return;
    }
    const QString path = m_config.installDir + QLatin1Char('/') + QLatin1String(GameListLoader::kFileName);
    QString why;
    if (!AtomicFile::write(path, m.body, &why,
                           AtomicFile::OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        debugLog(LevelAlert, QStringLiteral("Could not save %1: %2").arg(path, why));
        gamesFailed(why);
        return;
    }
    // The list in use is loaded back from the saved file. If that load fails or yields nothing,
    // gamesFailed keeps the current list or tries the fallback.
    GameListLoader::Result loaded = GameListLoader::load(path);
    if (loaded.status != GameListLoader::Status::Loaded || loaded.list.isEmpty()) {
        gamesFailed(loaded.reason);
        return;
    }
    // gameListReplaced tells the holder's readers that the list they hold was swapped.
    m_games.replace(std::move(loaded.list));
    emit gameListReplaced();
    emit alert(GamesDownloadAlert, false, QStringLiteral("Update Complete."),
               QStringLiteral("Game Definitions loaded"));
}

void Tmaintenance::gamesFailed(const QString &why)
{
    Q_UNUSED(why);
    const auto current = m_games.current();
    // A non-empty list already in use is kept, so a failed download never empties the game list.
    if (current && !current->isEmpty()) {
        debugLog(LevelAlert,
                 QStringLiteral("HTTP transfer of game definition file failed... Keeping the game "
                                "definitions in use"));
        return;
    }
    GameListLoader::Result loaded = GameListLoader::load(m_config.installDir + QLatin1Char('/') +
                                                         QLatin1String(GameListLoader::kFallbackFileName));
    // The fallback replaces the list only if it loads; otherwise the holder keeps what it had.
    if (loaded.status == GameListLoader::Status::Loaded) {
        m_games.replace(std::move(loaded.list));
        emit gameListReplaced();
    }
    debugLog(LevelAlert,
             QStringLiteral("HTTP transfer of game definition file failed... Falling back to default "
                            "file"));
}

void Tmaintenance::updatesArrived(const Thttpmessage &m)
{
    // The flag is read and cleared first, so every early return below still leaves the next check
    // starting fresh.
    const bool userInitiated = m_updatesUserInitiated;
    m_updatesUserInitiated = false;
    if (!m.success) {
        emit alert(UpdateCheckAlert, false, kTimedOut, m.errorString);
        debugLog(LevelAlert, QStringLiteral("Update check failed: ") + m.errorString);
        if (userInitiated)
            emit errorBox(
                QStringLiteral("Unable to connect to internet to check for updates. \n\rPlease ensure "
                               "proper proxy settings and internet connectivity and try again"));
        return;
    }
    // The check alert is closed before the reply is validated, so an incomplete reply also closes
    // it.
    emit alert(UpdateCheckAlert, false, QStringLiteral("Done."), QStringLiteral("Update check completed."));
    const UpdateReply reply = UpdateReply::parse(m.lines);
    if (!reply.complete()) {
        debugLog(LevelAlert, QStringLiteral("The update service's reply is incomplete; nothing changed"));
        return;
    }
    // Replaced on every complete reply. When something is offered, no date is stored, so the next
    // due check asks again until apply_updates stores one.
    m_offer = reply.compare(localGameDefinitionId(), m_menu.version(), localProgramVersion());
    if (!m_offer.any()) {
        storeToday(QDate::currentDate());
        debugLog(LevelMilestone, QStringLiteral("Auto-update did not find any updated files for download"));
        return;
    }
    emit alert(UpdatesAvailableAlert, true, QStringLiteral("Vantix Updates Available"),
               QStringLiteral("Click this text to update."));
}

} // namespace vantix

#include "moc_Tmaintenance.cpp"
