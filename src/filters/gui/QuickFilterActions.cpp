// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/gui/QuickFilterActions.h"

#include "filters/QuickFilters.h"
#include "filters/gui/FilterMenu.h"
#include "serverlist/gui/RuleListPanel.h"
#include "services/DebugLog.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace vantix {

// The menu is held by reference and must outlive this object.
QuickFilterActions::QuickFilterActions(FilterMenu &menu, QObject *parent) : QObject(parent), m_menu(menu) {}

// The owner parents the action; m_actions only records it so action() can find it by object name.
QAction *QuickFilterActions::make(QObject *owner, const char *name, const QString &text)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    m_actions.append(a);
    return a;
}

// A linear search returning the first action with that object name, or null when there is none.
QAction *QuickFilterActions::action(const char *objectName) const
{
    for (QAction *a : m_actions)
        if (a->objectName() == QLatin1String(objectName))
            return a;
    return nullptr;
}

// A null popup changes nothing, not even the stored server provider; each call with a popup
// replaces the provider and adds another submenu.
void QuickFilterActions::addServerActions(QMenu *popup, CurrentServer current)
{
    if (!popup)
        return;
    m_current = std::move(current);
    QMenu *sub = popup->addMenu(QStringLiteral("&Quick Filters"));
    sub->setObjectName(QStringLiteral("serverlist_popup_quickfilters"));
    auto add = [&](const char *name, const QString &text, auto handler) {
        QAction *a = make(sub, name, text);
        sub->addAction(a);
        connect(a, &QAction::triggered, this, handler);
    };
    add("serverlist_popup_filter_game", QStringLiteral("Servers with this Gametype"),
        [this] { gameFilter(true); });
    add("serverlist_popup_filter_notgame", QStringLiteral("Servers not running this Gametype"),
        [this] { gameFilter(false); });
    add("serverlist_popup_filter_map", QStringLiteral("Servers with this map"), [this] { mapFilter(true); });
    add("serverlist_popup_filter_notmap", QStringLiteral("Servers not running this map"),
        [this] { mapFilter(false); });
    // Evaluated each time the popup opens, so the submenu is enabled only when a provider exists
    // and reports a server at that moment.
    connect(popup, &QMenu::aboutToShow, sub, [this, sub] { sub->setEnabled(m_current && m_current()); });
}

// A null panel stores nothing; otherwise a separator goes first so these commands sit apart from
// the actions the panel already has.
void QuickFilterActions::addRuleActions(RuleListPanel *rules, std::function<void()> refill)
{
    if (!rules)
        return;
    m_rules = rules;
    m_refill = std::move(refill);
    auto add = [&](const char *name, const QString &text, auto handler) {
        QAction *a = make(rules, name, text);
        rules->addAction(a);
        connect(a, &QAction::triggered, this, handler);
    };
    auto *separator = new QAction(rules);
    separator->setSeparator(true);
    rules->addAction(separator);
    add("rulelist_popup_highlight", QStringLiteral("Highlight this rule"), [this] { highlightSelected(); });
    add("rulelist_popup_filter_match", QStringLiteral("Filter servers matching selected Rule/Value"),
        [this] { ruleFilter(true); });
    add("rulelist_popup_filter_nomatch", QStringLiteral("Filter servers that dont match selected Rule/Value"),
        [this] { ruleFilter(false); });
    add("rulelist_popup_copy", QStringLiteral("Copy to Clipboard"), [this] { copyRules(false); });
    add("rulelist_popup_copyall", QStringLiteral("Copy all to Clipboard"), [this] { copyRules(true); });
}

// The provider is asked when the command fires and the pointer is used at once; with no server
// nothing is saved. saveNewFilter selects an existing filter of the same name instead of adding
// one.
void QuickFilterActions::gameFilter(bool is)
{
    const Tserverdata *s = m_current ? m_current() : nullptr;
    if (!s)
        return;
    const QuickFilter f = QuickFilters::game(is, s->gametype.toString(), s->modtype.toString());
    m_menu.saveNewFilter(f.name, f.text);
}

void QuickFilterActions::mapFilter(bool is)
{
    const Tserverdata *s = m_current ? m_current() : nullptr;
    if (!s)
        return;
    const QuickFilter f = QuickFilters::map(is, s->map.toString());
    m_menu.saveNewFilter(f.name, f.text);
}

// Uses the current item's key and value columns; when QuickFilters cannot write them as a filter,
// an alert is logged and no filter is saved.
void QuickFilterActions::ruleFilter(bool matches)
{
    QTreeWidgetItem *item = m_rules ? m_rules->currentItem() : nullptr;
    if (!item)
        return;
    const std::optional<QuickFilter> f = QuickFilters::rule(matches, item->text(1), item->text(2));
    if (!f) {
        debugLog(LevelAlert, QStringLiteral("This rule or value cannot be written in a filter"));
        return;
    }
    m_menu.saveNewFilter(f->name, f->text);
}

// Hidden rows are always skipped; without all, only selected rows count. Two rows give "key =
// value" lines joined by a newline plus a trailing one; with no rows the clipboard is left
// untouched.
void QuickFilterActions::copyRules(bool all)
{
    if (!m_rules)
        return;
    QStringList lines;
    for (int i = 0; i < m_rules->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_rules->topLevelItem(i);
        if (item->isHidden() || (!all && !item->isSelected()))
            continue;
        lines << item->text(1) + QStringLiteral(" = ") + item->text(2);
    }
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// The highlight list is rebuilt as newline-separated text: the current keys, then each selected
// key that is not empty, holds no newline (it would split into two keys) and is not already
// matched.
void QuickFilterActions::highlightSelected()
{
    if (!m_rules)
        return;
    QByteArray keys;
    for (const QByteArray &k : m_rules->highlights().keys())
        keys += k + '\n';
    bool added = false;
    for (const QTreeWidgetItem *item : m_rules->selectedItems()) {
        const QByteArray key = item->text(1).toLatin1();
        if (key.isEmpty() || key.contains('\n') || m_rules->highlights().matches(key))
            continue;
        keys += key + '\n';
        added = true;
    }
    // With nothing new the highlights stay as they are and the rules are not shown again.
    if (!added)
        return;
    m_rules->setHighlights(RuleHighlights::fromText(keys));
    if (m_refill)
        m_refill();
}

} // namespace vantix
