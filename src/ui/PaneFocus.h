// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMainWindow;
class QWidget;

namespace vantix {

// Moves the keyboard focus from pane to pane of a main window: the central
// widget first, then every visible dock (left, top, right, bottom, each
// from top to bottom). Tab walks the controls inside a pane; these two
// actions (Ctrl+Tab and Ctrl+Shift+Tab) jump between panes, so a keyboard
// user reaches a dock without tabbing through the whole window.
class PaneFocus : public QObject
{
    Q_OBJECT
public:
    explicit PaneFocus(QMainWindow *window);

    QAction *nextAction() const { return m_next; }
    QAction *previousAction() const { return m_previous; }

    // The panes in cycling order, as the window is laid out now.
    QList<QWidget *> panes() const;
    // Focuses the pane step places after (or before) the one holding the
    // focus; returns the widget that got it, or null when none could.
    QWidget *cycle(int step);

    // The widget that takes the focus when the cycle reaches pane (the
    // server list rather than the tab strip above it, say).
    void setPaneTarget(QWidget *pane, QWidget *target) { m_targets.insert(pane, target); }
    // The widget of a pane that takes the focus: its chosen target, else
    // the pane itself or its first child that takes Tab focus.
    QWidget *focusTarget(QWidget *pane) const;

private:
    QMainWindow *m_window;
    QAction *m_next = nullptr;
    QAction *m_previous = nullptr;
    QHash<QWidget *, QPointer<QWidget>> m_targets;
};

} // namespace vantix
