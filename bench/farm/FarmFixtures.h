// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantix::farm {

// The fields of an A2S_INFO 'I' reply, as read from a captured one; the farm
// writes them back with each server's name, player count and port.
struct A2sInfo
{
    uint8_t protocol = 0;
    std::string name, map, folder, game;
    uint16_t appId = 0;
    uint8_t players = 0, maxPlayers = 0, bots = 0;
    char type = 'd', environment = 'l';
    uint8_t visibility = 0, vac = 0;
    std::string version;
    uint8_t edf = 0;
    uint16_t port = 0;
    uint64_t steamId = 0;
    uint16_t tvPort = 0;
    std::string tvName, keywords;
    uint64_t gameId = 0;
};

// Every reply layout the farm sends, taken from the captures and reference
// datagrams under tests/data at start-up, so that the farm speaks exactly
// what our parsers are tested on.
struct FarmFixtures
{
    std::string quake3StatusInfo; // "\key\value..." of a getstatus reply
    std::string quake3InfoInfo;   // of a getinfo reply (challenge removed)
    std::string quakeWorldInfo;   // of a QuakeWorld status reply
    std::string quake2Info;       // of a Quake 2 status reply
    A2sInfo sourceInfo;
    A2sInfo goldSrcInfo;
    std::vector<std::pair<std::string, std::string>> rules; // an A2S_RULES reply's

    // Reads and checks every fixture; false with *error naming the file.
    bool load(const std::string &dataDir, std::string *error);
};

// Sets key to value in a Quake infostring ("\k\v\k\v"), appending it when
// absent; every other pair keeps its place.
std::string setInfoKey(const std::string &info, const std::string &key, const std::string &value);
std::string removeInfoKey(const std::string &info, const std::string &key);

std::optional<A2sInfo> readA2sInfo(const std::string &bytes);
void writeA2sInfo(const A2sInfo &info, std::string &out);

} // namespace vantix::farm
