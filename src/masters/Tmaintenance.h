// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/Thttpmessage.h"
#include "masters/UpdateReply.h"
#include "masters/UpdateScripts.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QUrl>

namespace vantix {

class GameListHolder;
class MasterMenu;
class Settings;
class Thttp;

// The update service: the periodic update check, the downloads of the master
// menu and the game definitions (saved atomically, then loaded, with the
// shipped "*_fallback.txt" copies when nothing usable is loaded), and the
// news page address. Everything runs on the event loop through Thttp; a
// service that is not there costs one short time-out and a log line.
class Tmaintenance : public QObject
{
    Q_OBJECT
public:
    // The alerts the window shows (the first three are the progress kinds).
    enum Alert {
        UpdateCheckAlert = 2,
        MenuDownloadAlert = 3,
        GamesDownloadAlert = 4,
        UpdatesAvailableAlert = 5
    };

    struct Config
    {
        QString installDir;
        UpdateScripts scripts;
        QString revision; // "Revision 1.91"
        QString build = QStringLiteral("123");
        QString userName; // VX_USER, for the news page
    };

    Tmaintenance(Thttp &http, Settings &settings, MasterMenu &menu, GameListHolder &games, Config config,
                 QObject *parent = nullptr);

    const Config &config() const { return m_config; }
    void setUserName(const QString &user) { m_config.userName = user; }

    void request_menu_download();
    void request_games_download();
    // userInitiated: "Force Update Check" (a failure gets a box); the
    // automatic check only logs a failure.
    void request_update_check(bool userInitiated = true);
    // Starts a check when the last one is at least the period ago (or
    // unknown). True when a check was started.
    bool check_for_updates_if_due(const QDate &today = QDate::currentDate());
    // The click on the updates-available alert.
    void apply_updates(const QDate &today = QDate::currentDate());

    // The news script with its query.
    QUrl newsUrl() const;
    // V + build ("191123"), the program version the service compares.
    QString localProgramVersion() const;
    QString serviceQuery() const;
    UpdateReply::Offer offer() const { return m_offer; }
    bool busy() const;

    // "lastupdatecheck" values: ISO dates are written; the locale's short
    // date (older settings) is read as well.
    static QDate parseCheckDate(const QString &text);

signals:
    // An alert shown (header, message) or closed.
    void alert(int alertKind, bool shown, const QString &header, const QString &message);
    // A failure the user asked about and must see.
    void errorBox(const QString &text);
    // The process-wide game list was replaced (the list-result message kind 7).
    void gameListReplaced();
    // A newer program is offered: open its download page in the browser.
    void openDownloadPage(const QUrl &url);
    // A download or check ended (kind, success); for waiting callers and tests.
    void transferDone(const QString &kind, bool success);

private:
    void onProgress(const HttpProgressReport &report);
    void onFinished(const Thttpmessage &message);
    void menuArrived(const Thttpmessage &message);
    void gamesArrived(const Thttpmessage &message);
    void updatesArrived(const Thttpmessage &message);
    void menuFailed(const QString &why);
    void gamesFailed(const QString &why);
    void storeToday(const QDate &today);
    QString localGameDefinitionId() const;

    Thttp &m_http;
    Settings &m_settings;
    MasterMenu &m_menu;
    GameListHolder &m_games;
    Config m_config;
    UpdateReply::Offer m_offer;
    quint64 m_menuId = 0;
    quint64 m_gamesId = 0;
    quint64 m_updatesId = 0;
    bool m_updatesUserInitiated = false;
};

} // namespace vantix
