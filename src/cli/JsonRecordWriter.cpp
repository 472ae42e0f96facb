// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JsonRecordWriter.h"

#include "cli/ServerPrinter.h"
#include "parsing/ReplyText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <charconv>

namespace vantix {

namespace {

// Appends the bytes unchanged, so callers use it only after plainJson has shown that nothing needs
// escaping or decoding.
void appendView(std::string &out, QByteArrayView bytes)
{
    out.append(bytes.data(), size_t(bytes.size()));
}

// Lower-case hex digit for a value from 0 to 15; for example, 11 gives 'b'.
char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

// UTF-16 as QJsonDocument writes a string: UTF-8, with the quote, the
// backslash and control characters escaped, and a surrogate without its
// other half written as \uXXXX.
void appendEscaped(std::string &out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                out += char(u);
                continue;
            }
            out += '\\';
            switch (u) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '\b':
                out += 'b';
                break;
            case '\f':
                out += 'f';
                break;
            case '\n':
                out += 'n';
                break;
            case '\r':
                out += 'r';
                break;
            case '\t':
                out += 't';
                break;
            default:
                out += "u00";
                out += hexDigit(u >> 4);
                out += hexDigit(u & 0xF);
            }
        } else if (u < 0x800) {
            // Two-byte UTF-8 for U+0080 to U+07FF; for example, U+00E9 gives 0xC3 then 0xA9.
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A valid pair uses both code units, so ++i skips the low half; for example, U+1F600
            // gives F0 9F 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, text[++i].unicode());
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigit((u >> shift) & 0xF);
        }
    }
}

// Printable ASCII without the two characters JSON escapes: the same in
// every character set but QuakeWorld's, and written as it is.
bool plainJson(QByteArrayView bytes)
{
    // An empty view passes, so an empty field takes the raw path and writes "".
    for (const char c : bytes) {
        const auto u = quint8(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\')
            return false;
    }
    return true;
}

// Writes each field on its own line: the key at the given indent, the value, then ',' or a line
// break. The caller must pass last=true on the final field of each object, or a trailing comma is
// left. Whether the game uses the Quake character set is settled once per record.
class Writer
{
public:
    Writer(std::string &out, const Tserverdata &s)
        : m_out(out), m_game(s.gametype.view()),
          m_quakeGame(ReplyText::encodingFor(m_game) == ReplyText::Encoding::QuakeCharset)
    {
    }

    void key(int indent, const char *name)
    {
        m_out.append(size_t(indent), ' ');
        m_out += '"';
        m_out += name;
        m_out += "\": ";
    }
    void number(int indent, const char *name, int value, bool last = false)
    {
        key(indent, name);
        // Twelve bytes hold any int: "-2147483648" is eleven characters.
        char buffer[12];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        m_out.append(buffer, size_t(end - buffer));
        next(last);
    }
    // Record text, decoded as ServerPrinter::text() decodes it.
    void text(int indent, const char *name, QByteArrayView bytes, bool last = false)
    {
        key(indent, name);
        m_out += '"';
        // In a Quake-charset game, even printable ASCII goes through ServerPrinter::text(),
        // because the bytes there mean something else.
        if (!m_quakeGame && plainJson(bytes))
            appendView(m_out, bytes);
        else
            appendEscaped(m_out, ServerPrinter::text(bytes.toByteArray(), m_game));
        m_out += '"';
        next(last);
    }
    // Text the record's own JSON reads as Latin-1 (addresses, codes, times).
    void latin1(int indent, const char *name, QByteArrayView bytes, bool last = false)
    {
        key(indent, name);
        m_out += '"';
        // Bytes outside plain ASCII are widened one to one as Latin-1 and then escaped.
        if (plainJson(bytes))
            appendView(m_out, bytes);
        else
            appendEscaped(m_out, QString::fromLatin1(bytes));
        m_out += '"';
        next(last);
    }
    void playerName(int indent, QByteArrayView bytes)
    {
        key(indent, "name");
        m_out += '"';
        // Only the bytes ServerPrinter shows as the name are written, decoded like other record
        // text.
        const QByteArrayView shown = ServerPrinter::playerNameBytes(bytes, m_game);
        if (!m_quakeGame && plainJson(shown))
            appendView(m_out, shown);
        else
            appendEscaped(m_out, ServerPrinter::text(shown.toByteArray(), m_game));
        m_out += '"';
        next(false);
    }
    void replytime(int indent, double value)
    {
        key(indent, "replytime");
        // QJsonValue keeps a whole number as an integer and writes the
        // shortest form of any other: let it decide.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Slicing off the first and last byte drops the brackets, so "[12.5]" becomes 12.5.
        appendView(m_out, QByteArrayView(array).sliced(1, array.size() - 2));
        next(false);
    }
    template <typename Item, typename Each>
    void array(int indent, const char *name, const std::vector<Item> &items, Each each)
    {
        // Each item is a brace pair four spaces deeper than the key, with its fields four more; an
        // empty vector gives "[", a line break and "]" at the key's indent.
        key(indent, name);
        m_out += "[\n";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                m_out += ",\n";
            m_out.append(size_t(indent + 4), ' ');
            m_out += "{\n";
            each(items[i], indent + 8);
            m_out.append(size_t(indent + 4), ' ');
            m_out += '}';
        }
        if (!items.empty())
            m_out += '\n';
        m_out.append(size_t(indent), ' ');
        m_out += ']';
        next(false);
    }

private:
    void next(bool last) { m_out += last ? "\n" : ",\n"; }

    std::string &m_out;
    QByteArrayView m_game;
    bool m_quakeGame;
};

} // namespace

