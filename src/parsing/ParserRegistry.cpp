// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/ParserRegistry.h"

#include "parsing/Doom3Parser.h"
#include "parsing/GameSpy2Parser.h"
#include "parsing/GameSpyParser.h"
#include "parsing/HalfLifeParser.h"
#include "parsing/Quake2Parser.h"
#include "parsing/Quake3Parser.h"
#include "parsing/QuakeWorldParser.h"
#include "parsing/SavageParser.h"
#include "parsing/SourceParser.h"
#include "parsing/TribesParser.h"
#include "parsing/WarsowInfoParser.h"

#include <array>
#include <exception>

namespace vantix {

namespace {

using K = ServerResultKind;
using S = ReplyShape;

// clang-format off
constexpr std::array kRows = {
    // type                   parser               code  shape            direct kind  buddy list/direct
    ParserRow{"q3_serverlist",      nullptr,            -55, S::MasterList,  K::Other,   false, false},
    ParserRow{"d3_serverlist",      nullptr,            -55, S::MasterList,  K::Other,   false, false},
    ParserRow{"sof2_serverlist",    nullptr,            -55, S::MasterList,  K::Other,   false, false},
    ParserRow{"ef2_serverlist",     nullptr,            -55, S::MasterList,  K::Other,   false, false},
    ParserRow{"hl_serverlist",      nullptr,            -56, S::MasterList,  K::Other,   false, false},
    ParserRow{"hl_serverlist_large",nullptr,            -56, S::MasterList,  K::Other,   false, false},
    ParserRow{"steam_serverlist",   nullptr,              0, S::MasterList,  K::Other,   false, false},
    ParserRow{"gamespy",            parseGameSpy,       -77, S::Server,      K::Other,   true,  true},
    ParserRow{"gamespy2",           parseGameSpy2,      -77, S::Server,      K::Other,   true,  true},
    ParserRow{"q3_infostring",      parseQ3Info,        -57, S::Server,      K::Other,   true,  true},
    ParserRow{"d3",                 parseD3Info,        -57, S::Server,      K::Status,  true,  true},
    ParserRow{"savage",             parseSavage,        -57, S::Server,      K::Other,   true,  true},
    ParserRow{"q3",                 parseQ3Status,      -58, S::Server,      K::Status,  true,  true},
    ParserRow{"qw",                 parseQwStatus,      -58, S::Server,      K::Other,   true,  true},
    ParserRow{"q2",                 parseQ2Status,        0, S::Server,      K::Other,   true,  true},
    ParserRow{"wsw_info",           parseWarsowInfo,      0, S::Server,      K::Other,   true,  true},
    ParserRow{"tribes",             parseTribes,        -58, S::Server,      K::Other,   true,  true},
    ParserRow{"hl_rules",           parseHlRules,       -59, S::RulesOnly,   K::Rules,   false, false},
    ParserRow{"hl_infostring",      parseHlInfoString,  -60, S::Server,      K::Details, true,  false},
    ParserRow{"hl_details",         parseHlDetails,     -61, S::Server,      K::Details, false, false},
    ParserRow{"sq_details",         parseSourceDetails, -61, S::Server,      K::Other,   true,  true},
    ParserRow{"hl_players",         parseHlPlayers,     -62, S::PlayersOnly, K::Players, true,  true},
};
// clang-format on

} // namespace

// The span covers the whole table, master-list rows with a null parser included.
std::span<const ParserRow> ParserRegistry::rows()
{
    return kRows;
}

const ParserRow *ParserRegistry::find(QByteArrayView type)
{
    // An empty type text never matches a row, not even by the cache below.
    if (type.isEmpty())
        return nullptr;
    // Wraps the bytes without copying, so each row's type compares by content and length.
    const std::string_view wanted(type.data(), size_t(type.size()));
    // A run brings the same kind of reply over and over: try the last one
    // found first (per thread, as parsers run on several).
    thread_local const ParserRow *lastFound = nullptr;
    // A hit skips the table scan; a miss falls through to the full scan, which replaces the cache
    // only on a match.
    if (lastFound && lastFound->type == wanted)
        return lastFound;
    // A linear scan in table order, so with duplicate type texts the first row wins.
    for (const ParserRow &row : kRows) {
        if (row.type == wanted) {
            // The address is stable because kRows is a static constexpr array.
            lastFound = &row;
            return &row;
        }
    }
    return nullptr;
}

// The result starts as Failed, so any path that never reaches the verdict assignment reports
// failure.
ParseResult ParserRegistry::parse(const ParserRow &row, const Tpacket &packet, const ParseContext &context)
{
    ParseResult result;
    // MasterList rows have no parser; they come back Failed with the row's type named in the
    // error.
    if (!row.parse) {
        result.error = QStringLiteral("no reply parser for %1")
                           .arg(QLatin1StringView(row.type.data(), qsizetype(row.type.size())));
        return result;
    }
    // Exceptions from the parser become an error message rather than escaping to the parser
    // thread.
    try {
        result.record = row.parse(packet, context);
        // A null record means understood but nothing to place, so Nothing is not a failure.
        result.verdict = result.record ? ParseVerdict::Parsed : ParseVerdict::Nothing;
    } catch (const ParseError &e) {
        // ParseError is caught before std::exception so its own text is kept; other exceptions are
        // decoded from the local 8-bit encoding.
        result.error = e.what();
    } catch (const std::exception &e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    // Keeps the rule that a Failed result carries no record.
    if (result.verdict == ParseVerdict::Failed)
        result.record.reset();
    return result;
}

} // namespace vantix
