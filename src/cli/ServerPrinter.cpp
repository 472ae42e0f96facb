// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ServerPrinter.h"

#include "cli/JsonRecordWriter.h"
#include "parsing/ReplyText.h"
#include "serverlist/ColourMarkup.h"

#include <QStringDecoder>
#include <array>
#include <charconv>
#include <string>

namespace vantix {

namespace {

// "^1Red^7Name" with ANSI colours; other "^" sequences stay as they are.
QString ansiColoured(const QString &name)
{
    static const char *const kColours[10] = {"30", "31", "32", "33", "34", "36", "35", "37", "37", "37"};
    QString out;
    bool coloured = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == QLatin1Char('^') && i + 1 < name.size() && name[i + 1].isDigit() &&
            name[i + 1].unicode() <= '9') {
            out += QStringLiteral("\x1b[%1m").arg(QLatin1String(kColours[name[i + 1].unicode() - '0']));
            coloured = true;
            ++i;
            continue;
        }
        // Control characters would move the cursor or ring the bell.
        out += c.unicode() < 0x20 ? QChar(u' ') : c;
    }
    if (coloured)
        out += QStringLiteral("\x1b[0m");
    return out;
}

QString plain(const QString &name)
{
    QString out = stripQuakeColourCodes(name);
    for (QChar &c : out)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return out;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (quint8(c) >= 0x80)
            return false;
    return true;
}

// stripQuakeColourCodes on bytes: the same removals, in the same order.
QByteArray strippedAscii(QByteArrayView bytes)
{
    QByteArray s = bytes.toByteArray();
    if (!s.contains('^'))
        return s;
    for (char d = '0'; d <= '9'; ++d) {
        const char code[2] = {'^', d};
        for (qsizetype at = s.indexOf(QByteArrayView(code, 2)); at >= 0;
             at = s.indexOf(QByteArrayView(code, 2)))
            s.remove(at, 2);
    }
    return s;
}