// Keys are written in sorted order so that the bytes match the sorted output of the document.
// Adding a field means placing it alphabetically and moving last=true if it becomes the final one.
void JsonRecordWriter::append(std::string &out, const Tserverdata &s)
{
    Writer w(out, s);
    constexpr int kField = 8;
    out += "    {\n";
    w.number(kField, "actplayers", s.actplayers);
    w.text(kField, "anticheat", s.anticheat.view());
    w.text(kField, "anticheatver", s.anticheatver.view());
    w.number(kField, "botplayers", s.botplayers);
    w.latin1(kField, "country", s.country.view());
    w.number(kField, "gameport", s.gameport);
    w.text(kField, "gametype", s.gametype.view());
    w.text(kField, "hostname", s.hostname.view());
    w.latin1(kField, "ip", s.ip.view());
    w.text(kField, "map", s.map.view());
    w.number(kField, "maxplayers", s.maxplayers);
    w.text(kField, "modname", s.modname.view());
    w.text(kField, "modtype", s.modtype.view());
    // The one-character field is written as a string of length one.
    w.latin1(kField, "ostype", QByteArrayView(&s.ostype, 1));
    w.number(kField, "passworded", s.passworded);
    w.number(kField, "ping", s.ping);
    w.array(kField, "players", s.players, [&w](const Tplayerdata &p, int indent) {
        w.number(indent, "buddymatch", p.buddymatch);
        w.number(indent, "id", p.id);
        w.playerName(indent, p.name.view());
        w.number(indent, "ping", p.ping);
        w.number(indent, "place", p.place);
        w.number(indent, "score", p.score);
        w.latin1(indent, "serverip", p.serverip.view());
        w.number(indent, "serverport", p.serverport);
        w.text(indent, "team", p.team.view());
        // time is the last key of a player object, so it closes without a comma.
        w.latin1(indent, "time", p.time.view(), true);
    });
    w.number(kField, "port", s.port);
    w.number(kField, "publicslots", s.publicslots);
    w.text(kField, "publicslotskey", s.publicslotskey.view());
    w.replytime(kField, s.replytime);
    w.number(kField, "resplayers", s.resplayers);
    w.array(kField, "rules", s.rules, [&w](const Truledata &r, int indent) {
        w.text(indent, "key", r.key.view());
        w.text(indent, "value", r.value.view(), true);
    });
    w.latin1(kField, "servertype", QByteArrayView(&s.servertype, 1));
    w.text(kField, "serverver", s.serverver.view(), true);
    out += "    }";
}

} // namespace vantix
