// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterStore.h"

#include "parsing/ServerFilter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

namespace vantix {

namespace {

// Filters are small; anything bigger is not a filter.
constexpr qint64 kMaxFilterFileSize = 1024 * 1024;

// Writes only when the caller passed a pointer, which makes every error argument optional.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

FilterStore::FilterStore(QString directory) : m_dir(std::move(directory)) {}

QStringList FilterStore::names() const
{
    const QDir dir(m_dir);
    // QDir::Hidden also lists names that start with a dot. Any file whose name contains ".flt"
    // anywhere is kept, so "x.flt.bak" stays in the list.
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QString &f) { return !f.contains(QLatin1String(kExtension)); }),
                files.end());
    // Sorts ignoring case and breaks ties with the case-sensitive order, so "ABC" comes before
    // "abc" and the order is stable between calls.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QStringList out;
    for (const QString &f : files) {
        // The name is cut before the first ".flt": "x.flt.bak" gives "x", which merges with the
        // "x" taken from "x.flt".
        const QString name = f.left(f.indexOf(QLatin1String(kExtension)));
        // "x.flt" and "x.flt.bak" are one name in the selector.
        if (!out.contains(name))
            out.append(name);
    }
    return out;
}

QStringList FilterStore::selectorItems() const
{
    // isValidName rejects "No-Filter", so a real filter cannot be saved under the first item's
    // name.
    QStringList items{QString::fromLatin1(kNoFilterName)};
    items += names();
    return items;
}

QString FilterStore::filePath(const QString &name) const
{
    // No checks are done here; load, save, rename and remove validate the name before building a
    // path.
    return m_dir + QLatin1Char('/') + name + QLatin1String(kExtension);
}

bool FilterStore::isValidName(const QString &name, QString *why)
{
    QString reason;
    // Checks run in order, and only the first failing reason is reported. *why is left untouched
    // when the name is valid.
    if (name.isEmpty())
        reason = QStringLiteral("The filter name is empty");
    else if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        reason = QStringLiteral("A filter name cannot contain '/'");
    else if (name == QLatin1String(".") || name == QLatin1String(".."))
        reason = QStringLiteral("'%1' is not a filter name").arg(name);
    else if (name == QLatin1String(kNoFilterName))
        reason = QStringLiteral("\"%1\" is reserved").arg(name);
    if (reason.isEmpty())
        return true;
    setError(why, reason);
    return false;
}

bool FilterStore::exists(const QString &name) const
{
    // An invalid name gives false without touching the disk.
    return isValidName(name) && QFile::exists(filePath(name));
}

std::optional<QString> FilterStore::readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // The size is read from the open file and checked before anything is read, so files over 1 MiB
    // are refused whole.
    if (file.size() > kMaxFilterFileSize) {
        setError(error, QStringLiteral("%1 is too large for a filter").arg(path));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Stateless decoding treats the bytes as one complete text. If they are not valid UTF-8, the
    // same bytes are read as Latin-1 instead, which accepts any byte sequence.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // Only CRLF pairs are turned into LF; a lone CR stays.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

std::optional<QString> FilterStore::load(const QString &name, QString *error) const
{
    if (!isValidName(name, error))
        return std::nullopt;
    return readFile(filePath(name), error);
}

bool FilterStore::save(const QString &name, const QString &text, QString *error) const
{
    if (!isValidName(name, error))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit(). If writing
    // fails, the old filter stays.
    QSaveFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
        return false;
    }
    // Latin-1 keeps the files byte-compatible with those made on Windows;
    // text outside it is kept as UTF-8, which readFile recognises.
    bool latin1 = true;
    // A single character above U+00FF switches the whole file to UTF-8. For example, "café" is
    // written in Latin-1, but the same text with "€" added is written entirely in UTF-8.
    for (const QChar c : text)
        if (c.unicode() > 0xFF) {
            latin1 = false;
            break;
        }
    file.write(latin1 ? text.toLatin1() : text.toUtf8());
    if (!file.commit()) {
        setError(error, QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
        return false;
    }
    return true;
}

bool FilterStore::rename(const QString &from, const QString &to, QString *error) const
{
    // from is validated first, so its reason is the one reported when both names are bad.
    if (!isValidName(from, error) || !isValidName(to, error))
        return false;
    // The target is checked first so that an existing filter under the new name is refused with a
    // clear message.
    if (QFile::exists(filePath(to))) {
        setError(error, QStringLiteral("A filter named \"%1\" already exists").arg(to));
        return false;
    }
    QFile file(filePath(from));
    if (!file.rename(filePath(to))) {
        setError(error, QStringLiteral("Cannot rename \"%1\": %2").arg(from, file.errorString()));
        return false;
    }
    return true;
}

bool FilterStore::remove(const QString &name, QString *error) const
{
    if (!isValidName(name, error))
        return false;
    QFile file(filePath(name));
    // A missing file makes QFile::remove fail, and that failure is reported the same way as any
    // other.
    if (!file.remove()) {
        setError(error, QStringLiteral("Cannot delete \"%1\": %2").arg(name, file.errorString()));
        return false;
    }
    return true;
}

} // namespace vantix
