// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/TStatusWindow.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace vantix {

// The progress window long operations report to.
class Tstatuswindow : public QDialog
{
    Q_OBJECT
public:
    explicit Tstatuswindow(QWidget *parent = nullptr);

    // Applies one report: hides on a report that is not shown, otherwise
    // shows the title, lines and bar it carries.
    void showReport(const TStatusWindow &report);

    QLabel *titleLabel() const { return m_title; }
    QProgressBar *bar() const { return m_bar; }
    QPlainTextEdit *memo() const { return m_memo; }

private:
    QLabel *m_title;
    QPlainTextEdit *m_memo;
    QProgressBar *m_bar;
};

} // namespace vantix
