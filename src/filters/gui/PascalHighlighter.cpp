// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/gui/PascalHighlighter.h"

namespace vantix {

namespace {
// Block states: which multi-line comment is open at the end of a line.
constexpr int kInBrace = 1;
constexpr int kInParenStar = 2;
} // namespace

// Keywords match whole words in any letter case; numbers are a $ followed by hex digits, a #
// followed by digits, or a decimal with an optional fraction.
PascalHighlighter::PascalHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document),
      m_keywords(QStringLiteral(
                     "\\b(and|array|begin|case|const|div|do|downto|else|end|exit|for|function|if|in|mod|not|"
                     "of|or|procedure|repeat|result|shl|shr|then|to|unit|until|var|while|xor|true|false|"
                     "boolean|integer|string|char|real|break|continue)\\b"),
                 QRegularExpression::CaseInsensitiveOption),
      m_numbers(QStringLiteral("(\\$[0-9A-Fa-f]+|#\\d+|\\b\\d+(\\.\\d+)?\\b)"))
{
    m_keyword.setForeground(QColor(0, 0, 160));
    m_keyword.setFontWeight(QFont::Bold);
    m_number.setForeground(QColor(160, 0, 160));
    m_string.setForeground(QColor(0, 128, 0));
    m_comment.setForeground(QColor(128, 128, 128));
    m_comment.setFontItalic(true);
}

void PascalHighlighter::highlightBlock(const QString &text)
{
    // Keywords and numbers are painted first, so the string and comment walk below paints over
    // them: a keyword inside a comment or quote ends up in that format.
    for (auto it = m_keywords.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart()), int(m.capturedLength()), m_keyword);
    }
    for (auto it = m_numbers.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart()), int(m.capturedLength()), m_number);
    }
    // Strings and comments in one left-to-right walk: a quote inside a
    // comment is no string, and a brace inside a string no comment.
    const int n = int(text.size());
    int i = 0;
    // The first block reports -1, so only states above zero mean a comment is still open; the loop
    // also runs once on an empty line inside a comment, which keeps the state for the next line.
    int state = previousBlockState();
    while (i < n || state > 0) {
        if (state == kInBrace || state == kInParenStar) {
            const QString close = state == kInBrace ? QStringLiteral("}") : QStringLiteral("*)");
            // Example: in state kInBrace with the line "ab} x", end is 2, the first three
            // characters turn grey and the walk resumes at 3 outside the comment.
            const int end = int(text.indexOf(close, i));
            if (end < 0) {
                setFormat(i, n - i, m_comment);
                setCurrentBlockState(state);
                return;
            }
            setFormat(i, end + int(close.size()) - i, m_comment);
            i = end + int(close.size());
            state = 0;
            continue;
        }
        if (i >= n)
            break;
        const QChar c = text.at(i);
        // A doubled quote is a quote inside the text: in 'it''s' the scan skips the pair at 3 and
        // 4 and stops at 6, so all seven characters are a string. An unclosed quote colours up to
        // the line's end.
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n) {
                if (text.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            setFormat(i, qMin(n, j + 1) - i, m_string);
            i = j + 1;
        } else if (c == QLatin1Char('{')) {
            state = kInBrace;
            ++i;
            setFormat(i - 1, 1, m_comment);
        } else if (c == QLatin1Char('(') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            state = kInParenStar;
            setFormat(i, 2, m_comment);
            i += 2;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('/')) {
            setFormat(i, n - i, m_comment);
            break;
        } else {
            ++i;
        }
    }
    // Reached only when the line ends outside a multi-line comment; the open-comment case returns
    // earlier with its own state.
    setCurrentBlockState(0);
}

} // namespace vantix
