// SPDX-License-Identifier: GPL-3.0-or-later
#include "FarmOptions.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace vantix::farm {

namespace {

// Limit on the total ports one list may hold, ranges included.
constexpr size_t kMaxPorts = 64;

// Returns the address in host order, so ranges compare as plain numbers.
std::optional<uint32_t> parseIp(std::string_view text)
{
    // inet_pton needs a NUL-terminated string, hence the copy.
    const std::string copy(text);
    in_addr a{};
    if (inet_pton(AF_INET, copy.c_str(), &a) != 1)
        return std::nullopt;
    return ntohl(a.s_addr);
}

template <typename T> std::optional<T> parseNumber(std::string_view text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Fails on empty text, overflow, or anything after the digits: "27960x" is rejected.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(std::string_view text)
{
    const std::string copy(text);
    char *end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // Rejects empty text, trailing characters and negative values.
    if (end == copy.c_str() || *end != '\0' || v < 0)
        return std::nullopt;
    return v;
}

bool parseAddresses(std::string_view text, FarmOptions &o)
{
    uint32_t first = 0, last = 0;
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        const auto a = parseIp(text.substr(0, dash)), b = parseIp(text.substr(dash + 1));
        if (!a || !b || *b < *a)
            return false;
        first = *a;
        last = *b;
    } else if (text.find('.') != std::string_view::npos) {
        const auto a = parseIp(text);
        if (!a)
            return false;
        first = last = *a;
    } else {
        const auto n = parseNumber<uint32_t>(text);
        // The count limit keeps the last address inside 127/8.
        if (!n || *n < 1 || *n > 16'000'000)
            return false;
        first = 0x7f010001;
        last = first + *n - 1;
    }
    // Loopback only, and neither the network nor the broadcast address.
    if (first >> 24 != 127 || last >> 24 != 127 || first == 0x7f000000 || last == 0x7fffffff)
        return false;
    o.firstAddress = first;
    // This cannot overflow: the widest range holds fewer than 2^24 addresses.
    o.addressCount = last - first + 1;
    return true;
}

// Parses items such as "27960-27962,27970" into four ports; an existing list is replaced, repeats
// are kept, and a list with no ports fails.
bool parsePorts(std::string_view text, std::vector<uint16_t> &out)
{
    out.clear();
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // A trailing comma ends the list rather than adding an empty item, but an empty item in
        // the middle fails to parse.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const auto dash = item.find('-');
        const auto lo = parseNumber<uint32_t>(item.substr(0, dash));
        const auto hi = dash == std::string_view::npos ? lo : parseNumber<uint32_t>(item.substr(dash + 1));
        if (!lo || !hi || *lo < 1 || *hi > 65535 || *hi < *lo)
            return false;
        for (uint32_t p = *lo; p <= *hi; ++p) {
            // More than kMaxPorts ports in total fails, counting every port a range expands to.
            if (out.size() == kMaxPorts)
                return false;
            out.push_back(uint16_t(p));
        }
    }
    return !out.empty();
}

} // namespace

const char *farmUsage()
{
    return "usage: vantix-farm [options]\n"
           "servers (every address x port is one server)\n"
           "  --addrs A.B.C.D-E.F.G.H | A.B.C.D | N   addresses in 127/8 (N: from 127.1.0.1) [1000]\n"
           "  --ports P,P-Q,...        ports, every address serves on each [27960]\n"
           "  --q2 PORTS               ports whose \"status\" is answered Quake 2 style (else QuakeWorld)\n"
           "  --goldsrc PORTS          ports that answer A2S as GoldSrc (else Source)\n"
           "  --a2s-challenge PCT      Source servers demanding the A2S_INFO challenge [50]\n"
           "  --list FILE              write every ip:port, one per line, and go on\n"
           "masters (bound to 127.0.0.1)\n"
           "  --q3master PORT          getservers -> getserversResponse listing all servers\n"
           "  --steammaster PORT       0x31 query -> 66 0A pages of 231 entries\n"
           "  --master-pace US         gap between getserversResponse datagrams [50]\n"
           "  --eot-every              end every getserversResponse with \\EOT, not just the last\n"
           "behaviour\n"
           "  --loss PCT  --delay MS  --jitter MS   drop / delay each reply datagram by\n"
           "                           DELAY + uniform(0..JITTER) ms\n"
           "  --seed N  --ttl SECS [1800]  --stats (per second, stderr)  --verbose\n"
           "  --realtime               real-time priority where allowed (precise delays under load)\n"
           "  --data DIR               reply fixtures [the source tree's tests/data]\n";
}

