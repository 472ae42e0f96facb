// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/JoinConnectionLog.h"

#include <QFile>
#include <QRegularExpression>

namespace vantix {

namespace {

const QRegularExpression &tagPattern()
{
    // Matches a "cl" colour name such as <clRed>, a "$" tag with exactly eight hex digits, or the
    // closing </>; compiled once and shared by every call.
    static const QRegularExpression pattern(QStringLiteral("<(cl[A-Za-z]+|\\$[0-9A-Fa-f]{8}|/)>"));
    return pattern;
}

QString levelColour(int level)
{
    switch (level) {
    case 0:
        return QStringLiteral("<clOlive>");
    case 1:
        return QStringLiteral("<clRed>");
    case 2:
        return QStringLiteral("<clGreen>");
    case 10:
        return QStringLiteral("<clGray>");
    default:
        return QStringLiteral("<clBlack>");
    }
}

} // namespace

QString JoinConnectionLog::plainText(const QString &markup)
{
    QString out = markup;
    // Only the tag forms above are removed; other angle-bracket text stays. For example
    // "<clRed>Hi</> <b>" becomes "Hi <b>".
    out.remove(tagPattern());
    return out;
}

QString JoinConnectionLog::markupLine(const QTime &time, int level, const QString &text)
{
    const QString colour = levelColour(level);
    QString line = colour + time.toString(QStringLiteral("HH:mm:ss"));
    line += level == 1 ? QStringLiteral(" [!] ") : QStringLiteral(" ");
    // When the text holds its own tags, the level colour is closed right after the time so the
    // text's tags take over; otherwise the whole text sits inside the level colour. Level 2, "ok"
    // at 09:05:03 gives "<clGreen>09:05:03 ok</>".
    if (tagPattern().match(text).hasMatch())
        return line + QStringLiteral("</>") + text;
    return line + text + QStringLiteral("</>");
}

QString JoinConnectionLog::fileLine(const QTime &time, int level, const QString &text)
{
    return time.toString(QStringLiteral("HH:mm:ss")) +
           (level == 1 ? QStringLiteral(" [!] ") : QStringLiteral(" ")) + text + QStringLiteral("\n\r");
}

QString JoinConnectionLog::add(int level, const QString &text, const QTime &time)
{
    const QString fileForm = fileLine(time, level, text);
    m_lines.append(fileForm);
    // A window left waiting for hours must not grow without bound.
    if (m_lines.size() > 5000)
        m_lines.remove(0, m_lines.size() - 5000);
    if (!m_folder.isEmpty()) {
        QFile file(m_folder + QStringLiteral("/debug_join.txt"));
        // The file is opened and closed for each line. A failed open is skipped without notice,
        // and the markup is still returned.
        const bool existed = file.exists();
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // A new file starts with what the log already shows.
            file.write((existed ? fileForm : m_lines.join(QString())).toLocal8Bit());
        }
    }
    return markupLine(time, level, text);
}

} // namespace vantix
