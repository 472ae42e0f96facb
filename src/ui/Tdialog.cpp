// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Tdialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix {
namespace {

// Labels wrap so that long prompts fit the 350-pixel-wide dialog.
QLabel *text(const QString &t, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    return l;
}

// A label's words without its mnemonic marker, for a screen reader.
QString spoken(const QLabel *label)
{
    QString t = label->text().trimmed();
    // A doubled ampersand is a literal one. It is parked as \x01 while the single mnemonic markers
    // are removed, then restored: "Pass&word && key" becomes "Password & key".
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return t;
}

// The label names the box: Alt + its underlined letter focuses the box and
// a screen reader reads the label's words for it.
void nameField(QLabel *label, QWidget *field)
{
    label->setBuddy(field);
    field->setAccessibleName(spoken(label));
}

} // namespace

// The window is frameless and stays on top, so it has no title bar. The header strip stands in for
// one, through the event filters installed below.
Tdialog::Tdialog(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("Tdialog"));
    // The rules are keyed to object names, so renaming the strip or header loses their colours.
    setStyleSheet(QStringLiteral("QWidget#dialog_strip { background: #1f3f7f; }"
                                 "QLabel#dialog_header { color: white; font-weight: bold; }"
                                 "QStackedWidget > QWidget { background: white; }"
                                 "QLineEdit { background: #87ceeb; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("dialog_strip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 3, 6, 3);
    m_header = new QLabel(strip);
    m_header->setObjectName(QStringLiteral("dialog_header"));
    stripLayout->addWidget(m_header);
    // Both the strip and its label are filtered, because a press on the label goes to the label
    // rather than to the strip.
    strip->installEventFilter(this);
    m_header->installEventFilter(this);
    outer->addWidget(strip);

    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack, 1);
    // This blank page is shown when selectPanel is given a name that has no panel.
    m_empty = new QWidget(m_stack);
    m_stack->addWidget(m_empty);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 3, 6, 3);
    buttons->addStretch();
    m_ok = new QToolButton(this);
    m_ok->setObjectName(QStringLiteral("toolbar_dialog_ok"));
    m_ok->setText(tr("OK"));
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("toolbar_dialog_cancel"));
    m_cancel->setText(tr("Cancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);
    // OK and Cancel both end in finish, with 1 and -1 respectively.
    connect(m_ok, &QToolButton::clicked, this, &Tdialog::pressOk);
    connect(m_cancel, &QToolButton::clicked, this, &Tdialog::pressCancel);

    // The one-second ticks drive the P2P popup's automatic cancel.
    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &Tdialog::tick);
    buildPanels();
    resize(350, 150);
}

// Each panel is a stack page with its own vertical layout, stored in m_panels under its name. The
// reference returned points at the stored entry, so callers fill in its widget pointers in place.
// A repeated name would replace the entry while the earlier page stayed in the stack.
Tdialog::Panel &Tdialog::addPanel(const QString &name, int id, const QString &header)
{
    Panel p;
    p.id = id;
    p.header = header;
    p.widget = new QWidget(m_stack);
    p.widget->setObjectName(name);
    new QVBoxLayout(p.widget);
    m_stack->addWidget(p.widget);
    return m_panels[name] = p;
}

