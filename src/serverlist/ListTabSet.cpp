// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ListTabSet.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace vantix {

// ".lst" may appear anywhere in the name, so "a.lst.bak" is listed as well; hidden files are
// included.
QStringList ListTabSet::listFiles(const QString &directory)
{
    QStringList files;
    const QDir dir(directory);
    for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden))
        if (f.contains(QLatin1String(kExtension)))
            files.append(f);
    // Case-insensitive order with a case-sensitive tie-break, so "abc" and "ABC" come out in the
    // same order on every call.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return files;
}

QString ListTabSet::tabName(const QString &fileName)
{
    // Cuts at the first ".lst"; a name without it comes back whole, because QString::left returns
    // everything for a negative count.
    return fileName.left(fileName.indexOf(QLatin1String(kExtension)));
}

bool ListTabSet::isValidName(const QString &name)
{
    // The name becomes a file name: no folders and no hidden names.
    if (name.trimmed().isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32)
            return false;
    // A name containing ".lst" would be cut short by tabName when the folder is listed again.
    return !name.contains(QLatin1String(kExtension));
}

QString ListTabSet::filePath(const QString &name) const
{
    return m_dir + QLatin1Char('/') + name + QLatin1String(kExtension);
}

void ListTabSet::rebuild()
{
    // Only the names are cleared; lock flags keep their values, and below, system lists only get
    // their flag set, never cleared.
    m_names.clear();
    // Without an installation folder there is nowhere to keep lists.
    if (m_dir.isEmpty())
        return;
    QStringList files = listFiles(m_dir);
    if (files.isEmpty()) {
        // The two defaults are already in sorted order, so the list stays sorted; a file that
        // cannot be created is left out.
        for (const char *name : {"Default Serverlist", "Favourites"}) {
            QFile f(filePath(QLatin1String(name)));
            if (f.open(QIODevice::WriteOnly))
                files.append(QLatin1String(name) + QLatin1String(kExtension));
        }
    }
    for (const QString &f : std::as_const(files)) {
        const QString name = tabName(f);
        // Positions from kMaxLocks on have no flag, so a system list there stays unlocked.
        if (isSystemList(name) && m_names.size() < kMaxLocks)
            m_locks[std::size_t(m_names.size())] = true;
        m_names.append(name);
    }
}

QString ListTabSet::nameAt(int position) const
{
    return position >= 0 && position < m_names.size() ? m_names[position] : QString();
}

bool ListTabSet::isLocked(int position) const
{
    return position >= 0 && position < kMaxLocks && m_locks[std::size_t(position)];
}

void ListTabSet::setLocked(int position, bool locked)
{
    if (position >= 0 && position < kMaxLocks)
        m_locks[std::size_t(position)] = locked;
}

QString ListTabSet::lockText() const
{
    // Every locked position sits between commas, with a leading comma, so setLockText finds ",1,"
    // without matching ",10,"; with none locked the text is ",".
    QString text = QStringLiteral(",");
    for (int i = 0; i < kMaxLocks; ++i)
        if (m_locks[std::size_t(i)])
            text += QString::number(i) + QLatin1Char(',');
    return text;
}

void ListTabSet::setLockText(const QString &text)
{
    for (int i = 0; i < kMaxLocks; ++i)
        m_locks[std::size_t(i)] = text.contains(QLatin1Char(',') + QString::number(i) + QLatin1Char(','));
}

void ListTabSet::insertLockAt(int position)
{
    if (position < 0 || position >= kMaxLocks)
        return;
    // Example: inserting at 2 moves flags 2..98 to 3..99, loses the old flag 99 and clears 2.
    for (int i = kMaxLocks - 1; i > position; --i)
        m_locks[std::size_t(i)] = m_locks[std::size_t(i - 1)];
    m_locks[std::size_t(position)] = false;
}

void ListTabSet::removeLockAt(int position)
{
    if (position < 0 || position >= kMaxLocks)
        return;
    // Example: removing at 2 moves flags 3..99 to 2..98 and clears 99.
    for (int i = position; i < kMaxLocks - 1; ++i)
        m_locks[std::size_t(i)] = m_locks[std::size_t(i + 1)];
    m_locks[kMaxLocks - 1] = false;
}

bool ListTabSet::create(const QString &name)
{
    // An existing file is refused, so opening it for writing cannot empty a list.
    if (m_dir.isEmpty() || !isValidName(name) || QFile::exists(filePath(name)))
        return false;
    QFile f(filePath(name));
    return f.open(QIODevice::WriteOnly);
}

// Like create and rename, this leaves names and lock flags untouched; names() follows the folder
// only after rebuild().
bool ListTabSet::remove(const QString &name)
{
    return isValidName(name) && QFile::remove(filePath(name));
}

bool ListTabSet::rename(const QString &from, const QString &to)
{
    if (!isValidName(to) || !isValidName(from) || QFile::exists(filePath(to)))
        return false;
    return QFile::rename(filePath(from), filePath(to));
}

} // namespace vantix
