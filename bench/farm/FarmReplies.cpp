// SPDX-License-Identifier: GPL-3.0-or-later
#include "FarmReplies.h"

#include "FarmBytes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace vantix::farm {

namespace {

// Four 0xff bytes opening every connectionless request and reply handled here.
const std::string kOob(4, '\xff');
// Payload bytes per part when emitSplit splits a reply.
constexpr size_t kSourceSplitChunk = 1248;
constexpr size_t kGoldSrcSplitChunk = 1400;
// Servers per getserversResponse datagram; 1000 servers give nine pages, eight of 112 and one of
// 104.
constexpr int kMasterPageEntries = 112;
constexpr int kSteamPageEntries = 231;

// The word after a text command ("getstatus xxx" -> "xxx").
std::string argumentAfter(std::string_view data, size_t at)
{
    while (at < data.size() && data[at] == ' ')
        ++at;
    std::string out;
    while (at < data.size() && out.size() < 128 && uint8_t(data[at]) > ' ' && data[at] != '\\' &&
           data[at] != '"')
        out.push_back(data[at++]);
    return out;
}

bool startsWith(std::string_view data, size_t at, std::string_view text)
{
    // Checks the length first so substr never throws for a short datagram.
    return data.size() >= at + text.size() && data.substr(at, text.size()) == text;
}

// Six bytes per server: the address then the port, most significant byte first.
void putEntry(std::string &out, uint32_t ip, uint16_t port)
{
    for (int shift : {24, 16, 8, 0})
        out.push_back(char((ip >> shift) & 255));
    out.push_back(char(port >> 8));
    out.push_back(char(port & 255));
}

} // namespace

void FarmReplies::quake3Status(const FarmServer &s, const std::string &challenge, const FarmEmit &emit)
{
    // k players of 12 slots; each gets one score, ping and name line after the info string.
    const int k = s.players(12);
    std::string info = setInfoKey(m_f.quake3StatusInfo, "sv_hostname", s.hostName(k));
    info = setInfoKey(info, "sv_maxclients", "12");
    if (!challenge.empty())
        info = setInfoKey(info, "challenge", challenge);
    std::string out = kOob + "statusResponse\n" + info + '\n';
    for (int i = 0; i < k; ++i)
        out += std::to_string(s.playerScore(i)) + ' ' + std::to_string(s.playerPing(i)) + " \"" +
               s.playerName(i) + "\"\n";
    emit(out, 0);
}

void FarmReplies::quake3Info(const FarmServer &s, const std::string &challenge, const FarmEmit &emit)
{
    const int k = s.players(12);
    std::string info = setInfoKey(m_f.quake3InfoInfo, "hostname", s.hostName(k));
    info = setInfoKey(info, "sv_maxclients", "12");
    info = setInfoKey(info, "clients", std::to_string(k));
    info = setInfoKey(info, "g_humanplayers", std::to_string(k));
    if (!challenge.empty())
        info = setInfoKey(info, "challenge", challenge);
    emit(kOob + "infoResponse\n" + info, 0);
}

void FarmReplies::quakeWorldStatus(const FarmServer &s, int flags, const FarmEmit &emit)
{
    const int k = s.players(8);
    std::string info = setInfoKey(m_f.quakeWorldInfo, "hostname", s.hostName(k));
    info = setInfoKey(info, "maxclients", "8");
    std::string out = kOob + 'n' + info + '\n';
    // id frags time ping "name" "skin" top bottom, and the team column for
    // flag 16 as mvdsv sends it
    for (int i = 0; i < k; ++i) {
        out += std::to_string(i + 1) + ' ' + std::to_string(s.playerScore(i)) + ' ' + std::to_string(i) +
               ' ' + std::to_string(s.playerPing(i)) + " \"" + s.playerName(i) + "\" \"base\" 4 12";
        out += (flags & 16) ? " \"blue\"\n" : "\n";
    }
    out.push_back('\0');
    emit(out, 0);
}

