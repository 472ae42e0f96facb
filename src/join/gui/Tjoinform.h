// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "join/DesktopNotifications.h"
#include "join/JoinInterfaces.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSystemTrayIcon;
class QTextEdit;

namespace vantix {

class GameLauncher;
class GameListHolder;
class JoinPromptDialog;
class JoinSession;
class Settings;
class Tbackform;

// The join window: shows what the join session learns about the server,
// its connection log and the time spent waiting, asks for passwords and
// about free slots, and hands over to the in-game window once the game
// runs. Usable on its own: everything it needs comes in through the
// constructor; the main window only listens to its signals.
class Tjoinform : public QWidget
{
    Q_OBJECT
public:
    Tjoinform(JoinQuerySender &sender, Settings &settings, const GameListHolder &games,
              GameLauncher &launcher, AntiCheatClient &antiCheat, JoinFilterSource *filters = nullptr,
              QWidget *parent = nullptr);
    ~Tjoinform() override;

    // The join starter: builds the join record from the selected server
    // and shows the window (width 350). silent: "Join Silently".
    void joinServer(const Tserverdata &selected, bool silent = false);
    // A parsed reply from the join socket: 1 server, 2 players, 3 rules.
    void handleReply(int code, const Tserverdata *parsed);

    // Balloons and the tray hint go here; none without a tray icon.
    void setTrayIcon(QSystemTrayIcon *tray);
    // Balloons go here when no tray shows them.
    void setDesktopNotifications(DesktopNotifications *notifications) { m_notifications = notifications; }
    // Plain windows ("-plainwindows"): a normal title bar that shows the
    // elapsed time instead of the window's own title strip.
    void setUseSkinnedWindows(bool on);
    void setKeepFromJoining(bool on);
    void setLogFolder(const QString &folder);
    // The game's large icon by its index in the image list.
    void setIconProvider(std::function<QPixmap(int)> provider) { m_iconProvider = std::move(provider); }

    JoinSession &session() { return *m_session; }
    Tbackform *backform() const { return m_backform.get(); }
    JoinPromptDialog *promptDialog() const { return m_prompt; }
    QString logText() const;

public slots:
    void joinNowOverride();
    void cancel();

signals:
    void hideMainWindowRequested();
    void showMainWindowRequested();
    void minimiseRequested();
    // Open the setup window at this page ("game", "anticheat") and entry.
    void setupRequested(const QString &page, const QString &entry);
    // A message box was shown with this text.
    void messageShown(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildUi();
    void appendLog(const QString &markup);
    void refreshLabels();
    void showElapsed(const QString &minutes, const QString &seconds);
    void showMessage(const QString &text);
    void showBalloon(const QString &title, const QString &text);
    void hideBalloon();
    void onSessionFinished();
    void onSessionFailed(const QString &message, const QString &page, const QString &entry);

    Settings &m_settings;
    GameLauncher &m_launcher;
    JoinSession *m_session;
    JoinPromptDialog *m_prompt;
    std::unique_ptr<Tbackform> m_backform; // a window of its own, not a child
    QPointer<QSystemTrayIcon> m_tray;
    QPointer<DesktopNotifications> m_notifications;
    std::function<QPixmap(int)> m_iconProvider;
    bool m_skinned = true;

    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_game = nullptr;
    QLabel *m_players = nullptr;
    QLabel *m_password = nullptr;
    QLabel *m_antiCheat = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_minutes = nullptr;
    QLabel *m_seconds = nullptr;
    QProgressBar *m_scanner = nullptr;
    QTextEdit *m_log = nullptr;
    QWidget *m_options = nullptr;
    QPushButton *m_optionsButton = nullptr;
    QRadioButton *m_joinRadio = nullptr;
    QRadioButton *m_notifyRadio = nullptr;
};

} // namespace vantix
