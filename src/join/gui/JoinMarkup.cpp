// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/gui/JoinMarkup.h"

#include <QHash>
#include <QRegularExpression>

namespace vantix {

// Named tags match case-sensitively. An unknown name gets QHash::value's default, an invalid
// QColor.
QColor JoinMarkup::colour(const QString &tag)
{
    static const QHash<QString, QColor> named = {
        {QStringLiteral("clBlack"), QColor(0, 0, 0)},
        {QStringLiteral("clMaroon"), QColor(128, 0, 0)},
        {QStringLiteral("clGreen"), QColor(0, 128, 0)},
        {QStringLiteral("clOlive"), QColor(128, 128, 0)},
        {QStringLiteral("clNavy"), QColor(0, 0, 128)},
        {QStringLiteral("clPurple"), QColor(128, 0, 128)},
        {QStringLiteral("clTeal"), QColor(0, 128, 128)},
        {QStringLiteral("clGray"), QColor(128, 128, 128)},
        {QStringLiteral("clSilver"), QColor(192, 192, 192)},
        {QStringLiteral("clRed"), QColor(255, 0, 0)},
        {QStringLiteral("clLime"), QColor(0, 255, 0)},
        {QStringLiteral("clYellow"), QColor(255, 255, 0)},
        {QStringLiteral("clBlue"), QColor(0, 0, 255)},
        {QStringLiteral("clFuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("clAqua"), QColor(0, 255, 255)},
        {QStringLiteral("clWhite"), QColor(255, 255, 255)},
    };
    // Nine characters are '$' plus eight hex digits. The lowest byte is red and the top byte is
    // ignored, so "$000000FF" gives (255, 0, 0) and "$00FF0000" gives pure blue. A body that is
    // not hex falls through to the name lookup.
    if (tag.startsWith(QLatin1Char('$')) && tag.size() == 9) {
        bool ok = false;
        const uint value = tag.mid(1).toUInt(&ok, 16);
        if (ok) // $00BBGGRR
            return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    }
    return named.value(tag);
}

QString JoinMarkup::toHtml(const QString &markup)
{
    // Only these three shapes are tags; any other text in angle brackets stays, escaped, in the
    // output.
    static const QRegularExpression tag(QStringLiteral("<(cl[A-Za-z]+|\\$[0-9A-Fa-f]{8}|/)>"));
    QString html;
    // Counts spans opened and not yet closed; "</>" closes the innermost.
    int open = 0;
    qsizetype pos = 0;
    auto it = tag.globalMatch(markup);
    while (it.hasNext()) {
        const auto m = it.next();
        html += markup.mid(pos, m.capturedStart() - pos).toHtmlEscaped();
        pos = m.capturedEnd();
        const QString body = m.captured(1);
        if (body == QLatin1String("/")) {
            // A closer with nothing open is dropped.
            if (open > 0) {
                html += QStringLiteral("</span>");
                --open;
            }
            continue;
        }
        const QColor c = colour(body);
        // A well-formed but unknown name such as "<clOrange>" stays visible as escaped text.
        if (!c.isValid()) {
            html += m.captured(0).toHtmlEscaped();
            continue;
        }
        html += QStringLiteral("<span style=\"color:%1\">").arg(c.name());
        ++open;
    }
    html += markup.mid(pos).toHtmlEscaped();
    // Spans still open at the end are closed so each appended line is balanced HTML:
    // "<clRed>a<clBlue>b" ends with two closers.
    while (open-- > 0)
        html += QStringLiteral("</span>");
    return html;
}

} // namespace vantix
