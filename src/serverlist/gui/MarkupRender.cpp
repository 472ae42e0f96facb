// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/MarkupRender.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>

namespace vantix {

QColor toQColor(Colour c)
{
    // Only red, green and blue are taken; the result is always opaque.
    return QColor(colourRed(c), colourGreen(c), colourBlue(c));
}

QTextCharFormat runFormat(const MarkupRun &run, Colour base)
{
    QTextCharFormat f;
    // A run without its own colour falls back to the base colour.
    f.setForeground(toQColor(run.colour.value_or(base)));
    return f;
}

QString markupToHtml(const QString &markup, Colour base)
{
    QString html;
    for (const auto &run : parseMarkup(markup))
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(toQColor(run.colour.value_or(base)).name(), run.text.toHtmlEscaped());
    return html;
}

void appendColouredBlock(QTextEdit *edit, const QList<MarkupRun> &runs, Colour base)
{
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is opened only when the document already has text, so the first appended line
    // does not follow an empty one.
    if (!edit->document()->isEmpty())
        cursor.insertBlock();
    for (const auto &run : runs)
        cursor.insertText(run.text, runFormat(run, base));
    edit->ensureCursorVisible();
}

int drawMarkup(QPainter &painter, int x, int y, const QString &markup, Colour base)
{
    const QFontMetrics fm(painter.font());
    for (const auto &run : parseMarkup(markup)) {
        painter.setPen(toQColor(run.colour.value_or(base)));
        painter.drawText(x, y, run.text);
        // Each run starts where the previous one ended: a run of width 14 drawn at x 10 moves the
        // next one to x 24, and the final x is returned so a caller can keep drawing after it.
        x += fm.horizontalAdvance(run.text);
    }
    return x;
}

} // namespace vantix