// Options apply in argv order, later ones replacing earlier; --addrs is only stored here and
// parsed after the loop, once every option is read.
std::optional<FarmOptions> parseFarmOptions(int argc, char **argv, std::string *error)
{
    FarmOptions o;
#ifdef VANTIX_TEST_DATA
    // The fixture directory defaults to a build-time path when one is defined, and --data
    // overrides it.
    o.dataDir = VANTIX_TEST_DATA;
#endif
    std::string_view addrs = "1000";
    auto fail = [&](std::string text) {
        *error = std::move(text);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view opt = argv[i];
        // Help ends parsing at once, so later options and the addresses are not checked.
        if (opt == "--help" || opt == "-h") {
            o.help = true;
            return o;
        }
        if (opt == "--stats") {
            o.stats = true;
            continue;
        }
        if (opt == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (opt == "--realtime") {
            o.realtime = true;
            continue;
        }
        if (opt == "--eot-every") {
            o.eotEvery = true;
            continue;
        }
        // Every option that takes a value; one not listed here is unknown.
        static constexpr std::string_view kWithValue[] = {
            "--addrs", "--ports",    "--q2",          "--goldsrc",     "--a2s-challenge",
            "--list",  "--q3master", "--steammaster", "--master-pace", "--loss",
            "--delay", "--jitter",   "--seed",        "--ttl",         "--data"};
        if (std::find(std::begin(kWithValue), std::end(kWithValue), opt) == std::end(kWithValue))
            return fail(std::string(opt) + ": unknown option (--help)");
        // A value option as the last argument has no value and fails.
        if (i + 1 >= argc)
            return fail(std::string(opt) + " needs a value");
        const std::string_view v = argv[++i];
        bool ok = true;
        if (opt == "--addrs")
            addrs = v;
        else if (opt == "--ports")
            ok = parsePorts(v, o.ports);
        else if (opt == "--q2")
            ok = parsePorts(v, o.quake2Ports);
        else if (opt == "--goldsrc")
            ok = parsePorts(v, o.goldSrcPorts);
        else if (opt == "--a2s-challenge") {
            const auto n = parseNumber<int>(v);
            // The percentage of Source servers demanding a challenge, 0 to 100 inclusive.
            ok = n && *n >= 0 && *n <= 100;
            o.a2sChallengePercent = ok ? *n : 0;
        } else if (opt == "--list")
            o.listFile = v;
        else if (opt == "--q3master" || opt == "--steammaster") {
            const auto n = parseNumber<uint32_t>(v);
            ok = n && *n >= 1 && *n <= 65535;
            (opt == "--q3master" ? o.quake3MasterPort : o.steamMasterPort) = ok ? uint16_t(*n) : 0;
        } else if (opt == "--master-pace") {
            const auto n = parseNumber<int>(v);
            // Pace of 0 to 1,000,000 microseconds between master pages.
            ok = n && *n >= 0 && *n <= 1'000'000;
            o.masterPaceUs = ok ? *n : 0;
        } else if (opt == "--loss" || opt == "--delay" || opt == "--jitter") {
            const auto r = parseReal(v);
            // All three are real numbers up to 600,000; loss must also be at most 100.
            ok = r && (opt != "--loss" || *r <= 100) && *r <= 600'000;
            (opt == "--loss" ? o.lossPercent : opt == "--delay" ? o.delayMs : o.jitterMs) = ok ? *r : 0;
        } else if (opt == "--seed") {
            const auto n = parseNumber<uint64_t>(v);
            // Any 64-bit value, 0 included, is accepted.
            ok = n.has_value();
            o.seed = ok ? *n : 0;
        } else if (opt == "--ttl") {
            const auto n = parseNumber<int>(v);
            // TTL from 1 s to one day.
            ok = n && *n >= 1 && *n <= 86400;
            o.ttlSeconds = ok ? *n : 0;
        } else if (opt == "--data")
            o.dataDir = v;
        else
            return fail(std::string(opt) + ": unknown option (--help)");
        // One bad value fails the whole parse, naming the option and the text given.
        if (!ok)
            return fail(std::string(opt) + ": bad value \"" + std::string(v) + "\"");
    }
    if (!parseAddresses(addrs, o))
        return fail("--addrs wants A.B.C.D[-E.F.G.H] inside 127.0.0.0/8, or a count");
    if (o.serverCount() > 0x7fffffffu)
        return fail("too many servers");
    return o;
}

} // namespace vantix::farm