void FarmReplies::quake2Status(const FarmServer &s, const FarmEmit &emit)
{
    const int k = s.players(12);
    std::string info = setInfoKey(m_f.quake2Info, "hostname", s.hostName(k));
    info = setInfoKey(info, "maxclients", "12");
    info = setInfoKey(info, "port", std::to_string(s.port));
    std::string out = kOob + "print\n" + info + '\n';
    for (int i = 0; i < k; ++i)
        out += std::to_string(s.playerScore(i)) + ' ' + std::to_string(s.playerPing(i)) + " \"" +
               s.playerName(i) + "\"\n";
    emit(out, 0);
}

// Depends only on the server and the peer's address and port, so nothing is stored: a2sChallenge
// sends it and carriesChallenge recomputes it to check the echo.
uint32_t FarmReplies::challengeFor(const FarmServer &s, const FarmRequest &r) const
{
    const uint32_t c = uint32_t(mix64(s.hash ^ (uint64_t(r.peerIp) << 16) ^ r.peerPort));
    return c == 0xffffffffu ? 1 : c; // -1 asks for a challenge, never is one
}

bool FarmReplies::carriesChallenge(const FarmServer &s, const FarmRequest &r, size_t at) const
{
    // Shorter than the four challenge bytes at the offset means no challenge.
    if (r.data.size() < at + 4)
        return false;
    ByteCursor c(r.data.substr(at, 4));
    return c.u32() == challengeFor(s, r);
}

void FarmReplies::a2sChallenge(const FarmServer &s, const FarmRequest &r, const FarmEmit &emit)
{
    m_buffer = kOob + 'A';
    ByteWriter(m_buffer).u32(challengeFor(s, r));
    emit(m_buffer, 0);
}

void FarmReplies::a2sInfo(const FarmServer &s, bool goldSrc, const FarmEmit &emit)
{
    // A copy of the fixture, so per-server fields never touch m_f.
    A2sInfo info = goldSrc ? m_f.goldSrcInfo : m_f.sourceInfo;
    const int slots = goldSrc ? 32 : 16;
    const int k = s.players(slots);
    info.name = s.hostName(k);
    info.players = uint8_t(k);
    info.maxPlayers = uint8_t(slots);
    info.bots = 0;
    // Sets the EDF bits for the port and steam id fields filled below.
    info.edf |= 0x80 | 0x10;
    info.port = s.port;
    // Keeps the top 32 bits and adds the server id to the low 32, wrapping there, so each server
    // gets its own id.
    info.steamId = (info.steamId & 0xffffffff00000000ull) | uint32_t(uint32_t(info.steamId) + s.id);
    // m_buffer is reused for every reply; emit sends it or copies it before returning.
    m_buffer.clear();
    writeA2sInfo(info, m_buffer);
    emit(m_buffer, 0);
}

void FarmReplies::a2sPlayers(const FarmServer &s, bool goldSrc, const FarmEmit &emit)
{
    const int k = s.players(goldSrc ? 32 : 16);
    m_buffer = kOob + 'D';
    ByteWriter w(m_buffer);
    w.u8(unsigned(k));
    for (int i = 0; i < k; ++i) {
        w.u8(goldSrc ? unsigned(i + 1) : 0); // current Source engines send index 0 for everyone
        w.cstr(s.playerName(i));
        w.u32(uint32_t(s.playerScore(i)));
        // Play time in seconds grows with the index: player 0 shows 60.5, player 1 120.5.
        const float seconds = 60.0f * float(i + 1) + 0.5f;
        uint32_t bits = 0;
        static_assert(sizeof bits == sizeof seconds);
        // The float's bits are written as a 32-bit value, copied byte by byte rather than read
        // through a cast pointer.
        std::copy_n(reinterpret_cast<const char *>(&seconds), 4, reinterpret_cast<char *>(&bits));
        w.u32(bits);
    }
    emit(m_buffer, 0);
}

