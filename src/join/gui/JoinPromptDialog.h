// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vantix {

// The two questions the join window asks while it stays responsive:
// "password_prompt" (password and "Save password for this server") and
// "joingame_notify" (a slot is free - join now?). Never modal.
class JoinPromptDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { PasswordPrompt, JoingameNotify };

    explicit JoinPromptDialog(QWidget *parent = nullptr);

    void ask(Kind kind, const QString &server);
    Kind kind() const { return m_kind; }
    QLineEdit *passwordEdit() const { return m_password; }
    QCheckBox *saveBox() const { return m_save; }

public slots:
    void pressOk();
    void pressCancel();

signals:
    void passwordAnswered(const QString &password, bool save);
    void passwordCancelled();
    void notifyAccepted();
    void notifyCancelled();

protected:
    void reject() override { pressCancel(); }

private:
    Kind m_kind = Kind::PasswordPrompt;
    QLabel *m_text;
    QLineEdit *m_password;
    QCheckBox *m_save;
};

} // namespace vantix