// Builds every page once, at construction. The lambdas cover the recurring shapes (confirmation,
// name entry, host entry, match search, password pair), and the one-off pages are built inline.
void Tdialog::buildPanels()
{
    // Names of lists and filters become file names: no path or wildcard
    // characters, and no dot.
    auto *nameValidator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^/\\\\:*?\"<>|.]*")), this);
    auto lay = [](Panel &p) { return static_cast<QVBoxLayout *>(p.widget->layout()); };
    // Every edit gets the event filter, but eventFilter acts only on the header strip, so these
    // events pass through unchanged.
    auto addEdit = [&](Panel &p, const QString &initial, bool nameBox) {
        auto *e = new QLineEdit(initial, p.widget);
        if (nameBox)
            e->setValidator(nameValidator);
        lay(p)->addWidget(e);
        e->installEventFilter(this);
        return e;
    };
    // Confirmation pages have no input widgets; finish reads nothing from them, apart from the
    // index kept in the response.
    auto confirm = [&](const QString &name, int id, const QString &header, const QString &question) {
        Panel &p = addPanel(name, id, header);
        lay(p)->addWidget(text(question, p.widget));
        lay(p)->addWidget(text(QStringLiteral("Click OK to conitue ... "), p.widget));
        lay(p)->addStretch();
    };
    // Partial match is checked by default, so finish reports "substring" unless Full-text is
    // chosen.
    auto matchPanel = [&](const QString &name, int id, const QString &header, const QString &prompt,
                          const QString &tip, bool nameBox) {
        Panel &p = addPanel(name, id, header);
        auto *promptLabel = text(prompt, p.widget);
        lay(p)->addWidget(promptLabel);
        p.edit = addEdit(p, QString(), nameBox);
        nameField(promptLabel, p.edit);
        p.radioA = new QRadioButton(QStringLiteral("&Partial-text Match"), p.widget);
        p.radioB = new QRadioButton(QStringLiteral("&Full-text Match"), p.widget);
        p.radioA->setChecked(true);
        auto *row = new QHBoxLayout;
        row->addWidget(p.radioA);
        row->addWidget(p.radioB);
        lay(p)->addLayout(row);
        lay(p)->addWidget(text(tip, p.widget));
        m_panels[name] = p;
    };
    // The name box starts filled with a sample name and is limited by the file-name validator.
    auto namePanel = [&](const QString &name, int id, const QString &header, const QString &prompt,
                         const QString &initial) {
        Panel &p = addPanel(name, id, header);
        auto *promptLabel = text(prompt, p.widget);
        lay(p)->addWidget(promptLabel);
        p.edit = addEdit(p, initial, true);
        nameField(promptLabel, p.edit);
        lay(p)->addStretch();
        m_panels[name] = p;
    };
    // Host boxes get no validator, since addresses need dots and colons.
    auto hostPanel = [&](const QString &name, int id, const QString &header, const QString &prompt) {
        Panel &p = addPanel(name, id, header);
        auto *promptLabel = text(prompt, p.widget);
        lay(p)->addWidget(promptLabel);
        p.edit = addEdit(p, QString(), false);
        nameField(promptLabel, p.edit);
        lay(p)->addStretch();
        m_panels[name] = p;
    };
    // Only the second box is masked; the server address stays readable.
    auto passwordPanel = [&](const QString &name, int id, const QString &header) {
        Panel &p = addPanel(name, id, header);
        auto *promptLabel = text(QStringLiteral("Server &IP:PORT : "), p.widget);
        lay(p)->addWidget(promptLabel);
        p.edit = addEdit(p, QString(), false);
        nameField(promptLabel, p.edit);
        auto *second = text(QStringLiteral("Pass&word : "), p.widget);
        lay(p)->addWidget(second);
        p.edit2 = addEdit(p, QString(), false);
        nameField(second, p.edit2);
        p.edit2->setEchoMode(QLineEdit::Password);
        m_panels[name] = p;
    };

    namePanel(QStringLiteral("serverlist_add"), ServerlistAdd, QStringLiteral(" :: Add a new serverlist"),
              QStringLiteral("Please enter a &name for the new serverlist "),
              QStringLiteral("My First Serverlist"));
    confirm(QStringLiteral("serverlist_del"), ServerlistDel, QStringLiteral(" :: Delete serverlist "),
            QStringLiteral("Are you sure you want to delete this serverlist?"));
    {
        // finish reports the check box as "1" or "0" in the response's choice.
        Panel &p = addPanel(QStringLiteral("password_prompt"), PasswordPrompt,
                            QStringLiteral(" :: Password required for server access"));
        auto *promptLabel = text(QStringLiteral("Please enter a &password for this server ..."), p.widget);
        lay(p)->addWidget(promptLabel);
        p.edit = addEdit(p, QString(), false);
        nameField(promptLabel, p.edit);
        p.edit->setEchoMode(QLineEdit::Password);
        p.check = new QCheckBox(QStringLiteral("&Save password for this server"), p.widget);
        lay(p)->addWidget(p.check);
        lay(p)->addWidget(
            text(QStringLiteral("... or click Cancel to stop the join-game attempt"), p.widget));
        m_panels[QStringLiteral("password_prompt")] = p;
    }
    hostPanel(QStringLiteral("p2p_addip_allow"), P2pAddipAllow,
              QStringLiteral(" :: Auto Accept Peer to Peer access"),
              QStringLiteral("Add an &IP to the P2P listing : "));
    hostPanel(QStringLiteral("p2p_addip_deny"), P2pAddipDeny,
              QStringLiteral(" :: Auto Deny Peer to Peer access"),
              QStringLiteral("Add an &IP to the P2P listing : "));
    {
        // The requester and action labels stay empty until setP2pLines fills them; the answer
        // defaults to "prompt me each time".
        Panel &p =
            addPanel(QStringLiteral("p2p_popup"), P2pPopup, QStringLiteral(" :: Incoming P2P request"));
        m_p2pRequester = text(QString(), p.widget);
        m_p2pAction = text(QString(), p.widget);
        lay(p)->addWidget(m_p2pRequester);
        lay(p)->addWidget(m_p2pAction);
        p.radioA = new QRadioButton(QStringLiteral("auto &accept IP"), p.widget);
        p.radioB = new QRadioButton(QStringLiteral("auto &deny IP"), p.widget);
        p.radioC = new QRadioButton(QStringLiteral("&prompt me each time"), p.widget);
        p.radioC->setChecked(true);
        auto *row = new QHBoxLayout;
        row->addWidget(p.radioA);
        row->addWidget(p.radioB);
        row->addWidget(p.radioC);
        lay(p)->addLayout(row);
        // The countdown text is set by selectPanel and then by each tick.
        m_p2pCountdownLabel = text(QString(), p.widget);
        lay(p)->addWidget(m_p2pCountdownLabel);
        m_panels[QStringLiteral("p2p_popup")] = p;
    }
    {
        // The list is filled by setUsers. Several users may be selected, and finish joins them
        // into one string.
        Panel &p = addPanel(QStringLiteral("panel_p2pchooseusers"), P2pChooseUsers,
                            QStringLiteral(" :: Send P2P Command"));
        auto *usersLabel = text(QStringLiteral("Send P2P command to the following &users only : "), p.widget);
        lay(p)->addWidget(usersLabel);
        m_users = new QListWidget(p.widget);
        m_users->setObjectName(QStringLiteral("p2p_users"));
        nameField(usersLabel, m_users);
        m_users->setSelectionMode(QAbstractItemView::MultiSelection);
        lay(p)->addWidget(m_users);
    }
    hostPanel(QStringLiteral("panel_addip"), PanelAddip, QStringLiteral(" :: Add an IP"),
              QStringLiteral("Add a server &IP / hostname to the server list : "));
    namePanel(QStringLiteral("filter_add"), FilterAdd, QStringLiteral(" :: Add a new Filter"),
              QStringLiteral("Please enter a &name for the new filter"), QStringLiteral("My First Filter"));
    confirm(QStringLiteral("filter_del"), FilterDel, QStringLiteral(" :: Delete Filter"),
            QStringLiteral("Are you sure you want to delete this filter?"));
    namePanel(QStringLiteral("filter_rename"), FilterRename, QStringLiteral(" :: Rename Filter"),
              QStringLiteral("Please enter in the new &name for this filter"),
              QStringLiteral("My First Renamed Filter"));
    namePanel(QStringLiteral("serverlist_rename"), ServerlistRename, QStringLiteral(" :: Rename Serverlist"),
              QStringLiteral("Please enter in the new &name for this serverlist"),
              QStringLiteral("My First Renamed Serverlist"));
    confirm(QStringLiteral("join_selectedserver"), JoinSelectedServer, QStringLiteral(" :: Join Server"),
            QStringLiteral("Do you wish to connect to this server as well?"));
    matchPanel(QStringLiteral("search_hostname"), SearchHostname,
               QStringLiteral(" :: Search Current Serverlist"), QStringLiteral("Search for a &hostname ..."),
               QStringLiteral("Tip : Pressing F3 repeats this search "), true);
    matchPanel(QStringLiteral("add_buddy"), AddBuddy, QStringLiteral(" :: Add a Buddy"),
               QStringLiteral("Please enter in the buddy's &name or clan tag"),
               QStringLiteral("Tip : Partial matches are case in-sensitive"), false);
    confirm(QStringLiteral("del_buddy"), DelBuddy, QStringLiteral(" :: Remove Buddy"),
            QStringLiteral("Are you sure you want to delete this buddy?"));
    {
        // An information page without inputs; the answer carries only its type.
        Panel &p = addPanel(QStringLiteral("joingame_notify"), JoingameNotify,
                            QStringLiteral(" :: Join Game System"));
        lay(p)->addWidget(
            text(QStringLiteral("A space is now available on the server that you wanted to connect to."),
                 p.widget));
        lay(p)->addWidget(text(QStringLiteral("Click OK to continue joining the server ... "), p.widget));
        lay(p)->addStretch();
    }
    passwordPanel(QStringLiteral("password_add"), PasswordAdd, QStringLiteral(" :: Add Server Password"));
    passwordPanel(QStringLiteral("password_edit"), PasswordEdit, QStringLiteral(" :: Edit Server Password"));
    passwordPanel(QStringLiteral("rconpassword_add"), RconpasswordAdd,
                  QStringLiteral(" :: Add Rcon Password"));
    passwordPanel(QStringLiteral("rconpassword_edit"), RconpasswordEdit,
                  QStringLiteral(" :: Edit Rcon Password"));
    confirm(QStringLiteral("serverlist_clearhistory"), ServerlistClearhistory,
            QStringLiteral(" :: Clear Joined Game History"),
            QStringLiteral("Are you sure you want to clear your server history?"));
    {
        // The examples list accepts neither selection nor focus, so Tab skips it and it is only
        // read.
        Panel &p = addPanel(QStringLiteral("masterserver_customfilter"), MasterserverCustomfilter,
                            QStringLiteral(" :: Custom Filtering"));
        auto *promptLabel =
            text(QStringLiteral("Use the following &filter on the master server : "), p.widget);
        lay(p)->addWidget(promptLabel);
        p.edit = addEdit(p, QString(), false);
        nameField(promptLabel, p.edit);
        auto *examples = new QListWidget(p.widget);
        examples->addItems(
            {QStringLiteral("Examples : "), QStringLiteral("\\gamedir\\hl2mp\\map\\dm_lockdown"),
             QStringLiteral("\\gamedir\\cstrike\\map\\de_dust"), QStringLiteral("\\linux\\1\\secure\\1"),
             QStringLiteral("\\empty\\1\\full\\1 (not empty & not full)")});
        examples->setSelectionMode(QAbstractItemView::NoSelection);
        examples->setFocusPolicy(Qt::NoFocus);
        examples->setAccessibleName(QStringLiteral("Examples"));
        examples->setAccessibleDescription(QStringLiteral("Master server filters to copy from"));
        lay(p)->addWidget(examples);
        m_panels[QStringLiteral("masterserver_customfilter")] = p;
    }
}

