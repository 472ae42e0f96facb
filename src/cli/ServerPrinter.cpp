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
    switch (m_style) {
    case OutputStyle::Json:
        return json(servers);
    case OutputStyle::Csv:
        return csv(servers);
    case OutputStyle::Table:
        break;
    }
    return table(servers);
}

QByteArray ServerPrinter::json(const std::vector<const Tserverdata *> &servers)
{
    QJsonArray all;
    for (const Tserverdata *s : servers)
        all.append(toJson(*s));
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}

QByteArray ServerPrinter::csv(const std::vector<const Tserverdata *> &servers)
{
    QString out = QStringLiteral("address,ping,players,maxplayers,map,gametype,hostname,answered\r\n");
    for (const Tserverdata *s : servers) {
        const QStringList fields{addressOf(*s),
                                 QString::number(s->answered() ? s->ping : -1),
                                 QString::number(s->actplayers),
                                 QString::number(s->maxplayers),
                                 text(s->map.bytes()),
                                 text(s->gametype.bytes()),
                                 plain(text(s->hostname.bytes(), s->gametype.bytes())),
                                 s->answered() ? QStringLiteral("1") : QStringLiteral("0")};
        QStringList quoted;
        for (const QString &f : fields)
            quoted.append(csvField(f));
        out += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QByteArray ServerPrinter::table(const std::vector<const Tserverdata *> &servers) const
{
    struct Row
    {
        QString address, ping, players, map, name;
    };
    std::vector<Row> rows;
    rows.push_back({QStringLiteral("ADDRESS"), QStringLiteral("PING"), QStringLiteral("PLAYERS"),
                    QStringLiteral("MAP"), QStringLiteral("NAME")});
    for (const Tserverdata *s : servers) {
        Row r;
        r.address = addressOf(*s);
        r.ping = s->answered() ? QString::number(s->ping) : QStringLiteral("-");
        r.players = playersOf(*s);
        r.map = plain(text(s->map.bytes()));
        const QString name = text(s->hostname.bytes(), s->gametype.bytes());
        r.name = !s->answered() ? QStringLiteral("(no reply)") : m_ansi ? ansiColoured(name) : plain(name);
        rows.push_back(std::move(r));
    }
    qsizetype wa = 0, wp = 0, wl = 0, wm = 0;
    for (const Row &r : rows) {
        wa = qMax(wa, r.address.size());
        wp = qMax(wp, r.ping.size());
        wl = qMax(wl, r.players.size());
        wm = qMax(wm, r.map.size());
    }
    QString out;
    for (const Row &r : rows)
        out += r.address.leftJustified(wa) + QLatin1String("  ") + r.ping.rightJustified(wp) +
               QLatin1String("  ") + r.players.rightJustified(wl) + QLatin1String("  ") +
               r.map.leftJustified(wm) + QLatin1String("  ") + r.name + QLatin1Char('\n');
    return out.toUtf8();
}

} // namespace vantix
