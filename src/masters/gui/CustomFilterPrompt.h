// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/MenuCommandRunner.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

namespace vantix {

// The "masterserver_customfilter" prompt: the filter for a Steam master
// request, typed by the user, with the command it is for below.
class CustomFilterPrompt : public QDialog
{
    Q_OBJECT
public:
    CustomFilterPrompt(const QString &current, const QString &help, QWidget *parent = nullptr);

    QString filter() const;
    QLineEdit *edit() const { return m_edit; }
    QLabel *helpLabel() const { return m_help; }

    // Runs the prompt modally; none when cancelled.
    static std::optional<QString> ask(QWidget *parent, const QString &current, const QString &help);
    // The OK / Cancel box of the Steam-mode switch.
    static bool confirm(QWidget *parent, const QString &text, const QString &caption);
    // Fills the runner hooks that need a window.
    static void installHooks(MenuCommandRunner::Hooks &hooks, QWidget *parent);

private:
    QLineEdit *m_edit = nullptr;
    QLabel *m_help = nullptr;
};

} // namespace vantix
