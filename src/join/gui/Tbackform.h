// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace vantix {

// The small "in-game" window shown while the user plays: counts the time
// since the launch; a click brings the user back.
class Tbackform : public QWidget
{
    Q_OBJECT
public:
    explicit Tbackform(QWidget *parent = nullptr);

    bool isActiveMark() const { return m_active; }
    QString elapsedText() const;
    // The one-second timer's work (public for tests).
    void tick();
    QLabel *label() const { return m_label; }

signals:
    // Hidden by a click: show the main window and run the back actions.
    void backFromGame();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void comeBack();

    QLabel *m_picture;
    QLabel *m_label;
    QTimer m_timer;
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;
    bool m_active = false;
};

} // namespace vantix
