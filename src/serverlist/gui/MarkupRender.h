// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/ColourMarkup.h"

#include <QColor>
#include <QList>
#include <QTextCharFormat>

class QPainter;
class QTextEdit;

namespace vantix {

QColor toQColor(Colour colour);
// Character format of one run: its own colour, or the base colour.
QTextCharFormat runFormat(const MarkupRun &run, Colour base);
// The runs as HTML spans (text escaped), for labels and tool tips.
QString markupToHtml(const QString &markup, Colour base);
// Appends the runs as one new line at the end of a text edit.
void appendColouredBlock(QTextEdit *edit, const QList<MarkupRun> &runs, Colour base);
// Draws the runs left to right from (x, y baseline); returns the end x.
int drawMarkup(QPainter &painter, int x, int y, const QString &markup, Colour base);

} // namespace vantix
