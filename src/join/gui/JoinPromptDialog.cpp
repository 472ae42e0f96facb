// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/gui/JoinPromptDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantix {

JoinPromptDialog::JoinPromptDialog(QWidget *parent)
    : QDialog(parent), m_text(new QLabel(this)), m_password(new QLineEdit(this)),
      m_save(new QCheckBox(QStringLiteral("&Save password for this server"), this))
{
    setObjectName(QStringLiteral("dialog"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The dialog is not modal but stays on top, so the join window keeps running and updating
    // while the question waits.
    setModal(false);
    m_text->setWordWrap(true);
    m_password->setObjectName(QStringLiteral("edit_password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setAccessibleDescription(QStringLiteral("The password of the server being joined"));
    m_save->setObjectName(QStringLiteral("check_savepassword"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("button_ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button_cancel"));
    // Both buttons go through pressOk and pressCancel, which pick the signal by the kind of the
    // last question asked.
    connect(buttons, &QDialogButtonBox::accepted, this, &JoinPromptDialog::pressOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &JoinPromptDialog::pressCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_password);
    layout->addWidget(m_save);
    layout->addWidget(buttons);
    setTabOrder(m_password, m_save);
    setTabOrder(m_save, buttons);
}

// One dialog serves both questions. Each call resets the password and the save box, hides both for
// a slot notice, and shows, raises and activates the window even when it is already up.
void JoinPromptDialog::ask(Kind kind, const QString &server)
{
    m_kind = kind;
    const bool password = kind == Kind::PasswordPrompt;
    setWindowTitle(password ? QStringLiteral("Password Required") : QStringLiteral("Space Now Available"));
    m_text->setText(password ? QStringLiteral("This server needs a password to join:\n") + server
                             : QStringLiteral("There is a space free on\n") + server +
                                   QStringLiteral("\nDo you still want to join?"));
    m_password->clear();
    m_password->setVisible(password);
    m_save->setChecked(false);
    m_save->setVisible(password);
    show();
    raise();
    activateWindow();
    // The password field takes the focus so typing can start at once.
    if (password)
        m_password->setFocus();
}

void JoinPromptDialog::pressOk()
{
    // The dialog is hidden before the signal so a handler that asks again finds it closed. The
    // field is read for the signal and cleared only afterwards.
    hide();
    if (m_kind == Kind::PasswordPrompt)
        emit passwordAnswered(m_password->text(), m_save->isChecked());
    else
        emit notifyAccepted();
    m_password->clear();
}

void JoinPromptDialog::pressCancel()
{
    // Escape and the window's close button also reach here through the reject() override, so every
    // dismissal clears the field and emits the cancel signal of its kind.
    hide();
    m_password->clear();
    if (m_kind == Kind::PasswordPrompt)
        emit passwordCancelled();
    else
        emit notifyCancelled();
}

} // namespace vantix
