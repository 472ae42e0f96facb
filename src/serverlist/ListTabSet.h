// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace vantix {

// The named server lists behind the list tabs: one ".lst" file each in the
// installation folder, sorted by name, with a lock flag per tab position.
// Lists whose name begins with "_" are system lists and always locked.
class ListTabSet
{
public:
    static constexpr int kMaxLocks = 100;
    static constexpr const char *kExtension = ".lst";

    explicit ListTabSet(QString directory = {}) : m_dir(std::move(directory)) {}

    void setDirectory(const QString &directory) { m_dir = directory; }
    const QString &directory() const { return m_dir; }

    // File names in the folder containing ".lst", sorted case-insensitively.
    static QStringList listFiles(const QString &directory);
    // The tab text of a file name: cut before ".lst".
    static QString tabName(const QString &fileName);
    static bool isSystemList(const QString &name) { return name.startsWith(QLatin1Char('_')); }
    // A list name that can become a file name in the folder (no path parts).
    static bool isValidName(const QString &name);
    QString filePath(const QString &name) const;

    // Lists the files again; with none, creates "Default Serverlist.lst" and
    // "Favourites.lst". System lists get their lock flag set.
    void rebuild();
    const QStringList &names() const { return m_names; }
    int count() const { return int(m_names.size()); }
    int indexOf(const QString &name) const { return int(m_names.indexOf(name)); }
    QString nameAt(int position) const;

    bool isLocked(int position) const;
    void setLocked(int position, bool locked);
    // The "tablock" setting: ",0,3," for positions 0 and 3.
    QString lockText() const;
    void setLockText(const QString &text);
    // A list was added at this position: the flags from it on move one up
    // (the last one is lost) and its own is cleared.
    void insertLockAt(int position);
    // The list at this position was deleted: the flags after it move down.
    void removeLockAt(int position);

    // File operations. Each answers false (nothing changed) on failure.
    bool create(const QString &name);
    bool remove(const QString &name);
    bool rename(const QString &from, const QString &to);

private:
    QString m_dir;
    QStringList m_names;
    std::array<bool, kMaxLocks> m_locks{};
};

} // namespace vantix
