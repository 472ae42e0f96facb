// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterLexer.h"

#include <array>
#include <string_view>

namespace vantix {

namespace {

// All entries are lower case because they are matched against a token's lower text; a match only
// sets the keyword flag and the kind stays Identifier.
constexpr std::array kKeywords = {
    "and",      "array", "begin",          "break",  "case",      "const", "continue",
    "div",      "do",    "downto",         "else",   "end",       "exit",  "for",
    "function", "if",    "implementation", "in",     "interface", "mod",   "not",
    "of",       "or",    "procedure",      "repeat", "shl",       "shr",   "then",
    "to",       "unit",  "until",          "uses",   "var",       "while", "xor",
};

bool isIdentStart(QChar c)
{
    // Only ASCII letters and underscore start a name; a non-ASCII letter is reported as an illegal
    // character.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isIdentChar(QChar c)
{
    return isIdentStart(c) || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    // The -1 for a non-hex character is what every hex loop uses as its stop test.
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Literals larger than an unsigned 32-bit value cannot be held by any type
// the scripts know.
constexpr qint64 kLiteralMax = 0xFFFFFFFFLL;

// Walks the source once, tracking position, the current line and where that line starts; each
// token records the line and column of its first character. It holds a reference to the source,
// which must outlive it.
class Scanner
{
public:
    Scanner(const QString &source, std::vector<FilterToken> *tokens, FilterDiagnostic *error)
        : m_src(source), m_tokens(tokens), m_error(error)
    {
    }

    bool run()
    {
        while (true) {
            if (!skipBlanks())
                return false;
            if (atEnd()) {
                FilterToken end;
                end.line = m_line;
                end.column = column();
                m_tokens->push_back(end);
                return true;
            }
            if (!scanToken())
                return false;
        }
    }

private:
    bool atEnd() const { return m_pos >= m_src.size(); }
    QChar peek(int ahead = 0) const
    {
        const qsizetype at = m_pos + ahead;
        // Looking past the end gives a null QChar, which no character test matches, so lookahead
        // needs no bounds check.
        return at < m_src.size() ? m_src.at(at) : QChar();
    }
    // Columns are 1-based and count UTF-16 code units since the line start.
    int column() const { return int(m_pos - m_lineStart) + 1; }

    void advance()
    {
        // Stepping over a newline starts the next line, so the following character is in column 1.
        if (m_src.at(m_pos) == u'\n') {
            ++m_line;
            m_lineStart = m_pos + 1;
        }
        ++m_pos;
    }

    bool fail(const QString &message, int line, int col)
    {
        // The error pointer may be null. The method always returns false so callers can write
        // return fail(...).
        if (m_error)
            *m_error = {message, line, col};
        return false;
    }

    bool skipBlanks()
    {
        while (!atEnd()) {
            const QChar c = peek();
            // NUL characters count as blanks.
            if (c.isSpace() || c == QChar(0)) {
                advance();
            } else if (c == u'/' && peek(1) == u'/') {
                // The newline is left in place and is consumed on the next pass as a blank.
                while (!atEnd() && peek() != u'\n')
                    advance();
            } else if (c == u'{') {
                const int line = m_line, col = column();
                // Brace comments do not nest: the first } ends one. An unterminated comment is
                // reported at its opening position.
                while (!atEnd() && peek() != u'}')
                    advance();
                if (atEnd())
                    return fail(QStringLiteral("Unterminated comment"), line, col);
                advance();
            } else if (c == u'(' && peek(1) == u'*') {
                const int line = m_line, col = column();
                advance();
                advance();
                while (!atEnd() && !(peek() == u'*' && peek(1) == u')'))
                    advance();
                if (atEnd())
                    return fail(QStringLiteral("Unterminated comment"), line, col);
                advance();
                advance();
            } else {
                break;
            }
        }
        return true;
    }

    bool scanToken()
    {
        FilterToken t;
        t.line = m_line;
        t.column = column();
        const qsizetype start = m_pos;
        const QChar c = peek();

        // Dispatch goes on the first character. A $ starts a number only when a hex digit follows;
        // otherwise it falls through and is rejected as an illegal character.
        if (isIdentStart(c)) {
            while (!atEnd() && isIdentChar(peek()))
                advance();
            t.kind = FilterTokenKind::Identifier;
            t.text = m_src.mid(start, m_pos - start);
            t.lower = t.text.toLower();
            // This is a linear scan over the 35 reserved words.
            for (const char *k : kKeywords) {
                if (t.is(k)) {
                    t.keyword = true;
                    break;
                }
            }
        } else if (isDigit(c) || (c == u'$' && hexValue(peek(1)) >= 0)) {
            if (!scanNumber(&t))
                return false;
        } else if (c == u'\'' || c == u'#') {
            if (!scanText(&t))
                return false;
        } else {
            // Two-character symbols are tried first, so := is not split into : and =, and .. is
            // not split into two dots.
            static constexpr std::array twoChar = {":=", "<>", "<=", ">=", ".."};
            const QChar c2 = peek(1);
            bool matched = false;
            for (const char *sym : twoChar) {
                if (c == QLatin1Char(sym[0]) && c2 == QLatin1Char(sym[1])) {
                    advance();
                    advance();
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                static constexpr std::string_view singles = "+-*/=<>()[],;:.";
                // Anything outside ASCII or the list is illegal. It is shown as itself if
                // printable, else as its code, e.g. '@' or '#7'.
                if (c.unicode() > 127 || singles.find(char(c.unicode())) == std::string_view::npos) {
                    const QString shown = c.isPrint() ? QString(c) : QStringLiteral("#%1").arg(c.unicode());
                    return fail(QStringLiteral("Illegal character '%1'").arg(shown), t.line, t.column);
                }
                advance();
            }
            t.kind = FilterTokenKind::Symbol;
            t.text = m_src.mid(start, m_pos - start);
            // Symbols have no case, so the lower text equals the written text.
            t.lower = t.text;
        }
        m_tokens->push_back(std::move(t));
        return true;
    }

    bool scanNumber(FilterToken *t)
    {
        const qsizetype start = m_pos;
        t->kind = FilterTokenKind::Integer;
        qint64 value = 0;
        bool tooLarge = false;
        // Hex literals have no fraction or exponent. For example $FFFFFFFF = 4294967295 equals
        // kLiteralMax and is accepted, while $100000000 is rejected.
        if (peek() == u'$') {
            advance();
            while (!atEnd() && hexValue(peek()) >= 0) {
                // Once too large, accumulation stops but digits are still consumed, so the error
                // shows the whole literal.
                if (!tooLarge) {
                    value = value * 16 + hexValue(peek());
                    tooLarge = value > kLiteralMax;
                }
                advance();
            }
        } else {
            while (!atEnd() && isDigit(peek())) {
                if (!tooLarge) {
                    value = value * 10 + (peek().unicode() - u'0');
                    tooLarge = value > kLiteralMax;
                }
                advance();
            }
            // "1..5" is a range, not a real number.
            const bool fraction = peek() == u'.' && isDigit(peek(1));
            // An e counts as an exponent only before a digit or a signed digit. A bare 2ex
            // therefore falls to the identifier check below and fails.
            const bool exponent =
                (peek() == u'e' || peek() == u'E') &&
                (isDigit(peek(1)) || ((peek(1) == u'+' || peek(1) == u'-') && isDigit(peek(2))));
            if (fraction || exponent) {
                if (fraction) {
                    advance();
                    while (!atEnd() && isDigit(peek()))
                        advance();
                }
                // After a fraction an e is always taken, so 1.5e with no digits fails here as
                // malformed.
                if (peek() == u'e' || peek() == u'E') {
                    advance();
                    if (peek() == u'+' || peek() == u'-')
                        advance();
                    if (!isDigit(peek()))
                        return fail(QStringLiteral("Malformed number"), t->line, t->column);
                    while (!atEnd() && isDigit(peek()))
                        advance();
                }
                // A real never reaches the too-large check, so 99999999999.5 is accepted even
                // though its integer part exceeds kLiteralMax.
                t->kind = FilterTokenKind::Real;
                t->text = m_src.mid(start, m_pos - start);
                bool ok = false;
                t->real = t->text.toDouble(&ok);
                if (!ok)
                    return fail(QStringLiteral("Malformed number '%1'").arg(t->text), t->line, t->column);
                return true;
            }
        }
        // Digits directly followed by a letter or underscore, such as 12abc, fail instead of
        // splitting into a number and a name.
        if (!atEnd() && isIdentChar(peek()))
            return fail(QStringLiteral("Malformed number"), t->line, t->column);
        t->text = m_src.mid(start, m_pos - start);
        if (tooLarge)
            return fail(QStringLiteral("Integer constant too large: %1").arg(t->text), t->line, t->column);
        t->integer = value;
        return true;
    }

    // 'it''s' and #13#10 pieces written next to each other form one literal.
    bool scanText(FilterToken *t)
    {
        // Loops over adjoining quoted and # pieces with nothing between them. For example
        // 'it''s'#13#10 yields the bytes it's, CR, LF. A quoted piece cannot cross a newline, and
        // characters above 255 become '?'.
        const qsizetype start = m_pos;
        t->kind = FilterTokenKind::String;
        while (!atEnd()) {
            if (peek() == u'\'') {
                const int line = m_line, col = column();
                advance();
                while (true) {
                    if (atEnd() || peek() == u'\n')
                        return fail(QStringLiteral("Unterminated string"), line, col);
                    if (peek() == u'\'') {
                        if (peek(1) == u'\'') {
                            t->bytes.append('\'');
                            advance();
                            advance();
                            continue;
                        }
                        advance();
                        break;
                    }
                    const char16_t u = peek().unicode();
                    t->bytes.append(u < 256 ? char(u) : '?');
                    advance();
                }
            } else if (peek() == u'#') {
                const int line = m_line, col = column();
                advance();
                qint64 code = 0;
                int digits = 0;
                if (peek() == u'$') {
                    advance();
                    // The bound only stops the value growing. Any code over 255 then fails below,
                    // e.g. #256, while #$FF = 255 is accepted.
                    while (!atEnd() && hexValue(peek()) >= 0 && code < 0x10000) {
                        code = code * 16 + hexValue(peek());
                        advance();
                        ++digits;
                    }
                } else {
                    while (!atEnd() && isDigit(peek()) && code < 0x10000) {
                        code = code * 10 + (peek().unicode() - u'0');
                        advance();
                        ++digits;
                    }
                }
                if (digits == 0)
                    return fail(QStringLiteral("Character code expected after '#'"), line, col);
                if (code > 255)
                    return fail(QStringLiteral("Character code %1 is out of range 0..255").arg(code), line,
                                col);
                t->bytes.append(char(code));
            } else {
                break;
            }
        }
        // The text keeps the literal as written, quotes included, and bytes holds its value.
        t->text = m_src.mid(start, m_pos - start);
        return true;
    }

    const QString &m_src;
    std::vector<FilterToken> *m_tokens;
    FilterDiagnostic *m_error;
    // Index into the UTF-16 source; m_lineStart is the index of the current line's first
    // character.
    qsizetype m_pos = 0;
    qsizetype m_lineStart = 0;
    int m_line = 1;
};

} // namespace

QString FilterToken::describe() const
{
    switch (kind) {
    case FilterTokenKind::End:
        return QStringLiteral("end of text");
    case FilterTokenKind::String:
        // Anything longer than 40 characters is cut to 37 plus "...", so a description shows at
        // most 40. Text literals already carry their own quotes, so only the other kinds get them
        // added.
        return text.size() > 40 ? text.left(37) + QStringLiteral("...") : text;
    default:
        return QStringLiteral("'%1'").arg(text.size() > 40 ? text.left(37) + QStringLiteral("...") : text);
    }
}

bool FilterLexer::tokenize(const QString &source, std::vector<FilterToken> *tokens, FilterDiagnostic *error)
{
    // The vector is cleared first, so earlier contents are lost even when scanning fails.
    tokens->clear();
    Scanner scanner(source, tokens, error);
    return scanner.run();
}

} // namespace vantix