// Resets the state for each showing: it stops any running countdown, restores the size, clears the
// response and leaves the OK id at zero. An unknown name shows the blank page with an empty
// header, and its answer has type 0.
void Tdialog::selectPanel(const QString &name, const QString &headerDetail)
{
    m_countdownTimer.stop();
    resize(350, 150);
    m_okId = 0;
    m_current = name;
    m_response = {};
    const auto it = m_panels.constFind(name);
    if (it == m_panels.constEnd()) {
        m_stack->setCurrentWidget(m_empty);
        m_header->clear();
        setWindowTitle(QString());
        return;
    }
    m_stack->setCurrentWidget(it->widget);
    m_okId = it->id;
    m_response.type = it->id;
    // The detail is appended to the fixed header, and the window title mirrors the result.
    m_header->setText(it->header + headerDetail);
    setWindowTitle(m_header->text());
    if (it->id == P2pPopup) {
        // Each popup restarts at 20 seconds and resets the choice to "prompt", so an earlier
        // answer does not carry over.
        m_countdown = 20;
        m_p2pCountdownLabel->setText(QStringLiteral("... click Cancel to ignore the P2P attempt (auto in ") +
                                     QString::number(m_countdown) + QStringLiteral("secs)"));
        if (it->radioC)
            it->radioC->setChecked(true);
        m_countdownTimer.start();
    }
}