void FarmReplies::a2sRules(const FarmServer &s, bool goldSrc, const FarmEmit &emit)
{
    std::string payload = kOob + 'E';
    ByteWriter w(payload);
    // One more rule than the fixture holds: farm_addr, giving this server's address, comes last.
    w.u16(unsigned(m_f.rules.size() + 1));
    for (const auto &[key, value] : m_f.rules) {
        w.cstr(key);
        w.cstr(value);
    }
    w.cstr("farm_addr");
    w.cstr(s.address);
    emitSplit(payload, goldSrc, emit);
}

void FarmReplies::emitSplit(const std::string &payload, bool goldSrc, const FarmEmit &emit)
{
    const size_t chunk = goldSrc ? kGoldSrcSplitChunk : kSourceSplitChunk;
    if (payload.size() <= chunk) {
        emit(payload, 0);
        return;
    }
    // A 3000-byte Source payload makes three parts of 1248, 1248 and 504 bytes.
    const unsigned total = unsigned((payload.size() + chunk - 1) / chunk);
    // The counter grows with each split payload; its top bit is masked off.
    const uint32_t id = ++m_splitId & 0x7fffffff; // the top bit would mean compressed
    for (unsigned n = 0; n < total; ++n) {
        std::string part("\xfe\xff\xff\xff", 4);
        ByteWriter w(part);
        w.u32(id);
        if (goldSrc) {
            // GoldSrc packs the part number in the high nibble and the total in the low one: part
            // 1 of 3 is 0x13.
            w.u8(n << 4 | total);
        } else {
            w.u8(total);
            w.u8(n);
            w.u16(unsigned(chunk));
        }
        part.append(payload, n * chunk, chunk);
        emit(part, 0);
    }
}

// Tries the request kinds in order after the four-byte header; the offsets passed to argumentAfter
// and carriesChallenge are that header plus the command, e.g. 13 = 4 + "getstatus", and 25 also
// skips the NUL after "TSource Engine Query".
const char *FarmReplies::answerGame(const FarmServer &s, const FarmRequest &r, const FarmEmit &emit)
{
    const std::string_view d = r.data;
    if (!startsWith(d, 0, kOob))
        return nullptr;
    if (startsWith(d, 4, "getstatus")) {
        quake3Status(s, argumentAfter(d, 13), emit);
        return "q3 getstatus";
    }
    if (startsWith(d, 4, "getinfo")) {
        quake3Info(s, argumentAfter(d, 11), emit);
        return "q3 getinfo";
    }
    if (startsWith(d, 4, "status")) {
        if (m_layout.isQuake2(s.port)) {
            quake2Status(s, emit);
            return "q2 status";
        }
        const std::string flags = argumentAfter(d, 10);
        int value = 0;
        // Text that is not a number leaves the flags at 0.
        std::from_chars(flags.data(), flags.data() + flags.size(), value);
        quakeWorldStatus(s, value, emit);
        return "qw status";
    }
    const bool goldSrc = m_layout.isGoldSrc(s.port);
    if (startsWith(d, 4, "TSource Engine Query")) {
        // Fixed per server by its hash, so about that percentage of Source servers always demand
        // it; GoldSrc servers never do.
        const bool demands = !goldSrc && int(s.hash % 100) < m_o.a2sChallengePercent;
        if (demands && !carriesChallenge(s, r, 25))
            a2sChallenge(s, r, emit);
        else
            a2sInfo(s, goldSrc, emit);
        return "a2s info";
    }
    // Exactly the header, the type byte and a four-byte challenge; other lengths fall through.
    if (d.size() == 9 && (d[4] == 'U' || d[4] == 'V')) {
        if (!carriesChallenge(s, r, 5))
            a2sChallenge(s, r, emit);
        else if (d[4] == 'U')
            a2sPlayers(s, goldSrc, emit);
        else
            a2sRules(s, goldSrc, emit);
        return d[4] == 'U' ? "a2s players" : "a2s rules";
    }
    if (d.size() == 5 && d[4] == 'W') {
        a2sChallenge(s, r, emit);
        return "a2s getchallenge";
    }
    if (startsWith(d, 4, "players")) {
        a2sPlayers(s, goldSrc, emit);
        return "goldsrc players";
    }
    if (startsWith(d, 4, "rules")) {
        a2sRules(s, goldSrc, emit);
        return "goldsrc rules";
    }
    return nullptr;
}

