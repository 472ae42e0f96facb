// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Tstatuswindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vantix {

// The Tool flag and the stay-on-top hint keep the progress window above the window that owns it.
Tstatuswindow::Tstatuswindow(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Tstatuswindow"));
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("statuswindow_title"));
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("statuswindow_memo"));
    m_memo->setReadOnly(true);
    m_memo->setAccessibleName(QStringLiteral("Progress details"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("statuswindow_bar"));
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    layout->addWidget(m_title);
    layout->addWidget(m_memo);
    layout->addWidget(m_bar);
    resize(360, 140);
}

void Tstatuswindow::showReport(const TStatusWindow &r)
{
    // A report that is not shown only hides the window, so the title, lines and bar keep their old
    // values until the next shown report.
    if (!r.shown) {
        hide();
        return;
    }
    if (!isVisible())
        show();
    // The label and the window title are set only when the title changes.
    if (m_title->text() != r.title) {
        m_title->setText(r.title);
        setWindowTitle(r.title);
    }
    // An empty list of lines leaves the previous memo text in place.
    if (!r.lines.isEmpty())
        m_memo->setPlainText(r.lines.join(QLatin1Char('\n')));
    m_bar->setVisible(r.bar);
    if (r.bar) {
        // A total or position of 0 or 1 is ignored and the bar keeps its old maximum and value. A
        // larger position is clamped: with a maximum of 100, a position of 150 gives 100.
        if (r.total > 1)
            m_bar->setMaximum(r.total);
        if (r.position > 1)
            m_bar->setValue(std::min(r.position, m_bar->maximum()));
    }
}

} // namespace vantix
