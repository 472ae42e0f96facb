// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace vantix {

// Colours the filter language: keywords, numbers, quoted texts and the
// three comment forms ({ }, (* *) and //, the first two across lines).
class PascalHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit PascalHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat m_keyword, m_number, m_string, m_comment;
    QRegularExpression m_keywords;
    QRegularExpression m_numbers;
};

} // namespace vantix
