// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

namespace vantix {

// The join window's connection log: lines in colour-tag markup for the
// window, and optionally "debug_join.txt" in the installation directory.
class JoinConnectionLog
{
public:
    // Time, then the text in the level's colour (0 olive, 1 red with
    // " [!] ", 2 green, 10 gray, others black). Text that already carries
    // colour tags keeps its own colours.
    static QString markupLine(const QTime &time, int level, const QString &text);
    // The file form: time, " [!] " for level 1 or one blank, text, LF CR.
    static QString fileLine(const QTime &time, int level, const QString &text);
    // Text with the colour tags taken out (for the debug log).
    static QString plainText(const QString &markup);

    // Logging to a file (the "-log" switch): folder of "debug_join.txt", or
    // empty for no file.
    void setFileFolder(const QString &folder) { m_folder = folder; }
    void clear() { m_lines.clear(); }
    // Adds a line; returns its markup form.
    QString add(int level, const QString &text, const QTime &time = QTime::currentTime());
    const QStringList &fileLines() const { return m_lines; }

private:
    QString m_folder;
    QStringList m_lines; // file forms since the last clear
};

} // namespace vantix
