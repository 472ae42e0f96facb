// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/ComponentStream.h"

#include <QStringList>
#include <cctype>

namespace vantix {

namespace {

// Menus nest four or five levels; a downloaded file nesting deeper than this
// is refused rather than allowed to exhaust the stack.
constexpr int kMaxDepth = 64;

// The UTF-8 byte-order mark. readRoot skips it, but the root's raw header starts at offset 0, so
// the mark is written back.
const QByteArray kBom("\xEF\xBB\xBF");

bool isSpace(char c)
{
    // Only spaces and tabs count; line breaks are handled separately so that the line structure is
    // kept.
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool isNameChar(char c)
{
    // Includes '.' so that dotted names such as Font.Name read as a single name.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

struct ReadError
{
    // A byte offset into the text; read turns it into a line number for the message.
    qsizetype at;
    QString what;
};

} // namespace

// Recursive-descent reader over the borrowed text m_t, which must outlive the reader. Every
// position is a byte offset into that text.
class ComponentStreamReader
{
public:
    explicit ComponentStreamReader(const QByteArray &text) : m_t(text) {}

    std::unique_ptr<ComponentObject> readRoot()
    {
        qsizetype start = 0;
        // The raw start stays 0 even when the mark is skipped, so the mark becomes part of the
        // root's raw header.
        if (m_t.startsWith(kBom))
            m_pos = kBom.size();
        auto root = readObject(start, 0);
        return root;
    }
    qsizetype pos() const { return m_pos; }
    // One plus the number of line feeds before the offset.
    int lineAt(qsizetype at) const { return int(m_t.left(at).count('\n')) + 1; }

private:
    bool atEnd() const { return m_pos >= m_t.size(); }
    // Returns '\0' past the end, so look-ahead checks need no separate bounds test.
    char peek(qsizetype ahead = 0) const { return m_pos + ahead < m_t.size() ? m_t[m_pos + ahead] : '\0'; }
    void skipSpaces()
    {
        while (!atEnd() && isSpace(peek()))
            ++m_pos;
    }
    // Past the current line's break (\r\n, \n or \r).
    void skipLineBreak()
    {
        // Handles \r\n, a lone \n and a lone \r; at the end of the text it moves nowhere.
        if (peek() == '\r')
            ++m_pos;
        if (peek() == '\n')
            ++m_pos;
    }
    void skipBlankLines()
    {
        // Each pass consumes one line holding only spaces or tabs. On a line with content it
        // returns with m_pos still at that line's start, so its leading spaces stay in the raw
        // text.
        for (;;) {
            qsizetype p = m_pos;
            while (p < m_t.size() && isSpace(m_t[p]))
                ++p;
            if (p < m_t.size() && !isLineBreak(m_t[p]))
                return;
            // Blank text at the very end is consumed, so atEnd holds afterwards.
            if (p >= m_t.size()) {
                m_pos = p;
                return;
            }
            m_pos = p;
            skipLineBreak();
        }
    }
    qsizetype lineEnd(qsizetype from) const
    {
        qsizetype p = from;
        while (p < m_t.size() && !isLineBreak(m_t[p]))
            ++p;
        return p;
    }
    // The rest of the line must be blank; moves past its line break.
    void endLine(const char *after)
    {
        skipSpaces();
        // For example, 'abc' followed by " x" on the same line is refused here.
        if (!atEnd() && !isLineBreak(peek()))
            throw ReadError{m_pos, QStringLiteral("unexpected text after %1").arg(QLatin1String(after))};
        skipLineBreak();
    }

    static bool startsWithKeyword(QByteArrayView line)
    {
        // A keyword counts only when a space or tab follows it, so "objectA" or a bare "object" is
        // not a header.
        for (const char *keyword : {"object", "inherited", "inline"}) {
            const QByteArrayView k(keyword);
            if (line.startsWith(k) && line.size() > k.size() && isSpace(line[k.size()]))
                return true;
        }
        return false;
    }

    std::unique_ptr<ComponentObject> readObject(qsizetype rawStart, int depth)
    {
        // The root is depth 0, so at most 65 levels of objects are accepted.
        if (depth > kMaxDepth)
            throw ReadError{m_pos, QStringLiteral("objects nested more than %1 deep").arg(kMaxDepth)};
        skipBlankLines();
        skipSpaces();
        const qsizetype headerAt = m_pos;
        const QByteArray line = m_t.mid(m_pos, lineEnd(m_pos) - m_pos).trimmed();
        if (!startsWithKeyword(line))
            throw ReadError{m_pos, QStringLiteral("expected \"object Name: Class\"")};
        auto object = std::make_unique<ComponentObject>();
        // "object Name: Class", "object Class" (unnamed) and an optional " [index]".
        QByteArray rest = line.mid(line.indexOf(' ') + 1).trimmed();
        // "object Item: TItem [2]" gives the name Item and the class TItem. The index is dropped
        // from the fields but stays in the raw header.
        if (const qsizetype bracket = rest.indexOf('['); bracket >= 0)
            rest = rest.left(bracket).trimmed();
        if (const qsizetype colon = rest.indexOf(':'); colon >= 0) {
            object->m_name = rest.left(colon).trimmed();
            object->m_className = rest.mid(colon + 1).trimmed();
        } else {
            // Without a colon the object is unnamed and the whole rest is its class, as in "object
            // TPanel".
            object->m_className = rest;
        }
        if (object->m_className.isEmpty())
            throw ReadError{headerAt, QStringLiteral("object without a class name")};
        // The raw header runs from rawStart, blank lines before the header included, through the
        // header line's break.
        m_pos = lineEnd(m_pos);
        skipLineBreak();
        object->m_rawHeader = m_t.mid(rawStart, m_pos - rawStart);

        for (;;) {
            // itemStart is taken before blank lines are skipped, so those lines belong to the next
            // item's raw text or to m_rawEnd.
            const qsizetype itemStart = m_pos;
            skipBlankLines();
            if (atEnd())
                throw ReadError{
                    headerAt,
                    QStringLiteral("object %1 has no \"end\"").arg(QString::fromLatin1(object->m_name))};
            skipSpaces();
            const qsizetype end = lineEnd(m_pos);
            const QByteArray itemLine = m_t.mid(m_pos, end - m_pos).trimmed();
            // "end" must stand alone on its line apart from spaces. "end;" goes on to readProperty
            // and fails there, because ';' is not '='.
            if (itemLine == "end") {
                m_pos = end;
                skipLineBreak();
                object->m_rawEnd = m_t.mid(itemStart, m_pos - itemStart);
                return object;
            }
            if (startsWithKeyword(itemLine)) {
                // Rewinding lets the child skip the same blank lines again and keep them in its
                // own raw header.
                m_pos = itemStart;
                object->m_children.push_back(readObject(itemStart, depth + 1));
                continue;
            }
            // Properties come before the child blocks, as the toolbar pack
            // writes them; a property after them could not be written back
            // in its place.
            if (!object->m_children.empty())
                throw ReadError{m_pos, QStringLiteral("property after the child objects of %1")
                                           .arg(QString::fromLatin1(object->m_name))};
            object->m_properties.append(readProperty(itemStart));
        }
    }

    ComponentProperty readProperty(qsizetype rawStart)
    {
        ComponentProperty p;
        // The name starts at the first non-blank character, because readObject skipped the spaces;
        // the raw text still starts at rawStart.
        const qsizetype nameStart = m_pos;
        while (!atEnd() && isNameChar(peek()))
            ++m_pos;
        p.name = m_t.mid(nameStart, m_pos - nameStart);
        skipSpaces();
        if (p.name.isEmpty() || peek() != '=')
            throw ReadError{nameStart, QStringLiteral("expected \"Name = value\"")};
        ++m_pos;
        skipSpaces();
        // When nothing follows '=' on the line, the value starts at the next non-blank character,
        // which may be several lines further on.
        if (atEnd() || isLineBreak(peek())) {
            // A long string starts on the next line.
            while (!atEnd() && (isSpace(peek()) || isLineBreak(peek())))
                ++m_pos;
            if (atEnd())
                throw ReadError{nameStart,
                                QStringLiteral("property %1 has no value").arg(QString::fromLatin1(p.name))};
        }
        const qsizetype valueStart = m_pos;
        const qsizetype valueEnd = scanValue();
        // The value may span continuation lines, so it can contain line breaks.
        p.value = m_t.mid(valueStart, valueEnd - valueStart);
        m_pos = valueEnd;
        endLine("a value");
        // The raw text ends after the line break that endLine consumed.
        p.raw = m_t.mid(rawStart, m_pos - rawStart);
        return p;
    }

    void scanQuoted()
    {
        const qsizetype start = m_pos;
        ++m_pos;
        for (;;) {
            // A quoted run cannot cross a line break; long strings are split into runs joined by
            // '+'.
            if (atEnd() || isLineBreak(peek()))
                throw ReadError{start, QStringLiteral("unterminated string")};
            if (peek() == '\'') {
                // A doubled quote is an escaped quote, so 'it''s' stays a single run.
                if (peek(1) == '\'') {
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return;
            }
            ++m_pos;
        }
    }

    void scanCode()
    {
        const qsizetype start = m_pos;
        ++m_pos;
        // Accepts both #13 and #$0D. Only the digits are checked here; decodeString checks the
        // range.
        const bool hex = peek() == '$';
        if (hex)
            ++m_pos;
        const qsizetype digits = m_pos;
        // Casting to quint8 keeps bytes above 127 from reaching isxdigit or isdigit as negative
        // values, which is undefined.
        while (!atEnd() && (hex ? std::isxdigit(quint8(peek())) : std::isdigit(quint8(peek()))))
            ++m_pos;
        if (m_pos == digits)
            throw ReadError{start, QStringLiteral("# without a character code")};
    }

    void scanGroup(char open, char close)
    {
        const qsizetype start = m_pos;
        // The first character is the opening bracket, which brings depth to 1. The loop stops when
        // the matching close brings it back to 0: "(1 (2) 3)" ends after its last ')'. Quoted runs
        // are skipped whole, so a ')' inside a string does not count. Groups may span lines.
        int depth = 0;
        do {
            if (atEnd())
                throw ReadError{start, QStringLiteral("\"%1\" is never closed").arg(QLatin1Char(open))};
            const char c = peek();
            if (c == '\'') {
                scanQuoted();
                continue;
            }
            if (c == open)
                ++depth;
            else if (c == close)
                --depth;
            ++m_pos;
        } while (depth > 0);
    }

    // Returns where the value ends; continuation lines ("+") are part of it.
    qsizetype scanValue()
    {
        // A value is a chain of elements (quoted runs, # codes and bracketed groups), placed side
        // by side or joined by '+'.
        for (;;) {
            const char c = peek();
            if (c == '\'') {
                scanQuoted();
            } else if (c == '#') {
                scanCode();
            } else if (c == '(') {
                scanGroup('(', ')');
            } else if (c == '<') {
                scanGroup('<', '>');
            } else if (c == '{') {
                scanGroup('{', '}');
            } else if (c == '[') {
                scanGroup('[', ']');
            } else {
                // A number, identifier or other single token: the rest of the line.
                qsizetype end = lineEnd(m_pos);
                while (end > m_pos && isSpace(m_t[end - 1]))
                    --end;
                return end;
            }
            const qsizetype elementEnd = m_pos;
            skipSpaces();
            // Spaces and line breaks may follow '+', but the next element must be a quoted run or
            // a # code, so a string split over two lines reads as one value.
            if (peek() == '+') {
                ++m_pos;
                while (!atEnd() && (isSpace(peek()) || isLineBreak(peek())))
                    ++m_pos;
                if (peek() != '\'' && peek() != '#')
                    throw ReadError{m_pos, QStringLiteral("\"+\" not followed by a string")};
                continue;
            }
            // Elements placed side by side without '+', as in 'ab'#13#10'cd', also continue the
            // value.
            if (peek() == '\'' || peek() == '#')
                continue;
            // Rewinding keeps the trailing spaces out of the value. endLine then refuses any other
            // text left on the line, such as a word after a group.
            m_pos = elementEnd;
            return elementEnd;
        }
    }

    const QByteArray &m_t;
    qsizetype m_pos = 0;
};

namespace {

void appendUtf8(QByteArray &out, uint code)
{
    const char32_t c = code;
    // Goes through QString, so a code point of 256 or more becomes its UTF-8 bytes: #8364 gives E2
    // 82 AC.
    out += QString::fromUcs4(&c, 1).toUtf8();
}

} // namespace

ComponentStream::ComponentStream(std::unique_ptr<ComponentObject> root) : m_root(std::move(root)) {}

std::optional<ComponentStream> ComponentStream::read(const QByteArray &text, QString *error)
{
    ComponentStreamReader reader(text);
    try {
        ComponentStream stream(reader.readRoot());
        const QByteArray rest = text.mid(reader.pos());
        // Only blank text may follow the root's "end". It is kept in m_trailing so that write
        // reproduces it.
        if (!rest.trimmed().isEmpty())
            throw ReadError{reader.pos(), QStringLiteral("text after the last \"end\"")};
        stream.m_trailing = rest;
        // The first line feed decides the line break for composed lines: "\r\n" when a '\r' comes
        // before it, else "\n". Text without a line feed leaves m_newline unchanged.
        const qsizetype lf = text.indexOf('\n');
        if (lf >= 0)
            stream.m_newline = lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
        return stream;
    } catch (const ReadError &e) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(reader.lineAt(e.at)).arg(e.what);
        return std::nullopt;
    }
}

QByteArray ComponentStream::write() const
{
    QByteArray out;
    writeObject(*m_root, 0, out);
    out += m_trailing;
    return out;
}

void ComponentStream::writeObject(const ComponentObject &object, int depth, QByteArray &out) const
{
    // Two spaces per level. Composed properties are indented one level deeper than their object's
    // header.
    const QByteArray indent(2 * depth, ' ');
    // Raw text is written as it was read, so an unchanged tree gives back its source bytes; only
    // the parts whose raw text was cleared are composed.
    if (!object.m_rawHeader.isEmpty()) {
        out += object.m_rawHeader;
    } else {
        out += indent + "object ";
        // An unnamed object writes "object Class", which the reader reads back the same way.
        out += object.m_name.isEmpty() ? object.m_className : object.m_name + ": " + object.m_className;
        out += m_newline;
    }
    for (const ComponentProperty &p : object.m_properties) {
        if (!p.raw.isEmpty())
            out += p.raw;
        else
            out += indent + "  " + p.name + " = " + p.value + m_newline;
    }
    // Children come after all properties, which matches the reader's refusal of properties after
    // children.
    for (const auto &child : object.m_children)
        writeObject(*child, depth + 1, out);
    if (!object.m_rawEnd.isEmpty())
        out += object.m_rawEnd;
    else
        out += indent + "end" + m_newline;
}

QByteArray ComponentStream::encodeString(const QByteArray &bytes)
{
    // An empty value is written as '' so that it decodes as an empty string, not as none.
    if (bytes.isEmpty())
        return "''";
    QByteArray out;
    bool quoted = false;
    for (const char c : bytes) {
        const quint8 u = quint8(c);
        // Printable ASCII goes into quoted runs with each quote doubled; every other byte becomes
        // its own code. For example, "it's\n" gives 'it''s'#10, and the UTF-8 bytes of é give
        // #195#169.
        if (u >= 32 && u < 127) {
            if (!quoted) {
                out += '\'';
                quoted = true;
            }
            out += c == '\'' ? QByteArray("''") : QByteArray(1, c);
        } else {
            if (quoted) {
                out += '\'';
                quoted = false;
            }
            // The codes are decimal and each is below 256, so decodeString maps them back to the
            // same single bytes.
            out += '#' + QByteArray::number(u);
        }
    }
    if (quoted)
        out += '\'';
    return out;
}

std::optional<QByteArray> ComponentStream::decodeString(const QByteArray &valueText)
{
    QByteArray out;
    bool any = false;
    qsizetype i = 0;
    const qsizetype n = valueText.size();
    while (i < n) {
        const char c = valueText[i];
        // Whitespace and '+' between elements are skipped, so a value spread over continuation
        // lines decodes as one string.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '+') {
            ++i;
        } else if (c == '\'') {
            ++i;
            for (;;) {
                // A run with no closing quote makes the value none.
                if (i >= n)
                    return std::nullopt;
                if (valueText[i] == '\'') {
                    if (i + 1 < n && valueText[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += valueText[i++];
            }
            any = true;
        } else if (c == '#') {
            ++i;
            const bool hex = i < n && valueText[i] == '$';
            if (hex)
                ++i;
            const qsizetype start = i;
            while (i < n && (hex ? std::isxdigit(quint8(valueText[i])) : std::isdigit(quint8(valueText[i]))))
                ++i;
            bool ok = false;
            // Empty digits, as in "#" or "#$", fail the conversion and give none, as do codes
            // above 0x10FFFF.
            const uint code = valueText.mid(start, i - start).toUInt(&ok, hex ? 16 : 10);
            if (!ok || code > 0x10FFFF)
                return std::nullopt;
            // Codes below 256 become single raw bytes, so #233 gives byte 233 and matches what
            // encodeString writes. Larger codes become UTF-8 bytes.
            if (code < 256)
                out += char(code);
            else
                appendUtf8(out, code);
            any = true;
        } else {
            // Any other character means the value is not a string, so "5" or "True" decodes to
            // none.
            return std::nullopt;
        }
    }
    // Text holding only whitespace or '+' gives none, while '' counts as a string and gives empty
    // bytes.
    if (!any)
        return std::nullopt;
    return out;
}

} // namespace vantix
