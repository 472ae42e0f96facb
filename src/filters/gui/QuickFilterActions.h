// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QObject>
#include <functional>

class QAction;
class QMenu;

namespace vantix {

class FilterMenu;
class RuleListPanel;

// One-click filters from the server list's pop-up (game, map) and the rules
// list's pop-up (rule and value), saved as new filters and selected; and the
// rules list's highlight and copy commands.
class QuickFilterActions : public QObject
{
    Q_OBJECT
public:
    // The server the command is about; null when none is selected. The
    // pointer is used at once and not kept.
    using CurrentServer = std::function<const Tserverdata *()>;

    QuickFilterActions(FilterMenu &menu, QObject *parent = nullptr);

    void addServerActions(QMenu *popup, CurrentServer current);
    // The rules list shows number, key and value in columns 0, 1 and 2;
    // refill shows the current server's rules again.
    void addRuleActions(RuleListPanel *rules, std::function<void()> refill);

    // The commands themselves (also for tests).
    void gameFilter(bool is);
    void mapFilter(bool is);
    void ruleFilter(bool matches);
    void copyRules(bool all);
    // "Highlight this rule": the selected keys join the highlight list for
    // this run ("ruleshighlight.txt" is not written).
    void highlightSelected();

    QAction *action(const char *objectName) const;

private:
    QAction *make(QObject *owner, const char *name, const QString &text);

    FilterMenu &m_menu;
    CurrentServer m_current;
    RuleListPanel *m_rules = nullptr;
    std::function<void()> m_refill;
    QList<QAction *> m_actions;
};

} // namespace vantix
