// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/gui/FilterCodeEditor.h"

#include "filters/gui/PascalHighlighter.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>

namespace vantix {

namespace {

// Draws line numbers in the editor's left viewport margin. It keeps no state of its own and hands
// both its width and its painting back to the editor.
class Gutter : public QWidget
{
public:
    explicit Gutter(FilterCodeEditor *editor) : QWidget(editor), m_editor(editor) {}
    // Only the width counts here; resizeEvent sets the full geometry.
    QSize sizeHint() const override { return {m_editor->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintGutter(event); }

private:
    FilterCodeEditor *m_editor;
};

} // namespace

FilterCodeEditor::FilterCodeEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("code"));
    setAccessibleName(QStringLiteral("Filter code"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_gutter = new Gutter(this);
    new PascalHighlighter(document()); // the document owns it
    // The margin kept free for the gutter is recomputed whenever the line count changes, since
    // more lines may need more digits.
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    // updateRequest reports viewport scrolls and repaints, and updateGutter mirrors each one on
    // the gutter.
    connect(this, &QPlainTextEdit::updateRequest, this, &FilterCodeEditor::updateGutter);
    // Editing after an error takes the red mark away.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_errorLine > 0)
            clearErrorMark();
    });
    // Sets the first margin before any change in the block count is reported.
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

int FilterCodeEditor::gutterWidth() const
{
    // Counts the decimal digits of the line count but reserves room for at least three. For
    // example, 1234 lines give four digits, so the width is 8 pixels plus four widths of '9'.
    int digits = 1;
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
}

void FilterCodeEditor::updateGutter(const QRect &rect, int dy)
{
    // A nonzero dy scrolls the gutter along with the text. Otherwise only the band of the viewport
    // that changed is repainted.
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void FilterCodeEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    // The gutter fills the left strip of contentsRect, the space that setViewportMargins keeps
    // free, over the full content height.
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

void FilterCodeEditor::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    // Walks the blocks from the first visible one, stepping top and bottom by each block's height,
    // and stops once a block starts below the repaint area. Block numbers are 0-based, so number +
    // 1 is both drawn and compared with the 1-based m_errorLine.
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int width = m_gutter->width() - 4;
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.setPen(number + 1 == m_errorLine ? QColor(Qt::red)
                                                     : palette().color(QPalette::PlaceholderText));
            painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignRight,
                             QString::number(number + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}

void FilterCodeEditor::markError(int line, int column)
{
    const int lineCount = document()->blockCount();
    const int l = qBound(1, line, lineCount);
    const QTextBlock block = document()->findBlockByNumber(l - 1);
    const int c = qBound(1, column, qMax(1, block.length()));
    QTextCursor caret(block);
    caret.setPosition(block.position() + c - 1);
    setTextCursor(caret);

    // FullWidthSelection makes the red background span the whole line. setExtraSelections replaces
    // any earlier mark, so only one line is marked at a time.
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(block);
    mark.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    mark.format.setBackground(QColor(255, 0, 0, 90));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    setExtraSelections({mark});
    m_errorLine = l;
    // The gutter is repainted so the marked line's number turns red.
    m_gutter->update();
    if (isVisible())
        ensureCursorVisible();
}

void FilterCodeEditor::clearErrorMark()
{
    // Also reached from the contentsChanged handler on the first edit after a mark.
    m_errorLine = 0;
    setExtraSelections({});
    m_gutter->update();
}

void FilterCodeEditor::keyPressEvent(QKeyEvent *event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        // The editor's own override refuses while it is editable.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    // Plain Tab and Shift+Tab, and every other key, get the base class's handling.
    QPlainTextEdit::keyPressEvent(event);
}

void FilterCodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // A fresh menu replaces the standard one on each request and holds just three actions. Cut
    // needs a selection in an editable editor, Copy needs only a selection, and Paste follows
    // canPaste().
    QMenu menu(this);
    QAction *cut = menu.addAction(QStringLiteral("Cut"), this, &QPlainTextEdit::cut);
    QAction *copyAction = menu.addAction(QStringLiteral("Copy"), this, &QPlainTextEdit::copy);
    QAction *paste = menu.addAction(QStringLiteral("Paste"), this, &QPlainTextEdit::paste);
    const bool selected = textCursor().hasSelection();
    cut->setEnabled(selected && !isReadOnly());
    copyAction->setEnabled(selected);
    paste->setEnabled(canPaste());
    menu.exec(event->globalPos());
}

} // namespace vantix