// Looks up the panel by name; for an unknown name this returns the edit of a default-constructed
// Panel.
QLineEdit *Tdialog::edit(const QString &panel) const
{
    return m_panels.value(panel).edit;
}

QLineEdit *Tdialog::secondEdit(const QString &panel) const
{
    return m_panels.value(panel).edit2;
}

void Tdialog::setP2pLines(const QString &requester, const QString &action)
{
    m_p2pRequester->setText(requester);
    m_p2pAction->setText(action);
}

void Tdialog::setUsers(const QStringList &users)
{
    m_users->clear();
    m_users->addItems(users);
}

// Each show centres the dialog over its parent, then focuses the prompt radio on the P2P popup or
// else the panel's first edit.
void Tdialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    const Panel p = m_panels.value(m_current);
    if (p.id == P2pPopup && p.radioC)
        p.radioC->setFocus();
    else if (p.edit)
        p.edit->setFocus();
}

void Tdialog::hideEvent(QHideEvent *event)
{
    // Hiding stops the countdown, so a hidden popup cannot cancel itself later.
    m_countdownTimer.stop();
    QDialog::hideEvent(event);
}

void Tdialog::tick()
{
    // The label counts down from 20 to 1, and the twentieth tick after the start cancels, about 20
    // seconds after the popup opened.
    if (m_countdown <= 1) {
        pressCancel();
        return;
    }
    --m_countdown;
    m_p2pCountdownLabel->setText(QStringLiteral("... click Cancel to ignore the P2P attempt (auto in ") +
                                 QString::number(m_countdown) + QStringLiteral("secs)"));
}

