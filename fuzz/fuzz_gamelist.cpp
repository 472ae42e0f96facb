// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: any bytes loaded as a game list, then every lookup run over
// the result. The same bytes also go through the Wine registry and Steam
// manifest readers that detection feeds from files of the user's home.
#include "join/SteamLibrary.h"
#include "join/Tgamelist.h"
#include "join/WineRegistry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const vantix::Tgamelist list = vantix::Tgamelist::parse(bytes);
    vantix::Tserverdata server;
    for (const vantix::Tgame &game : list.games()) {
        server.gametype = vantix::ShortString<20>::fromString(game.gameCode);
        server.modtype = vantix::ShortString<20>::fromString(game.matchKey);
        server.serverver = vantix::ShortString<50>::fromString(game.name);
        (void)list.findLargeIcon(server);
        (void)list.findSmallIcon(game.gameCode, game.matchKey);
        (void)list.q3FamilySmallIcon(game.name);
        (void)list.codesForMatchKey(game.matchKey.toUpper().toLatin1());
    }
    (void)list.codesForPort(27960);
    (void)list.defaultPortProbes();
    for (const auto &error : list.errors())
        (void)error.message();

    const vantix::WineRegistry registry = vantix::WineRegistry::parse(bytes);
    (void)registry.value(QStringLiteral("Software\\Id\\Quake III Arena"), QStringLiteral("INSTALLPATH"));
    (void)vantix::SteamLibrary::parseKeyValues(bytes);
    return 0;
}
