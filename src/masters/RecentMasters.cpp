// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/RecentMasters.h"

#include "masters/ComponentStream.h"
#include "platform/AtomicFile.h"
#include "services/DebugLog.h"

#include <QFile>
#include <QSet>
#include <algorithm>

namespace vantix {

namespace {
// Keeps the recent-masters list in memory, newest first and capped at kMaxEntries, and converts it
// to and from the menu file's component-text form. touch reorders the list on each click. toText
// and save write it as a TTBXSubmenuItem whose TTBXItem children carry Tag 2. load and fromText
// read such a file back, and toMenu builds the same tree directly as MenuEntry values so it can be
// clicked like the downloaded menu. load refuses files larger than this limit of one mebibyte.
constexpr qint64 kMaxFileSize = 1024 * 1024;
}

QByteArray RecentMasters::freeName() const
{
    // "mru_" + (count + 1) as the menu has always named them, unless an entry
    // already has that name (after the oldest was dropped): two items of one
    // name would make the file unreadable for the toolbar pack's reader.
    QSet<QByteArray> used;
    for (const Entry &e : m_entries)
        used.insert(e.name);
    // Example: two entries named mru_2 and mru_3 start the search at n = 3, which is taken, so the
    // result is mru_4. The loop always ends because only as many names are in use as there are
    // entries.
    for (int n = int(m_entries.size()) + 1;; ++n) {
        const QByteArray name = "mru_" + QByteArray::number(n);
        if (!used.contains(name))
            return name;
    }
}

void RecentMasters::touch(const MenuEntry &clicked)
{
    // Recent entries carry Tag 2, so clicking one leaves the order alone.
    if (clicked.tag == MenuEntry::kRecentTag)
        return;
    // Entries match by command text only; the same hint under another caption still counts as the
    // same entry.
    const auto same = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry &e) { return e.hint == clicked.hint; });
    if (same != m_entries.end()) {
        // Rotating moves the match to the front and keeps the others in order: with [A, B, C],
        // clicking C gives [C, A, B].
        std::rotate(m_entries.begin(), same, same + 1);
        return;
    }
    Entry e;
    e.name = freeName();
    // The caption uses the clicked item's object name, not its caption alone, so two items with
    // equal captions stay distinguishable.
    e.caption = QString::fromLatin1(clicked.name) + QStringLiteral(" -- ") + clicked.caption;
    e.hint = clicked.hint;
    e.imageIndex = clicked.imageIndex;
    m_entries.insert(m_entries.begin(), std::move(e));
    // The new entry went in at the front, so trimming the tail drops only the oldest entry.
    if (int(m_entries.size()) > kMaxEntries)
        m_entries.resize(kMaxEntries);
}

QByteArray RecentMasters::toText() const
{
    auto root = std::make_unique<ComponentObject>(kRootName, "TTBXSubmenuItem");
    root->setString("Caption", kCaption);
    for (const Entry &e : m_entries) {
        auto item = std::make_unique<ComponentObject>(e.name, "TTBXItem");
        item->setString("Caption", e.caption.toUtf8());
        item->setString("Hint", e.hint);
        item->setInteger("ImageIndex", e.imageIndex);
        item->setInteger("Tag", MenuEntry::kRecentTag);
        root->addChild(std::move(item));
    }
    return ComponentStream(std::move(root)).write();
}

bool RecentMasters::fromText(const QByteArray &text, QString *error)
{
    auto stream = ComponentStream::read(text, error);
    if (!stream)
        return false;
    std::vector<Entry> entries;
    QSet<QByteArray> names;
    // Only direct children of the root are read. Non-items, entries with a missing or empty hint
    // and repeated names are skipped, and reading stops at kMaxEntries.
    for (const auto &child : stream->root().children()) {
        if (MenuEntry::kindOf(child->className()) != MenuEntry::Kind::Item)
            continue;
        const std::optional<QByteArray> hint = child->string("Hint");
        if (!hint || hint->isEmpty() || names.contains(child->name()))
            continue;
        Entry e;
        e.name = child->name();
        e.caption = MenuEntry::textOf(child->string("Caption").value_or(QByteArray()));
        e.hint = *hint;
        e.imageIndex = int(qBound(qint64(-1), child->integer("ImageIndex").value_or(-1), qint64(1) << 20));
        names.insert(e.name);
        entries.push_back(std::move(e));
        if (int(entries.size()) == kMaxEntries)
            break;
    }
    // The entries are replaced only after the whole text parsed, so a parse failure above leaves
    // the current list as it was.
    m_entries = std::move(entries);
    return true;
}

bool RecentMasters::load(const QString &path)
{
    QFile file(path);
    // A missing, unopenable or oversized file returns false before anything is parsed.
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return false;
    if (debugMode())
        debugLog(LevelMilestone, QStringLiteral("Importing Menu Structure"));
    return fromText(file.readAll());
}

bool RecentMasters::save(const QString &path, QString *error) const
{
    return AtomicFile::write(path, toText(), error);
}

MenuEntry RecentMasters::toMenu() const
{
    MenuEntry root;
    root.name = kRootName;
    root.className = "TTBXSubmenuItem";
    root.kind = MenuEntry::Kind::Submenu;
    root.caption = QString::fromLatin1(kCaption);
    for (const Entry &e : m_entries) {
        MenuEntry item;
        item.name = e.name;
        item.className = "TTBXItem";
        item.caption = e.caption;
        item.hint = e.hint;
        item.imageIndex = e.imageIndex;
        item.tag = MenuEntry::kRecentTag;
        // tagText and depth are set to match what fromObject would give a Tag 2 item directly
        // under the root.
        item.tagText = QStringLiteral("2");
        item.depth = 1;
        root.children.push_back(std::move(item));
    }
    return root;
}

} // namespace vantix
