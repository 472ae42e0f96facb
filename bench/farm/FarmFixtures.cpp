// SPDX-License-Identifier: GPL-3.0-or-later
#include "FarmFixtures.h"

#include "FarmBytes.h"

#include <fstream>
#include <iterator>

namespace vantix::farm {

namespace {

// Returns the whole file as raw bytes, or nothing when it cannot be opened.
std::optional<std::string> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The infostring line of a reply "FF FF FF FF <header>\n\k\v...\n...".
std::optional<std::string> infoLine(const std::string &bytes, const std::string &header)
{
    // The reply must begin with four 0xFF bytes and the header; one newline after the header is
    // skipped, and the line must then start with a backslash.
    const std::string start = std::string(4, '\xff') + header;
    if (bytes.compare(0, start.size(), start) != 0)
        return std::nullopt;
    size_t from = start.size();
    if (from < bytes.size() && bytes[from] == '\n')
        ++from;
    if (from >= bytes.size() || bytes[from] != '\\')
        return std::nullopt;
    // The line ends at the first newline or NUL byte, or at the end of the reply: a header
    // followed by \n\sv_hostname\bench\n yields \sv_hostname\bench.
    const size_t end = bytes.find_first_of(std::string("\n\0", 2), from);
    return bytes.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

} // namespace

// Walks the string pair by pair from a leading backslash, copying keys and values and swapping in
// value for the first matching key only; for \a\1\b\2 with b set to 9 the result is \a\1\b\9, and
// with c set to 9 it is \a\1\b\2\c\9.
std::string setInfoKey(const std::string &info, const std::string &key, const std::string &value)
{
    std::string out;
    bool found = false;
    size_t at = 0;
    while (at < info.size() && info[at] == '\\') {
        const size_t keyEnd = info.find('\\', at + 1);
        if (keyEnd == std::string::npos)
            break;
        size_t valueEnd = info.find('\\', keyEnd + 1);
        if (valueEnd == std::string::npos)
            valueEnd = info.size();
        const std::string k = info.substr(at + 1, keyEnd - at - 1);
        out += '\\' + k + '\\';
        if (k == key && !found) {
            out += value;
            found = true;
        } else {
            out += info.substr(keyEnd + 1, valueEnd - keyEnd - 1);
        }
        at = valueEnd;
    }
    if (!found)
        out += '\\' + key + '\\' + value;
    return out;
}

// Removes the first pair whose key is key and keeps the rest byte for byte; a key that only
// appears inside a value is left alone, and an absent key returns info unchanged.
std::string removeInfoKey(const std::string &info, const std::string &key)
{
    const std::string marker = '\\' + key + '\\';
    for (size_t at = 0; (at = info.find(marker, at)) != std::string::npos; at += 1) {
        // Only a key position: an even number of backslashes before it.
        size_t slashes = 0;
        // Counting the backslashes before the match tells keys from values: in \a\1\key\v the
        // match at index 4 has two before it, an even count, so it is a key.
        for (size_t i = 0; i < at; ++i)
            slashes += info[i] == '\\';
        if (slashes % 2)
            continue;
        // The pair ends where the next key's backslash starts, or at the end of the string, and
        // the remainder is spliced on from there.
        const size_t valueEnd = info.find('\\', at + marker.size());
        return info.substr(0, at) + (valueEnd == std::string::npos ? std::string() : info.substr(valueEnd));
    }
    return info;
}

// Reads the fixed fields in wire order, then the optional tail only when bytes remain, where each
// edf bit gates one field in the fixed order port, steam id, TV port and name, keywords, game id;
// any read past the end rejects the whole reply through ok().
std::optional<A2sInfo> readA2sInfo(const std::string &bytes)
{
    ByteCursor c(bytes);
    A2sInfo i;
    if (c.take(4) != std::string(4, '\xff') || c.u8() != 'I')
        return std::nullopt;
    i.protocol = c.u8();
    i.name = c.cstr();
    i.map = c.cstr();
    i.folder = c.cstr();
    i.game = c.cstr();
    i.appId = c.u16();
    i.players = c.u8();
    i.maxPlayers = c.u8();
    i.bots = c.u8();
    i.type = char(c.u8());
    i.environment = char(c.u8());
    i.visibility = c.u8();
    i.vac = c.u8();
    i.version = c.cstr();
    if (!c.atEnd()) {
        i.edf = c.u8();
        if (i.edf & 0x80)
            i.port = c.u16();
        if (i.edf & 0x10)
            i.steamId = c.u64();
        if (i.edf & 0x40) {
            i.tvPort = c.u16();
            i.tvName = c.cstr();
        }
        if (i.edf & 0x20)
            i.keywords = c.cstr();
        if (i.edf & 0x01)
            i.gameId = c.u64();
    }
    if (!c.ok())
        return std::nullopt;
    return i;
}

// Mirrors readA2sInfo field for field; a zero edf writes no edf byte at all, so a reply read
// without a tail is written back without one.
void writeA2sInfo(const A2sInfo &i, std::string &out)
{
    ByteWriter w(out);
    w.raw(std::string(4, '\xff') + 'I');
    w.u8(i.protocol);
    w.cstr(i.name);
    w.cstr(i.map);
    w.cstr(i.folder);
    w.cstr(i.game);
    w.u16(i.appId);
    w.u8(i.players);
    w.u8(i.maxPlayers);
    w.u8(i.bots);
    w.u8(uint8_t(i.type));
    w.u8(uint8_t(i.environment));
    w.u8(i.visibility);
    w.u8(i.vac);
    w.cstr(i.version);
    if (!i.edf)
        return;
    w.u8(i.edf);
    if (i.edf & 0x80)
        w.u16(i.port);
    if (i.edf & 0x10)
        w.u64(i.steamId);
    if (i.edf & 0x40) {
        w.u16(i.tvPort);
        w.cstr(i.tvName);
    }
    if (i.edf & 0x20)
        w.cstr(i.keywords);
    if (i.edf & 0x01)
        w.u64(i.gameId);
}

// Reads all seven files before checking any, so when several are missing *error names the last one
// tried; error must point to a string whenever a file can fail.
bool FarmFixtures::load(const std::string &dataDir, std::string *error)
{
    auto read = [&](const char *name) {
        auto bytes = readFile(dataDir + '/' + name);
        if (!bytes)
            *error = dataDir + '/' + name + ": cannot be read (--data DIR)";
        return bytes;
    };
    auto bad = [&](const char *name) {
        *error = dataDir + '/' + name + ": not the reply it should be";
        return false;
    };

    const auto status = read("captures/oa-getstatus.bin");
    const auto info = read("captures/oa-getinfo.bin");
    const auto qw = read("captures/mvdsv-status.bin");
    const auto q2 = read("reference/quake2-status-3.bin");
    const auto source = read("reference/source-info-csgo.bin");
    const auto gold = read("reference/goldsrc-hl1-1-info-I.bin");
    const auto rulesReply = read("reference/source-rules-wiki-cs16.bin");
    if (!status || !info || !qw || !q2 || !source || !gold || !rulesReply)
        return false;

    const auto statusLine = infoLine(*status, "statusResponse");
    if (!statusLine)
        return bad("captures/oa-getstatus.bin");
    quake3StatusInfo = *statusLine;
    const auto infoInfo = infoLine(*info, "infoResponse");
    if (!infoInfo)
        return bad("captures/oa-getinfo.bin");
    // The challenge pair is dropped from the getinfo template.
    quake3InfoInfo = removeInfoKey(*infoInfo, "challenge");
    const auto qwLine = infoLine(*qw, "n");
    if (!qwLine)
        return bad("captures/mvdsv-status.bin");
    quakeWorldInfo = *qwLine;
    const auto q2Line = infoLine(*q2, "print");
    if (!q2Line)
        return bad("reference/quake2-status-3.bin");
    quake2Info = *q2Line;

    const auto s = readA2sInfo(*source);
    if (!s)
        return bad("reference/source-info-csgo.bin");
    sourceInfo = *s;
    const auto g = readA2sInfo(*gold);
    if (!g)
        return bad("reference/goldsrc-hl1-1-info-I.bin");
    goldSrcInfo = *g;

    ByteCursor c(*rulesReply);
    if (c.take(4) != std::string(4, '\xff') || c.u8() != 'E')
        return bad("reference/source-rules-wiki-cs16.bin");
    // Reads up to the announced count of key/value pairs and stops at the first truncated one; a
    // partly read pair is not kept, and an empty result rejects the file.
    const int count = c.u16();
    rules.clear();
    for (int n = 0; n < count && c.ok(); ++n) {
        std::string key = c.cstr();
        std::string value = c.cstr();
        if (c.ok())
            rules.emplace_back(std::move(key), std::move(value));
    }
    if (rules.empty())
        return bad("reference/source-rules-wiki-cs16.bin");
    return true;
}

} // namespace vantix::farm
