// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ServerJson.h"

#include <QJsonArray>

namespace vantix {

QJsonObject ServerJson::toJson(const Tplayerdata &p)
{
    // Text fields go through toString. Numbers become JSON numbers, which QJsonObject holds as
    // doubles.
    return QJsonObject{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("name"), p.name.toString()},
        {QStringLiteral("score"), p.score},
        {QStringLiteral("place"), p.place},
        {QStringLiteral("ping"), p.ping},
        {QStringLiteral("team"), p.team.toString()},
        {QStringLiteral("serverip"), p.serverip.toString()},
        {QStringLiteral("serverport"), p.serverport},
        {QStringLiteral("buddymatch"), p.buddymatch},
        {QStringLiteral("time"), p.time.toString()},
    };
}

QJsonObject ServerJson::toJson(const Tserverdata &s)
{
    // Players keep their list order and each uses the player overload, so both JSON shapes stay in
    // step.
    QJsonArray players;
    for (const Tplayerdata &p : s.players)
        players.append(toJson(p));
    // Rules become an array of key/value objects rather than one object, which keeps their order
    // and any duplicate keys.
    QJsonArray rules;
    for (const Truledata &r : s.rules)
        rules.append(QJsonObject{{QStringLiteral("key"), r.key.toString()},
                                 {QStringLiteral("value"), r.value.toString()}});
    // QJsonObject stores keys sorted, so the order written here is not the order they serialise
    // in.
    return QJsonObject{
        {QStringLiteral("hostname"), s.hostname.toString()},
        {QStringLiteral("ip"), s.ip.toString()},
        {QStringLiteral("port"), s.port},
        {QStringLiteral("gameport"), s.gameport},
        {QStringLiteral("ping"), s.ping},
        {QStringLiteral("country"), s.country.toString()},
        {QStringLiteral("map"), s.map.toString()},
        {QStringLiteral("servertype"), QString(QChar::fromLatin1(s.servertype))},
        {QStringLiteral("ostype"), QString(QChar::fromLatin1(s.ostype))},
        {QStringLiteral("gametype"), s.gametype.toString()},
        {QStringLiteral("modtype"), s.modtype.toString()},
        {QStringLiteral("modname"), s.modname.toString()},
        {QStringLiteral("serverver"), s.serverver.toString()},
        {QStringLiteral("passworded"), s.passworded},
        {QStringLiteral("actplayers"), s.actplayers},
        {QStringLiteral("maxplayers"), s.maxplayers},
        {QStringLiteral("resplayers"), s.resplayers},
        {QStringLiteral("botplayers"), s.botplayers},
        {QStringLiteral("publicslots"), s.publicslots},
        {QStringLiteral("publicslotskey"), s.publicslotskey.toString()},
        {QStringLiteral("anticheat"), s.anticheat.toString()},
        {QStringLiteral("anticheatver"), s.anticheatver.toString()},
        {QStringLiteral("replytime"), s.replytime},
        {QStringLiteral("players"), players},
        {QStringLiteral("rules"), rules},
    };
}

} // namespace vantix
