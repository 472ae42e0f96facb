// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/QueryProtocol.h"

#include <algorithm>

namespace vantix {

namespace {

using namespace std::string_view_literals;
constexpr auto M = QueuePosition::Middle;
constexpr auto E = QueuePosition::End;

// Every query protocol is one row. The datagrams are fixed by the servers and
// carry nothing extra (no terminating NUL unless shown). "\377" is 0xFF,
// written in octal so that the text after it cannot extend the escape.
constexpr std::array kProtocols{
    QueryProtocol{.code = "HL",
                  .datagrams = {{{"\377\377\377\377details"sv, M},
                                 {"\377\377\377\377TSource Engine Query"sv, M},
                                 {"\377\377\377\377players"sv, E, true},
                                 {"\377\377\377\377rules"sv, E, true}}},
                  .count = 4,
                  // Straight out, the newer info query goes first.
                  .directOrder = {1, 0, 2, 3}},
    // The old "W" challenge request suits servers before 2008; current ones
    // ignore it and hand out a challenge only to a player request carrying
    // -1, hence the extra "U" datagram.
    QueryProtocol{.code = "SQ",
                  .datagrams = {{{"\377\377\377\377TSource Engine Query"sv, M},
                                 {"\377\377\377\377W"sv, E, true},
                                 {"\377\377\377\377U\377\377\377\377"sv, E, true}}},
                  .count = 3},
    // Each gets the stored challenge appended when it leaves.
    QueryProtocol{.code = "SQ_CHALLENGED",
                  .datagrams = {{{"\377\377\377\377U"sv, E, true}, {"\377\377\377\377V"sv, E, true}}},
                  .count = 2},
    QueryProtocol{
        .code = "SQ_SINGLE", .datagrams = {{{"\377\377\377\377TSource Engine Query"sv, M}}}, .count = 1},
    QueryProtocol{.code = "TR", .datagrams = {{{"b**"sv, M}}}, .count = 1},
    QueryProtocol{.code = "UT", .datagrams = {{{"\\basic\\\\info\\\\players\\"sv, M}}}, .count = 1},
    QueryProtocol{.code = "UT2", .datagrams = {{{"\\basic\\\\info\\\\players\\"sv, M}}}, .count = 1},
    QueryProtocol{.code = "Q3", .datagrams = {{{"\377\377\377\377getstatus"sv, M}}}, .count = 1},
    QueryProtocol{
        .code = "GS", .datagrams = {{{"\xFE\xFD\x00\x04\x05\x06\x07\xFF\xFF\xFF"sv, M}}}, .count = 1},
    QueryProtocol{
        .code = "GS_CHALLENGED", .datagrams = {{{"\xFE\xFD\x00\x04\x05\x06\x07"sv, E}}}, .count = 1},
    QueryProtocol{.code = "Q2", .datagrams = {{{"\377\377\377\377status"sv, M}}}, .count = 1},
    QueryProtocol{.code = "QW", .datagrams = {{{"\377\377\377\377status"sv, M}}}, .count = 1},
    QueryProtocol{
        .code = "WARSOW", .datagrams = {{{"\377\377\377\377getinfo 7 full empty"sv, M}}}, .count = 1},
    QueryProtocol{.code = "D3", .datagrams = {{{"\377\377getInfo"sv, M}}}, .count = 1},
    QueryProtocol{.code = "Q4", .datagrams = {{{"\377\377getInfo"sv, M}}}, .count = 1},
    QueryProtocol{.code = "Q4D", .datagrams = {{{"\377\377getInfo"sv, M}}}, .count = 1},
    QueryProtocol{.code = "SV", .datagrams = {{{"\x9E\x4C\x23\x00\x00\xCE\x18\x00\x00"sv, M}}}, .count = 1},
};

} // namespace

std::array<const QueryDatagram *, 4> QueryProtocol::directSends() const
{
    std::array<const QueryDatagram *, 4> out{};
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = &datagrams[std::size_t(directOrder[0] < 0 ? i : directOrder[std::size_t(i)])];
    return out;
}

const QueryProtocol *findQueryProtocol(std::string_view code)
{
    const auto it = std::ranges::find(kProtocols, code, &QueryProtocol::code);
    return it == kProtocols.end() ? nullptr : &*it;
}

std::span<const QueryProtocol> queryProtocols()
{
    return kProtocols;
}

} // namespace vantix
