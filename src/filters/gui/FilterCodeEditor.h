// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>

namespace vantix {

// The filter editor's text box: Pascal highlighting, line numbers in a
// gutter, a pop-up with Cut, Copy and Paste, and a red mark on the place
// of the last compile error.
class FilterCodeEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit FilterCodeEditor(QWidget *parent = nullptr);

    // Puts the caret at line/column (1-based; out-of-range values are
    // clamped), selects the faulty line in red; scrolls only when shown.
    void markError(int line, int column);
    void clearErrorMark();
    bool hasErrorMark() const { return m_errorLine > 0; }
    int errorLine() const { return m_errorLine; }

    int gutterWidth() const;
    void paintGutter(QPaintEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Tab indents code; Ctrl+Tab and Ctrl+Shift+Tab leave the editor.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateGutter(const QRect &rect, int dy);
    QWidget *m_gutter = nullptr;
    int m_errorLine = 0;
};

} // namespace vantix
