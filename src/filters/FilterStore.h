// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vantix {

// Filter files in the installation directory: the filter "Low ping" is the
// file "Low ping.flt" holding the script as plain lines. Every operation
// reports failure instead of throwing; nothing already stored is lost when
// one fails.
class FilterStore
{
public:
    static constexpr const char *kExtension = ".flt";

    explicit FilterStore(QString directory);
    const QString &directory() const { return m_dir; }

    // Names of the filter files (every file whose name contains ".flt", cut
    // before its first ".flt"), sorted without regard to case.
    QStringList names() const;
    // The selector's items: "No-Filter" first, then names().
    QStringList selectorItems() const;

    QString filePath(const QString &name) const;
    bool exists(const QString &name) const;
    std::optional<QString> load(const QString &name, QString *error = nullptr) const;
    // Written to a temporary file first and renamed over the old one.
    bool save(const QString &name, const QString &text, QString *error = nullptr) const;
    // Refuses to overwrite an existing filter.
    bool rename(const QString &from, const QString &to, QString *error = nullptr) const;
    bool remove(const QString &name, QString *error = nullptr) const;

    // A filter name must be usable as a file name in the directory: not
    // empty, no "/", no NUL, not "." or "..", and not "No-Filter".
    static bool isValidName(const QString &name, QString *why = nullptr);
    // Reads any filter file (UTF-8 when it is valid UTF-8, else Latin-1 as
    // written on Windows); for the command-line tool's --filter FILE.
    static std::optional<QString> readFile(const QString &path, QString *error = nullptr);

private:
    QString m_dir;
};

} // namespace vantix
