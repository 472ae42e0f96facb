// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace vantix {

class ComponentObject;

// One item of the master menu, as the menu file describes it.
struct MenuEntry
{
    enum class Kind { Item, Submenu, Separator, Edit, Label, StringList, Other };

    // Items deeper than this below the root run no command and show no picture.
    static constexpr int kMaxCommandDepth = 4;
    // Tag of an item that runs its command, and of a recent-masters entry.
    static constexpr qint64 kCommandTag = 1;
    static constexpr qint64 kRecentTag = 2;

    QByteArray name;
    QByteArray className;
    Kind kind = Kind::Item;
    QString caption;
    QByteArray hint;     // the command text; any bytes
    int imageIndex = -1; // picture of the server-list images; -1 none
    qint64 tag = 0;
    QString tagText; // Tag as written (the root's is the menu version)
    int depth = 0;   // 0 for the root
    std::vector<MenuEntry> children;

    // Clicking it runs its command: Tag 1 at depth 1 to 4 (recent-masters
    // entries always run theirs).
    bool runsCommand() const;

    // The entry of a component block and its children. Captions are UTF-8
    // when they read as such, else Windows Latin-1.
    static MenuEntry fromObject(const ComponentObject &object, int depth);
    static Kind kindOf(const QByteArray &className);
    static QString textOf(const QByteArray &bytes);

    // Every entry below this one that runs a command, depth first.
    void collectCommands(std::vector<const MenuEntry *> &out) const;
};

} // namespace vantix
