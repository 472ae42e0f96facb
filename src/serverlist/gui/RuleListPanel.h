// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ColourScheme.h"
#include "serverlist/RuleHighlights.h"

#include <QTreeWidget>

namespace vantix {

// The rule list of the focused server (object name "rulelist"): number, key
// and value; keys listed in "ruleshighlight.txt" stand out, and can be shown
// alone.
class RuleListPanel : public QTreeWidget
{
    Q_OBJECT
public:
    enum Roles { RowRole = Qt::UserRole + 1, HighlightRole };

    explicit RuleListPanel(QWidget *parent = nullptr);

    void setScheme(const ColourScheme &scheme) { m_scheme = scheme; }
    void setHighlights(RuleHighlights highlights) { m_highlights = std::move(highlights); }
    const RuleHighlights &highlights() const { return m_highlights; }
    void setHighlightedOnly(bool on) { m_highlightedOnly = on; }
    bool highlightedOnly() const { return m_highlightedOnly; }

    void showRules(const std::vector<Truledata> &rules);
    void headerClicked(int column);

private:
    void paintRows();

    ColourScheme m_scheme;
    RuleHighlights m_highlights;
    bool m_highlightedOnly = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

} // namespace vantix
