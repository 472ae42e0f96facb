// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ServerPrinter.h"

#include "files/ServerJson.h"
#include "parsing/ReplyText.h"
#include "serverlist/ColourMarkup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace vantix {

namespace {

QString addressOf(const Tserverdata &s)
{
    return s.ip.toString() + QLatin1Char(':') + QString::number(s.port);
}

QString playersOf(const Tserverdata &s)
{
    if (!s.answered())
        return QStringLiteral("-");
    const auto n = [](int v) { return v < 0 ? QStringLiteral("?") : QString::number(v); };
    return n(s.actplayers) + QLatin1Char('/') + n(s.maxplayers);
}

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

// Quake-family status lines quote player names and the record keeps the
// quotes; they delimit the name on the wire and are not shown. Steam-era
// names never come quoted, so a quote there is the player's own.
QString playerName(const QByteArray &bytes, QByteArrayView gametype)
{
    const bool quoted = ReplyText::encodingFor(gametype) != ReplyText::Encoding::Utf8 && bytes.size() >= 2 &&
                        bytes.startsWith('"') && bytes.endsWith('"');
    return ServerPrinter::text(quoted ? bytes.mid(1, bytes.size() - 2) : bytes, gametype);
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

QJsonObject ServerPrinter::toJson(const Tserverdata &s)
{
    QJsonObject o = ServerJson::toJson(s);
    const QByteArray game = s.gametype.bytes();
    const auto set = [&o, &game](const char *key, const QByteArray &bytes) {
        o.insert(QLatin1String(key), text(bytes, game));
    };
    set("hostname", s.hostname.bytes());
    set("map", s.map.bytes());
    set("gametype", s.gametype.bytes());
    set("modtype", s.modtype.bytes());
    set("modname", s.modname.bytes());
    set("serverver", s.serverver.bytes());
    set("publicslotskey", s.publicslotskey.bytes());
    set("anticheat", s.anticheat.bytes());
    set("anticheatver", s.anticheatver.bytes());
    QJsonArray players;
    for (const Tplayerdata &p : s.players) {
        QJsonObject po = ServerJson::toJson(p);
        po.insert(QStringLiteral("name"), playerName(p.name.bytes(), game));
        po.insert(QStringLiteral("team"), text(p.team.bytes(), game));
        players.append(po);
    }
    o.insert(QStringLiteral("players"), players);
    QJsonArray rules;
    for (const Truledata &r : s.rules)
        rules.append(QJsonObject{{QStringLiteral("key"), text(r.key.bytes(), game)},
                                 {QStringLiteral("value"), text(r.value.bytes(), game)}});
    o.insert(QStringLiteral("rules"), rules);
    return o;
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
    switch (m_style) {
    case OutputStyle::Json:
        json(walk, out);
        return;
    case OutputStyle::Csv:
        csv(walk, out);
        return;
    case OutputStyle::Table:
        break;
    }
    table(walk, out);
}

void ServerPrinter::json(const Walk &walk, const Output &out)
{
    // The layout of one indented JSON array, written object by object.
    bool first = true;
    out("[\n");
    walk([&](const Tserverdata &s) {
        const QByteArray object = QJsonDocument(toJson(s)).toJson(QJsonDocument::Indented);
        QByteArray indented;
        indented.reserve(object.size() + object.count('\n') * 4 + 2);
        if (!first)
            indented += ",\n";
        first = false;
        qsizetype from = 0;
        while (from < object.size()) {
            qsizetype end = object.indexOf('\n', from);
            if (end < 0)
                end = object.size();
            indented += "    ";
            indented += QByteArrayView(object).sliced(from, end - from);
            from = end + 1;
            if (from < object.size())
                indented += '\n';
        }
        out(indented);
    });
    out(first ? "]\n" : "\n]\n");
}

void ServerPrinter::csv(const Walk &walk, const Output &out)
{
    out("address,ping,players,maxplayers,map,gametype,hostname,answered\r\n");
    QByteArray row;
    walk([&](const Tserverdata &s) {
        row.clear();
        row += isAscii(s.ip.view()) ? s.ip.bytes() : s.ip.toString().toUtf8();
        row += ':';
        row += QByteArray::number(s.port);
        row += ',';
        row += QByteArray::number(s.answered() ? s.ping : -1);
        row += ',';
        row += QByteArray::number(s.actplayers);
        row += ',';
        row += QByteArray::number(s.maxplayers);
        row += ',';
        appendCsvText(row, s.map.view(), false);
        row += ',';
        appendCsvText(row, s.gametype.view(), false);
        row += ',';
        appendCsvText(row, s.hostname.view(), true, s.gametype.view());
        row += s.answered() ? ",1\r\n" : ",0\r\n";
        out(row);
    });
}

void ServerPrinter::table(const Walk &walk, const Output &out) const
{
    struct Row
    {
        QString address, ping, players, map, name;
    };
    const auto rowOf = [this](const Tserverdata &s) {
        Row r;
        r.address = addressOf(s);
        r.ping = s.answered() ? QString::number(s.ping) : QStringLiteral("-");
        r.players = playersOf(s);
        r.map = plain(text(s.map.bytes()));
        const QString name = text(s.hostname.bytes(), s.gametype.bytes());
        r.name = !s.answered() ? QStringLiteral("(no reply)") : m_ansi ? ansiColoured(name) : plain(name);
        return r;
    };
    const Row heading{QStringLiteral("ADDRESS"), QStringLiteral("PING"), QStringLiteral("PLAYERS"),
                      QStringLiteral("MAP"), QStringLiteral("NAME")};
    qsizetype wa = 0, wp = 0, wl = 0, wm = 0;
    const auto measure = [&](const Row &r) {
        wa = qMax(wa, r.address.size());
        wp = qMax(wp, r.ping.size());
        wl = qMax(wl, r.players.size());
        wm = qMax(wm, r.map.size());
    };
    // The widths first, from rows made and let go, so the rows are never all held.
    measure(heading);
    walk([&](const Tserverdata &s) { measure(rowOf(s)); });
    const auto line = [&](const Row &r) {
        out((r.address.leftJustified(wa) + QLatin1String("  ") + r.ping.rightJustified(wp) +
             QLatin1String("  ") + r.players.rightJustified(wl) + QLatin1String("  ") +
             r.map.leftJustified(wm) + QLatin1String("  ") + r.name + QLatin1Char('\n'))
                .toUtf8());
    };
    line(heading);
    walk([&](const Tserverdata &s) { line(rowOf(s)); });
}

} // namespace vantix