// Collects the answer from the current panel's widgets into m_response, according to the panel's
// id. The response's index keeps whatever it held after selectPanel reset it.
void Tdialog::finish(int result)
{
    m_countdownTimer.stop();
    const Panel p = m_panels.value(m_current);
    Tdialogresponse &r = m_response;
    // Type is the OK id, which is 0 when no known panel was selected.
    r.type = m_okId;
    switch (p.id) {
    case ServerlistAdd:
    case P2pAddipAllow:
    case P2pAddipDeny:
    case PanelAddip:
    case FilterAdd:
    case FilterRename:
        r.text = p.edit->text();
        break;
    case ServerlistDel:
        // Deleting a list reports only the index, as text.
        r.text = QString::number(r.index);
        break;
    case ServerlistRename:
        r.text = p.edit->text();
        r.choice = QString::number(r.index);
        break;
    case PasswordPrompt:
        r.text = p.edit->text();
        r.choice = p.check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case P2pPopup:
        // The three radios map to the words "accept", "deny" and "prompt".
        r.choice = p.radioA->isChecked()
                       ? QStringLiteral("accept")
                       : (p.radioB->isChecked() ? QStringLiteral("deny") : QStringLiteral("prompt"));
        break;
    case P2pChooseUsers: {
        QString users;
        // Each selected user is wrapped in commas: u1 and u2 selected give ",u1,,u2,", and no
        // selection gives an empty string.
        for (int i = 0; i < m_users->count(); ++i)
            if (m_users->item(i)->isSelected())
                users += QLatin1Char(',') + m_users->item(i)->text() + QLatin1Char(',');
        r.choice = users;
        break;
    }
    case SearchHostname:
    case AddBuddy:
        r.text = p.edit->text();
        r.choice = p.radioB->isChecked() ? QStringLiteral("full") : QStringLiteral("substring");
        break;
    case PasswordAdd:
    case PasswordEdit:
    case RconpasswordAdd:
    case RconpasswordEdit:
        // Password pages send the address in text and the password in choice.
        r.text = p.edit->text();
        r.choice = p.edit2->text();
        break;
    case MasterserverCustomfilter:
        r.text = p.edit->text();
        break;
    default:
        break;
    }
    hide();
    // Any positive result counts as accepted, and any other value as rejected.
    setResult(result > 0 ? QDialog::Accepted : QDialog::Rejected);
    // The emitted copy is detached from m_response, so a handler that calls selectPanel (which
    // clears m_response) does not change what it received.
    const Tdialogresponse copy = r;
    emit answered(copy, result);
    if (result > 0)
        accept();
    else
        reject();
}

void Tdialog::pressOk()
{
    finish(1);
}

void Tdialog::pressCancel()
{
    finish(-1);
}

void Tdialog::keyPressEvent(QKeyEvent *event)
{
    // Escape and both Return keys go through finish, so they produce an answer and a signal rather
    // than QDialog's plain default handling.
    if (event->key() == Qt::Key_Escape) {
        pressCancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pressOk();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Dragging works from the offset recorded at press time. If the press is at global (500,300) with
// the frame at (400,250), the offset is (100,50), and moving to (620,340) puts the frame at
// (520,290). Events are always passed on.
bool Tdialog::eventFilter(QObject *watched, QEvent *event)
{
    // The header strip moves the window: it has no title bar of its own.
    if (watched == m_header || watched->objectName() == QLatin1String("dialog_strip")) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragging = true;
            m_dragFrom =
                static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - frameGeometry().topLeft();
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragFrom);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vantix
