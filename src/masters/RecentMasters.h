// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/MenuEntry.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vantix {

// The "Recent Masters" submenu: the last ten master commands run from the
// menu, newest first, kept in "mru_masters.txt" in the menu file's form.
class RecentMasters
{
public:
    static constexpr int kMaxEntries = 10;
    static constexpr const char *kRootName = "menu_RecentServers";
    static constexpr const char *kFileName = "mru_masters.txt";
    static constexpr const char *kCaption = "Recent Masters";

    struct Entry
    {
        QByteArray name; // "mru_" + number
        QString caption; // clicked item's name + " -- " + its caption
        QByteArray hint;
        int imageIndex = -1;
    };

    const std::vector<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    // A menu command was clicked: an entry with the same command moves to
    // the top, otherwise a new one goes there and the oldest beyond ten is
    // dropped. Clicks on recent entries themselves change nothing.
    void touch(const MenuEntry &clicked);

    // load_recent / save_recent. Loading a missing or unreadable file keeps
    // the entries there were and returns false; saving is atomic.
    bool load(const QString &path);
    bool save(const QString &path, QString *error = nullptr) const;

    QByteArray toText() const;
    bool fromText(const QByteArray &text, QString *error = nullptr);

    // The submenu as a menu tree (root at depth 0, entries Tag 2 at depth 1).
    MenuEntry toMenu() const;

private:
    QByteArray freeName() const;

    std::vector<Entry> m_entries;
};

} // namespace vantix