const char *FarmReplies::answerQuake3Master(const FarmRequest &r, const FarmEmit &emit)
{
    if (!startsWith(r.data, 0, kOob + "getservers "))
        return nullptr;
    // Lists every server of the layout across as many pages as needed; the do loop sends one page
    // even for an empty layout.
    const uint32_t n = m_layout.count();
    const uint64_t paceNs = uint64_t(m_o.masterPaceUs) * 1000;
    uint32_t id = 0;
    uint64_t page = 0;
    do {
        std::string out = kOob + "getserversResponse";
        for (int j = 0; j < kMasterPageEntries && id < n; ++j, ++id) {
            const FarmServer s = m_layout.byId(id);
            out.push_back('\\');
            putEntry(out, s.ip, s.port);
        }
        // The end marker goes on the last page only, or on every page with --eot-every.
        if (id == n || m_o.eotEvery)
            out.append("\\EOT\0\0\0", 7);
        // Page p waits p times the pace: with the default 50 us the ninth page of 1000 servers
        // leaves 400 us after the first.
        emit(out, paceNs * page++);
    } while (id < n);
    return "q3 master";
}

const char *FarmReplies::answerSteamMaster(const FarmRequest &r, const FarmEmit &emit)
{
    // The length check lets substr(2) skip the type and region bytes below.
    if (r.data.size() < 4 || r.data[0] != '\x31')
        return nullptr;
    // 31 <region> "ip:port\0" "filter\0". The seed's port is read leniently
    // (the longest digit prefix that names one of our servers) because some
    // clients put a stray byte where the NUL belongs. An unknown seed gets
    // the end marker only, so no client can loop.
    const std::string_view rest = r.data.substr(2);
    // The seed runs to the first NUL, at most 31 characters.
    const std::string seed(rest.substr(0, std::min(rest.find('\0'), size_t(31))));
    const uint32_t n = m_layout.count();
    uint32_t start = n;
    // This seed starts the listing at the first server.
    if (seed == "0.0.0.0:0") {
        start = 0;
    } else if (const size_t colon = seed.find(':'); colon != std::string::npos) {
        unsigned a = 0, b = 0, c = 0, e = 0;
        char tail = 0;
        const std::string ipText = seed.substr(0, colon);
        // A count of 4 means nothing follows the fourth number; %c would count a stray character.
        if (std::sscanf(ipText.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &e, &tail) == 4 && a < 256 && b < 256 &&
            c < 256 && e < 256) {
            const uint32_t ip = a << 24 | b << 16 | c << 8 | e;
            size_t digits = 0;
            while (colon + 1 + digits < seed.size() && digits < 5 &&
                   std::isdigit(uint8_t(seed[colon + 1 + digits])))
                ++digits;
            // Tries the longest prefix first, at most five digits: with port text 279605 the
            // prefix 27960 is tried first, then 2796 and shorter if no server matches.
            for (; digits > 0; --digits) {
                unsigned port = 0;
                std::from_chars(seed.data() + colon + 1, seed.data() + colon + 1 + digits, port);
                if (port > 65535)
                    continue;
                if (const auto s = m_layout.find(ip, uint16_t(port))) {
                    // The page resumes after the seed server.
                    start = s->id + 1;
                    break;
                }
            }
        }
    }
    std::string out = kOob + "\x66\x0a";
    uint32_t id = start;
    // At most 231 servers per reply, in id order.
    for (; id < n && id < start + kSteamPageEntries; ++id) {
        const FarmServer s = m_layout.byId(id);
        putEntry(out, s.ip, s.port);
    }
    // Six zero bytes mark the end once the listing reaches the last server, including when start
    // was n.
    if (id >= n)
        out.append(6, '\0');
    emit(out, 0);
    return "steam master";
}

} // namespace vantix::farm