QString csvField(const QString &value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A CSV field of record text: decoded as text() does (colour codes and
// control characters gone from names, as plain() does), quoted when needed.
// Plain ASCII, nearly every name, is handled as bytes; QuakeWorld's own
// character set turns even low bytes into letters, so it is always decoded.
void appendCsvText(QByteArray &row, QByteArrayView bytes, bool name, QByteArrayView gametype = {})
{
    if (!isAscii(bytes) || ReplyText::encodingFor(gametype) == ReplyText::Encoding::QuakeCharset) {
        const QString decoded = ServerPrinter::text(bytes.toByteArray(), gametype);
        row += csvField(name ? plain(decoded) : decoded).toUtf8();
        return;
    }
    QByteArray value = name ? strippedAscii(bytes) : bytes.toByteArray();
    if (name)
        for (char &c : value)
            if (quint8(c) < 0x20)
                c = ' ';
    if (!value.contains(',') && !value.contains('"') && !value.contains('\n') && !value.contains('\r')) {
        row += value;
        return;
    }
    row += '"';
    row += value.replace("\"", "\"\"");
    row += '"';
}

// What a byte asks of the field it is in; a field without any of the bytes
// its use cares about is written as it is, with no decoding at all.
enum ByteNeeds : quint8 {
    kCsvCare = 1,   // not plain ASCII, or quoted in CSV
    kNameCare = 2,  // the same for a name, whose colour codes go
    kTableCare = 4, // not plain ASCII, or a colour code a table drops
};

constexpr std::array<quint8, 256> kByteNeeds = [] {
    std::array<quint8, 256> needs{};
    for (int c = 0; c < 256; ++c) {
        if (c < 0x20 || c >= 0x80)
            needs[size_t(c)] = kCsvCare | kNameCare | kTableCare;
        else if (c == ',' || c == '"')
            needs[size_t(c)] = kCsvCare | kNameCare;
        else if (c == '^')
            needs[size_t(c)] = kNameCare | kTableCare;
    }
    return needs;
}();

bool needsCare(QByteArrayView bytes, quint8 care)
{
    quint8 any = 0;
    for (const char c : bytes)
        any |= kByteNeeds[quint8(c)];
    return (any & care) != 0;
}

bool quakeCharset(QByteArrayView gametype)
{
    return ReplyText::encodingFor(gametype) == ReplyText::Encoding::QuakeCharset;
}

// quakeCharset() of the game of the last row: nearly every row has the same.
class CharsetOfGame
{
public:
    bool quake(QByteArrayView gametype)
    {
        if (!m_known || gametype != QByteArrayView(m_game.data(), qsizetype(m_game.size()))) {
            m_game.assign(gametype.data(), size_t(gametype.size()));
            m_quake = quakeCharset(gametype);
            m_known = true;
        }
        return m_quake;
    }

private:
    std::string m_game;
    bool m_quake = false;
    bool m_known = false;
};

void appendView(std::string &out, QByteArrayView bytes)
{
    out.append(bytes.data(), size_t(bytes.size()));
}

// Decimal as QByteArray::number and QString::number write it.
QByteArrayView decimal(char (&buffer)[12], int value)
{
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QByteArrayView(buffer, end - buffer);
}

void appendNumber(std::string &out, int value)
{
    char buffer[12];
    appendView(out, decimal(buffer, value));
}

void appendCsvField(std::string &out, QByteArrayView bytes, bool name, QByteArrayView gametype = {},
                    bool quakeGame = false)
{
    if (!needsCare(bytes, name ? kNameCare : kCsvCare) && !quakeGame) {
        appendView(out, bytes);
        return;
    }
    QByteArray field;
    appendCsvText(field, bytes, name, gametype);
    appendView(out, field);
}

void appendCsvRow(std::string &out, const ServerRow &s, CharsetOfGame &charset)
{
    if (isAscii(s.ip))
        appendView(out, s.ip);
    else
        appendView(out, QString::fromLatin1(s.ip).toUtf8());
    out += ':';
    appendNumber(out, s.port);
    out += ',';
    appendNumber(out, s.answered ? s.ping : -1);
    out += ',';
    appendNumber(out, s.actplayers);
    out += ',';
    appendNumber(out, s.maxplayers);
    out += ',';
    appendCsvField(out, s.map, false);
    out += ',';
    appendCsvField(out, s.gametype, false);
    out += ',';
    appendCsvField(out, s.hostname, true, s.gametype, charset.quake(s.gametype));
    out += s.answered ? ",1\r\n" : ",0\r\n";
}

// Rows go out in pieces of about this size.
constexpr size_t kPieceBytes = 16 * 1024;

// A table cell: its UTF-8 bytes and its width as the table measures it (in
// UTF-16 units, as the QString it stands for).
struct Cell
{
    QByteArrayView bytes;
    qsizetype width = 0;
    QByteArray owned;

    void set(QByteArrayView plainAscii)
    {
        bytes = plainAscii;
        width = plainAscii.size();
    }
    void set(const QString &text)
    {
        owned = text.toUtf8();
        bytes = owned;
        width = text.size();
    }
};

struct TableRow
{
    Cell address, ping, players, map, name;
    char digits[64]; // address (of at most 15 bytes), ping and players, back to back
};

void appendPadding(std::string &out, qsizetype count)
{
    if (count > 0)
        out.append(size_t(count), ' ');
}

} // namespace

QString ServerPrinter::text(const QByteArray &bytes, QByteArrayView gametype)
{
    if (ReplyText::encodingFor(gametype) == ReplyText::Encoding::QuakeCharset)
        return ReplyText::display(bytes, gametype);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = decoder.decode(bytes);
    if (!decoder.hasError())
        return s;
    return QString::fromLatin1(bytes);
}

// Quake-family status lines quote player names and the record keeps the
// quotes; they delimit the name on the wire and are not shown. Steam-era
// names never come quoted, so a quote there is the player's own.
QByteArrayView ServerPrinter::playerNameBytes(QByteArrayView bytes, QByteArrayView gametype)
{
    const bool quoted = ReplyText::encodingFor(gametype) != ReplyText::Encoding::Utf8 && bytes.size() >= 2 &&
                        bytes.startsWith('"') && bytes.endsWith('"');
    return quoted ? bytes.sliced(1, bytes.size() - 2) : bytes;
}

QString ServerPrinter::playerName(const QByteArray &bytes, QByteArrayView gametype)
{
    return text(playerNameBytes(bytes, gametype).toByteArray(), gametype);
}

QByteArray ServerPrinter::format(const std::vector<const Tserverdata *> &servers) const
{
    QByteArray all;
    write(
        [&servers](const std::function<void(const Tserverdata &)> &visit) {
            for (const Tserverdata *s : servers)
                visit(*s);
        },
        [&all](QByteArrayView piece) { all.append(piece); });
    return all;
}

void ServerPrinter::write(const Walk &walk, const Output &out) const
{
    if (m_style == OutputStyle::Json) {
        json(walk, out);
        return;
    }
    writeRows(
        [&walk](const std::function<void(const ServerRow &)> &visit) {
            walk([&visit](const Tserverdata &s) { visit(ServerRow::of(s)); });
        },
        out);
}

void ServerPrinter::writeRows(const RowWalk &walk, const Output &out) const
{
    switch (m_style) {
    case OutputStyle::Csv:
        csv(walk, out);
        return;
    case OutputStyle::Table:
        table(walk, out);
        return;
    case OutputStyle::Json:
        break;
    }
    Q_ASSERT_X(false, "ServerPrinter::writeRows", "JSON is written from whole records");
}

void ServerPrinter::json(const Walk &walk, const Output &out)
{
    // One indented JSON array, written object by object.
    bool first = true;
    std::string piece = "[\n";
    piece.reserve(kPieceBytes + 16 * 1024);
    walk([&](const Tserverdata &s) {
        if (!first)
            piece += ",\n";
        first = false;
        JsonRecordWriter::append(piece, s);
        if (piece.size() >= kPieceBytes) {
            out(QByteArrayView(piece.data(), qsizetype(piece.size())));
            piece.clear();
        }
    });
    piece += first ? "]\n" : "\n]\n";
    out(QByteArrayView(piece.data(), qsizetype(piece.size())));
}

void ServerPrinter::csv(const RowWalk &walk, const Output &out)
{
    out("address,ping,players,maxplayers,map,gametype,hostname,answered\r\n");
    std::string piece;
    piece.reserve(kPieceBytes + 1024);
    CharsetOfGame charset;
    walk([&](const ServerRow &s) {
        appendCsvRow(piece, s, charset);
        if (piece.size() >= kPieceBytes) {
            out(QByteArrayView(piece.data(), qsizetype(piece.size())));
            piece.clear();
        }
    });
    if (!piece.empty())
        out(QByteArrayView(piece.data(), qsizetype(piece.size())));
}

void ServerPrinter::table(const RowWalk &walk, const Output &out) const
{
    // Plain printable ASCII is shown as it is; anything else goes through
    // the decoding, colour and control-character handling of text().
    CharsetOfGame charset;
    const auto fill = [this, &charset](TableRow &r, const ServerRow &s) {
        char *at = r.digits;
        const auto take = [&at](QByteArrayView part) {
            std::copy(part.begin(), part.end(), at);
            const QByteArrayView kept(at, part.size());
            at += part.size();
            return kept;
        };
        char number[12];
        if (isAscii(s.ip) && s.ip.size() <= 15) {
            const char *start = at;
            take(s.ip);
            take(":");
            take(decimal(number, s.port));
            r.address.set(QByteArrayView(start, at - start));
        } else {
            r.address.set(QString::fromLatin1(s.ip) + QLatin1Char(':') + QString::number(s.port));
        }
        r.ping.set(s.answered ? take(decimal(number, s.ping)) : QByteArrayView("-"));
        if (!s.answered) {
            r.players.set(QByteArrayView("-"));
        } else {
            const char *start = at;
            take(s.actplayers < 0 ? QByteArrayView("?") : decimal(number, s.actplayers));
            take("/");
            take(s.maxplayers < 0 ? QByteArrayView("?") : decimal(number, s.maxplayers));
            r.players.set(QByteArrayView(start, at - start));
        }
        if (!needsCare(s.map, kTableCare))
            r.map.set(s.map);
        else
            r.map.set(plain(text(s.map.toByteArray())));
        if (!s.answered) {
            r.name.set(QByteArrayView("(no reply)"));
        } else if (!needsCare(s.hostname, kTableCare) && !charset.quake(s.gametype)) {
            r.name.set(s.hostname);
        } else {
            const QString name = text(s.hostname.toByteArray(), s.gametype);
            r.name.set(m_ansi ? ansiColoured(name) : plain(name));
        }
    };
    TableRow heading;
    heading.address.set(QByteArrayView("ADDRESS"));
    heading.ping.set(QByteArrayView("PING"));
    heading.players.set(QByteArrayView("PLAYERS"));
    heading.map.set(QByteArrayView("MAP"));
    heading.name.set(QByteArrayView("NAME"));
    qsizetype wa = 0, wp = 0, wl = 0, wm = 0;
    const auto measure = [&](const TableRow &r) {
        wa = qMax(wa, r.address.width);
        wp = qMax(wp, r.ping.width);
        wl = qMax(wl, r.players.width);
        wm = qMax(wm, r.map.width);
    };
    // The widths first, from rows made and let go, so the rows are never all held.
    measure(heading);
    walk([&](const ServerRow &s) {
        TableRow r;
        fill(r, s);
        measure(r);
    });
    std::string piece;
    piece.reserve(kPieceBytes + 1024);
    const auto line = [&](const TableRow &r) {
        appendView(piece, r.address.bytes);
        appendPadding(piece, wa - r.address.width);
        piece += "  ";
        appendPadding(piece, wp - r.ping.width);
        appendView(piece, r.ping.bytes);
        piece += "  ";
        appendPadding(piece, wl - r.players.width);
        appendView(piece, r.players.bytes);
        piece += "  ";
        appendView(piece, r.map.bytes);
        appendPadding(piece, wm - r.map.width);
        piece += "  ";
        appendView(piece, r.name.bytes);
        piece += '\n';
        if (piece.size() >= kPieceBytes) {
            out(QByteArrayView(piece.data(), qsizetype(piece.size())));
            piece.clear();
        }
    };
    line(heading);
    walk([&](const ServerRow &s) {
        TableRow r;
        fill(r, s);
        line(r);
    });
    if (!piece.empty())
        out(QByteArrayView(piece.data(), qsizetype(piece.size())));
}

} // namespace vantix
