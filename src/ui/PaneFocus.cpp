// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PaneFocus.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <algorithm>

namespace vantix {
namespace {

// Maps a dock area to its place in the cycle: left 0, top 1, right 2, bottom 3. Any other value
// sorts last as 4, the same rank that panes() gives floating docks.
int areaRank(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return 0;
    case Qt::TopDockWidgetArea:
        return 1;
    case Qt::RightDockWidgetArea:
        return 2;
    case Qt::BottomDockWidgetArea:
        return 3;
    default:
        return 4; // floating
    }
}

// True only when w accepts Tab focus, is enabled and would be shown along with window, so a widget
// inside a hidden dock or tab fails the test.
bool takesTabFocus(const QWidget *w, const QWidget *window)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window);
}

} // namespace

// Both actions are added to the window and use the window shortcut context, so their keys work
// from any widget in it. Triggering one steps the focus one pane forward or back.
PaneFocus::PaneFocus(QMainWindow *window) : QObject(window), m_window(window)
{
    m_next = new QAction(tr("Next Pane"), window);
    m_next->setObjectName(QStringLiteral("action_nextpane"));
    m_next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    m_next->setShortcutContext(Qt::WindowShortcut);
    m_previous = new QAction(tr("Previous Pane"), window);
    m_previous->setObjectName(QStringLiteral("action_previouspane"));
    // Shift+Tab arrives as Backtab on some platforms and as Tab on others.
    m_previous->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    m_previous->setShortcutContext(Qt::WindowShortcut);
    window->addAction(m_next);
    window->addAction(m_previous);
    connect(m_next, &QAction::triggered, this, [this] { cycle(1); });
    connect(m_previous, &QAction::triggered, this, [this] { cycle(-1); });
}

// Only direct dock children count, and only visible ones that have a content widget. The stable
// sort orders them by area rank, then by screen position, top to bottom and then left to right
// when the tops are equal; docks that tie keep their findChildren order. The central widget, if
// there is one, goes first.
QList<QWidget *> PaneFocus::panes() const
{
    QList<QDockWidget *> docks;
    for (QDockWidget *d : m_window->findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly))
        if (d->isVisible() && d->widget())
            docks.append(d);
    std::stable_sort(docks.begin(), docks.end(), [this](QDockWidget *a, QDockWidget *b) {
        const int ra = a->isFloating() ? 4 : areaRank(m_window->dockWidgetArea(a));
        const int rb = b->isFloating() ? 4 : areaRank(m_window->dockWidgetArea(b));
        if (ra != rb)
            return ra < rb;
        const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QList<QWidget *> out;
    if (QWidget *c = m_window->centralWidget())
        out.append(c);
    for (QDockWidget *d : std::as_const(docks))
        out.append(d);
    return out;
}

// A registered target wins while it still takes Tab focus. Otherwise a dock is replaced by its
// content widget, and then the pane itself or its first descendant in focus-chain order that takes
// Tab focus and has no focus proxy is used. Returns null when nothing qualifies.
QWidget *PaneFocus::focusTarget(QWidget *pane) const
{
    if (!pane)
        return nullptr;
    if (QWidget *chosen = m_targets.value(pane); chosen && takesTabFocus(chosen, pane->window()))
        return chosen;
    if (auto *dock = qobject_cast<QDockWidget *>(pane))
        pane = dock->widget();
    if (!pane)
        return nullptr;
    const QWidget *window = pane->window();
    if (takesTabFocus(pane, window))
        return pane;
    for (QWidget *n = pane->nextInFocusChain(); n && n != pane; n = n->nextInFocusChain())
        if (pane->isAncestorOf(n) && !n->focusProxy() && takesTabFocus(n, window))
            return n;
    return nullptr;
}

QWidget *PaneFocus::cycle(int step)
{
    const QList<QWidget *> list = panes();
    if (list.isEmpty())
        return nullptr;
    // The last pane that is, or contains, the focus widget gives the position. It stays -1 when
    // the focus is outside every pane or no widget has focus.
    const QWidget *focused = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < list.size(); ++i)
        if (focused && (list[i] == focused || list[i]->isAncestorOf(focused)))
            at = i;
    const int n = int(list.size());
    // From outside every pane the first step lands on the first (or last).
    int i = at < 0 ? (step > 0 ? n - 1 : 0) : at;
    // Each pane is tried at most once, and panes without a focus target are skipped. The double
    // modulo keeps i in 0..n-1 for negative steps: i=0, step -1, n=3 gives ((-1)%3+3)%3 = 2.
    for (int tries = 0; tries < n; ++tries) {
        i = ((i + step) % n + n) % n;
        if (QWidget *target = focusTarget(list[i])) {
            if (auto *dock = qobject_cast<QDockWidget *>(list[i]))
                dock->raise(); // a tabbed dock comes to the front
            target->setFocus(Qt::ShortcutFocusReason);
            return target;
        }
    }
    return nullptr;
}

} // namespace vantix
