// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/ActiveFilter.h"
#include "filters/FilterListPass.h"
#include "filters/ScriptFilterCompiler.h"
#include "filters/ScriptJoinFilterSource.h"
#include "filters/gui/FilterMenu.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace vantix {

class ParserPool;
class Settings;
class TForm1;

// The active filter in the running program: the filter menu and editor in
// the window, the filter the parser threads sort replies by, the list's own
// check for rules merges, the whole-list pass (after a filter is selected or
// edited, after a list tab loads, and on F6) and the join window's filter.
class FilterWiring : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        Settings *settings = nullptr;
        QString installDir;
        // The pool and the engine's queue come and go with the engine.
        std::function<ParserPool *()> pool;
        std::function<int()> queueLength;
        // Messages for the user; unset: message boxes.
        std::function<void(const QString &text)> message;
    };

    explicit FilterWiring(Parts parts, QObject *parent = nullptr);
    ~FilterWiring() override;

    // Builds the filter selector and menu into the window and connects the
    // list tabs' after-load pass. The window must outlive nothing of ours:
    // the menu is the window's child.
    void attach(TForm1 &window);
    // Start-up: "lastfilter" when its file exists, else "No-Filter".
    void restoreLastFilter();
    // False when there is no such filter.
    bool select(const QString &name);
    // "ReFilter this list": refused while queries are queued.
    void runWholeListPass();

    JoinFilterSource *joinFilterSource() { return &m_joinSource; }
    const ActiveFilter &active() const { return m_active; }
    FilterMenu *menu() const { return m_menu; }
    // What the last whole-list pass did; nothing before the first one.
    const std::optional<FilterPassReport> &lastPass() const { return m_lastPass; }

private:
    void applyActive(const QString &name, const QString &text);

    Parts m_parts;
    ActiveFilter m_active;
    ScriptFilterCompiler m_compiler;
    ScriptJoinFilterSource m_joinSource;
    QPointer<TForm1> m_window;
    QPointer<FilterMenu> m_menu;
    std::optional<FilterPassReport> m_lastPass;
};

} // namespace vantix
