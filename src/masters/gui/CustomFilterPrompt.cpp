// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/gui/CustomFilterPrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

namespace vantix {

CustomFilterPrompt::CustomFilterPrompt(const QString &current, const QString &help, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("masterserver_customfilter"));
    setWindowTitle(QStringLiteral("Custom master server filter"));
    auto *layout = new QVBoxLayout(this);
    // The & makes Alt+F a shortcut that, through the buddy set below, focuses the edit field.
    auto *label =
        new QLabel(QStringLiteral("&Filter (for example \\gamedir\\cstrike\\map\\de_dust2):"), this);
    m_edit = new QLineEdit(current, this);
    m_edit->setObjectName(QStringLiteral("edit"));
    label->setBuddy(m_edit);
    m_help = new QLabel(help, this);
    m_help->setObjectName(QStringLiteral("help"));
    // Plain text, so markup in the help text is shown literally instead of rendered.
    m_help->setTextFormat(Qt::PlainText);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(m_help);
    layout->addWidget(buttons);
}

QString CustomFilterPrompt::filter() const
{
    return m_edit->text();
}

std::optional<QString> CustomFilterPrompt::ask(QWidget *parent, const QString &current, const QString &help)
{
    // exec() runs a nested event loop in which the parent may be destroyed, taking this dialog
    // with it; the QPointer then becomes null.
    QPointer<CustomFilterPrompt> prompt = new CustomFilterPrompt(current, help, parent);
    const int result = prompt->exec();
    std::optional<QString> typed;
    // Both checks matter: a dialog destroyed during exec() is neither read nor deleted again
    // below, since deleting a null pointer does nothing.
    if (prompt && result == QDialog::Accepted)
        typed = prompt->filter();
    delete prompt.data();
    return typed;
}

bool CustomFilterPrompt::confirm(QWidget *parent, const QString &text, const QString &caption)
{
    // Ok is the default button; any answer other than Ok counts as a refusal.
    return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

void CustomFilterPrompt::installHooks(MenuCommandRunner::Hooks &hooks, QWidget *parent)
{
    // Captured as a QPointer: once the window is gone the hooks pass a null parent and the dialogs
    // open as top-level windows instead of using a dangling pointer.
    QPointer<QWidget> owner(parent);
    hooks.askCustomFilter = [owner](const QString &current, const QString &help) {
        return ask(owner, current, help);
    };
    hooks.confirm = [owner](const QString &text, const QString &caption) {
        return confirm(owner, text, caption);
    };
}

} // namespace vantix
