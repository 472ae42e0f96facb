// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/gui/Tjoinform.h"

#include "join/DesktopNotifications.h"
#include "join/GameLauncher.h"
#include "join/JoinRecord.h"
#include "join/JoinSession.h"
#include "join/gui/JoinMarkup.h"
#include "join/gui/JoinPromptDialog.h"
#include "join/gui/Tbackform.h"
#include "services/DebugLog.h"
#include "services/Settings.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vantix {

// The session is a child QObject deleted with this window and the prompt is a child dialog. The
// in-game window has no parent and lives as long as the unique_ptr.
Tjoinform::Tjoinform(JoinQuerySender &sender, Settings &settings, const GameListHolder &games,
                     GameLauncher &launcher, AntiCheatClient &antiCheat, JoinFilterSource *filters,
                     QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_settings(settings),
      m_launcher(launcher),
      m_session(new JoinSession(sender, settings, games, launcher, antiCheat, filters, this)),
      m_prompt(new JoinPromptDialog(this)), m_backform(std::make_unique<Tbackform>())
{
    setObjectName(QStringLiteral("joinform"));
    setWindowTitle(QStringLiteral("Joining Game"));
    // The widgets must exist before the connections below, one of which takes m_log as its
    // receiver.
    buildUi();

    // The session drives everything shown: log lines, clearing, labels, the elapsed clock, both
    // questions, balloons and the tray hint.
    connect(m_session, &JoinSession::logLine, this, [this](const QString &markup) { appendLog(markup); });
    connect(m_session, &JoinSession::cleared, m_log, &QTextEdit::clear);
    connect(m_session, &JoinSession::labelsChanged, this, &Tjoinform::refreshLabels);
    connect(m_session, &JoinSession::elapsedChanged, this, &Tjoinform::showElapsed);
    connect(m_session, &JoinSession::passwordPromptRequested, this, [this] {
        m_prompt->ask(JoinPromptDialog::Kind::PasswordPrompt, JoinRecord::passwordName(m_session->record()));
    });
    // The slot notice names the server as "hostname (password name)". The dialog is flashed for
    // attention because it is not modal.
    connect(m_session, &JoinSession::spaceAvailable, this, [this] {
        m_prompt->ask(JoinPromptDialog::Kind::JoingameNotify,
                      m_session->record().hostname.toString() + QStringLiteral(" (") +
                          JoinRecord::passwordName(m_session->record()) + QLatin1Char(')'));
        QApplication::alert(m_prompt);
    });
    connect(m_session, &JoinSession::dialogHideRequested, m_prompt, &QWidget::hide);
    connect(m_session, &JoinSession::balloonRequested, this, &Tjoinform::showBalloon);
    connect(m_session, &JoinSession::balloonHideRequested, this, &Tjoinform::hideBalloon);
    connect(m_session, &JoinSession::trayHintChanged, this, [this](const QString &hint) {
        if (m_tray)
            m_tray->setToolTip(hint);
    });
    connect(m_session, &JoinSession::finished, this, &Tjoinform::onSessionFinished);
    connect(m_session, &JoinSession::failed, this, &Tjoinform::onSessionFailed);

    // Answers go back to the session, except that declining a free slot cancels the whole join
    // through cancel().
    connect(m_prompt, &JoinPromptDialog::passwordAnswered, m_session, &JoinSession::passwordEntered);
    connect(m_prompt, &JoinPromptDialog::passwordCancelled, m_session, &JoinSession::passwordCancelled);
    connect(m_prompt, &JoinPromptDialog::notifyAccepted, m_session, &JoinSession::notifyAccepted);
    connect(m_prompt, &JoinPromptDialog::notifyCancelled, this, &Tjoinform::cancel);

    // A launched game shows the in-game window. Clicking it brings back the main window first,
    // then tells the launcher that the user returned.
    connect(&m_launcher, &GameLauncher::launched, this, [this] { m_backform->show(); });
    connect(&m_launcher, &GameLauncher::programError, this, &Tjoinform::showMessage);
    connect(m_backform.get(), &Tbackform::backFromGame, this, [this] {
        emit showMainWindowRequested();
        m_launcher.backFromGame();
    });
}

Tjoinform::~Tjoinform() = default;

void Tjoinform::buildUi()
{
    m_title = new QLabel(QStringLiteral("Joining Game"), this);
    m_title->setObjectName(QStringLiteral("label_title"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("label_status"));
    m_game = new QLabel(this);
    m_game->setObjectName(QStringLiteral("label_game"));
    m_players = new QLabel(this);
    m_players->setObjectName(QStringLiteral("label_players"));
    m_password = new QLabel(this);
    m_password->setObjectName(QStringLiteral("label_password"));
    m_antiCheat = new QLabel(this);
    m_antiCheat->setObjectName(QStringLiteral("label_anticheat"));
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("image_status"));
    m_image->setFixedSize(32, 32);
    m_minutes = new QLabel(QStringLiteral("00"), this);
    m_minutes->setObjectName(QStringLiteral("label_minutes"));
    m_seconds = new QLabel(QStringLiteral("00"), this);
    m_seconds->setObjectName(QStringLiteral("label_seconds"));
    m_scanner = new QProgressBar(this);
    m_scanner->setObjectName(QStringLiteral("scanner"));
    // The bar has no text. joinServer sets the range 0..0 to make it a busy indicator, and
    // hideEvent sets 0..1 to stop it.
    m_scanner->setTextVisible(false);
    m_scanner->setMaximumHeight(8);
    m_scanner->setAccessibleName(QStringLiteral("Waiting for the server"));
    m_log = new QTextEdit(this);
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);
    m_log->setAccessibleName(QStringLiteral("Connection log"));

    auto *joinNow = new QPushButton(QStringLiteral("&Join Now Override"), this);
    joinNow->setObjectName(QStringLiteral("button_joinnow"));
    auto *hideButton = new QPushButton(QStringLiteral("&Hide"), this);
    hideButton->setObjectName(QStringLiteral("button_hide"));
    auto *cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("button_cancel"));
    m_optionsButton = new QPushButton(QStringLiteral("&Options"), this);
    m_optionsButton->setObjectName(QStringLiteral("button_options"));
    m_optionsButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_optionsButton->setAccessibleDescription(QStringLiteral("Shows or hides the join options"));
    connect(joinNow, &QPushButton::clicked, this, &Tjoinform::joinNowOverride);
    // Hide only asks the owner to minimise; it does not touch the session.
    connect(hideButton, &QPushButton::clicked, this, &Tjoinform::minimiseRequested);
    connect(cancelButton, &QPushButton::clicked, this, &Tjoinform::cancel);

    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("panel_options"));
    m_joinRadio = new QRadioButton(QStringLiteral("Join &Game or"), m_options);
    m_joinRadio->setObjectName(QStringLiteral("radio_join"));
    m_notifyRadio = new QRadioButton(QStringLiteral("&Notify me when there is a space free"), m_options);
    m_notifyRadio->setObjectName(QStringLiteral("radio_notify"));
    auto *optionsLayout = new QVBoxLayout(m_options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(m_joinRadio);
    optionsLayout->addWidget(m_notifyRadio);
    // The options panel starts hidden. The button toggles it and flips its arrow to match.
    m_options->hide();
    connect(m_optionsButton, &QPushButton::clicked, this, [this] {
        const bool show = !m_options->isVisible();
        m_options->setVisible(show);
        m_optionsButton->setIcon(style()->standardIcon(show ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
    });
    // The session's notify flag follows the radio. joinServer sets the radio from settings, and
    // setChecked emits toggled only when the state changes.
    connect(m_notifyRadio, &QRadioButton::toggled, this, [this](bool on) { m_session->setNotify(on); });

    auto *info = new QGridLayout;
    // The picture spans the three info rows in column 0, and the status spans both text columns.
    info->addWidget(m_image, 0, 0, 3, 1);
    info->addWidget(m_status, 0, 1, 1, 2);
    info->addWidget(m_game, 1, 1);
    info->addWidget(m_password, 1, 2);
    info->addWidget(m_players, 2, 1);
    info->addWidget(m_antiCheat, 2, 2);
    auto *elapsed = new QHBoxLayout;
    elapsed->addWidget(new QLabel(QStringLiteral("Elapsed Time :"), this));
    elapsed->addWidget(m_minutes);
    elapsed->addWidget(new QLabel(QStringLiteral(":"), this));
    elapsed->addWidget(m_seconds);
    elapsed->addStretch(1);
    elapsed->addWidget(m_optionsButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(joinNow);
    buttons->addWidget(hideButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_title);
    layout->addLayout(info);
    layout->addWidget(m_scanner);
    layout->addWidget(m_log, 1);
    layout->addLayout(elapsed);
    layout->addLayout(buttons);
    layout->addWidget(m_options);
    // Tab follows the screen: the log, the options switch beside the clock,
    // the three buttons, then the options it shows.
    setTabOrder(m_log, m_optionsButton);
    setTabOrder(m_optionsButton, joinNow);
    setTabOrder(joinNow, hideButton);
    setTabOrder(hideButton, cancelButton);
    setTabOrder(cancelButton, m_joinRadio);
    setTabOrder(m_joinRadio, m_notifyRadio);
    resize(350, 300);
}

void Tjoinform::setTrayIcon(QSystemTrayIcon *tray)
{
    m_tray = tray;
}

// Skinned means frameless with the built-in title label. Otherwise the system frame is used and
// showElapsed writes the clock into its title. Changing a window flag hides a shown window until
// it is shown again.
void Tjoinform::setUseSkinnedWindows(bool on)
{
    m_skinned = on;
    setWindowFlag(Qt::FramelessWindowHint, on);
    m_title->setVisible(on);
}

void Tjoinform::setKeepFromJoining(bool on)
{
    m_session->setKeepFromJoining(on);
}

void Tjoinform::setLogFolder(const QString &folder)
{
    m_session->setLogFolder(folder);
}

QString Tjoinform::logText() const
{
    return m_log->toPlainText();
}

void Tjoinform::joinServer(const Tserverdata &selected, bool silent)
{
    // An exception from any step below is reported through reportError instead of leaving this
    // method.
    try {
        emit hideMainWindowRequested();
        m_launcher.setSilentJoin(silent);
        // The stored amount is clamped to 0..255 and scaled to an opacity: 128 gives about 0.50
        // and 300 gives 1.0.
        if (m_settings.boolean(SettingKey::format_joinformalpha))
            setWindowOpacity(qBound(0, m_settings.integer(SettingKey::format_joinformalphaamount), 255) /
                             255.0);
        else
            setWindowOpacity(1.0);
        const bool notify = m_settings.boolean(SettingKey::join_notify);
        (notify ? m_notifyRadio : m_joinRadio)->setChecked(true);
        m_scanner->setRange(0, 0);
        refreshLabels();
        // The width goes back to 350 while a height the user chose is kept.
        resize(350, height());
        show();
        raise();
        // The session starts only after the window is shown and its labels are filled, so its
        // first signals land on a visible form.
        m_session->start(selected);
    } catch (...) {
        reportError(-67, QStringLiteral("join starter"));
    }
}

void Tjoinform::handleReply(int code, const Tserverdata *parsed)
{
    m_session->handleReply(code, parsed);
}

void Tjoinform::joinNowOverride()
{
    m_session->setOverride();
}

void Tjoinform::cancel()
{
    // With a live session, its finished signal does the hiding and asks for the main window;
    // otherwise both happen here.
    if (m_session->active())
        m_session->cancel(); // finished() hides the window and shows the main window
    else {
        hide();
        emit showMainWindowRequested();
    }
}

void Tjoinform::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Tjoinform::hideEvent(QHideEvent *event)
{
    // Every hide, including those after finishing, failing and cancelling, stops the busy bar and
    // stops a session still running, so hiding the window ends an active join.
    m_scanner->setRange(0, 1);
    if (m_session->active())
        m_session->stop();
    QWidget::hideEvent(event);
}

void Tjoinform::appendLog(const QString &markup)
{
    m_log->append(JoinMarkup::toHtml(markup));
}

void Tjoinform::refreshLabels()
{
    const JoinSession::Labels &labels = m_session->labels();
    m_status->setText(labels.status);
    m_game->setText(labels.game);
    m_players->setText(labels.players);
    m_password->setText(labels.password);
    m_antiCheat->setText(labels.antiCheat);
    // The picture comes from the icon provider only when one is set and the labels carry an index
    // of 0 or more; otherwise the picture is cleared.
    if (labels.largeIcon >= 0 && m_iconProvider)
        m_image->setPixmap(m_iconProvider(labels.largeIcon));
    else
        m_image->clear();
}

void Tjoinform::showElapsed(const QString &minutes, const QString &seconds)
{
    m_minutes->setText(minutes);
    m_seconds->setText(seconds);
    // A skinned window has its own clock labels, so the system title shows the clock only when the
    // window is unskinned.
    if (!m_skinned)
        setWindowTitle(QStringLiteral("Elapsed Time : ") + minutes + QStringLiteral(" minutes ") + seconds +
                       QStringLiteral(" seconds"));
}

void Tjoinform::showMessage(const QString &text)
{
    // open() keeps the message from blocking. The box deletes itself on close, and messageShown
    // carries the same text.
    auto *box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Vantix"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("join_message"));
    box->open();
    emit messageShown(text);
}

void Tjoinform::showBalloon(const QString &title, const QString &text)
{
    // A tray shown on the desktop keeps its own balloons (Qt's D-Bus tray
    // turns them into desktop notifications itself); without one the
    // notification service is asked directly.
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable() &&
        QSystemTrayIcon::supportsMessages())
        m_tray->showMessage(title, text, QSystemTrayIcon::Information, 10000);
    else if (m_notifications)
        m_notifications->show(title, text);
}

void Tjoinform::hideBalloon()
{
    // A tray balloon fades by itself; a desktop notification is taken back.
    if (m_notifications)
        m_notifications->close();
}

void Tjoinform::onSessionFinished()
{
    // This is read before hide(), whose hideEvent may stop the session. After a launch the main
    // window stays hidden and the in-game window takes over.
    const bool launched = m_session->launching();
    hide();
    if (!launched)
        emit showMainWindowRequested();
}

void Tjoinform::onSessionFailed(const QString &message, const QString &page, const QString &entry)
{
    hide();
    showMessage(message);
    emit showMainWindowRequested();
    // A non-empty page also asks the owner to open setup at that page and entry.
    if (!page.isEmpty())
        emit setupRequested(page, entry);
}

} // namespace vantix
