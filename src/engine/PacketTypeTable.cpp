// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PacketTypeTable.h"

#include <array>
#include <string_view>

namespace vantix {

namespace {

using namespace std::string_view_literals;

enum class Extra {
    None,
    AddPrefix,     // later tests see the data with FF FF FF FF in front
    NotDisconnect, // "d" but not "disconnect"
    SteamOnly,     // only in Steam mode
    NonSteamOnly,  // only outside Steam mode; long replies are "_large"
};

struct TypeRow
{
    std::string_view prefix;
    std::string_view type;
    Extra extra = Extra::None;
};

// "\377" is 0xFF, in octal so that the text after it cannot extend the escape.
constexpr std::string_view kFF4 = "\377\377\377\377"sv;

constexpr std::array kRows{
    TypeRow{"\377\377\377\377getserversResponse"sv, "sof2_serverlist"},
    TypeRow{"\377\377\377\377getserversResponse\\"sv, "q3_serverlist"},
    TypeRow{"\377\377servers"sv, "d3_serverlist"},
    TypeRow{"\377\377\377\377getserversResponse \\"sv, "ef2_serverlist"},
    TypeRow{"getserversResponse\\"sv, "q3_serverlist", Extra::AddPrefix},
    TypeRow{"\x00\x04\x05\x06\x07"sv, "gamespy2"},
    TypeRow{"\\"sv, "gamespy"},
    TypeRow{"c**b"sv, "tribes"},
    TypeRow{"\x9E\x4C\x23\x00\x00"sv, "savage"},
    TypeRow{"\377\377\377\377n"sv, "qw"},
    TypeRow{"\377\377\377\377print"sv, "q2"},
    TypeRow{"\377\377\377\377info"sv, "wsw_info"},
    TypeRow{"\377\377\377\377statusResponse"sv, "q3"},
    TypeRow{"\377\377\377\377infoResponse"sv, "q3_infostring"},
    TypeRow{"\377\377infoResponse"sv, "d3"},
    TypeRow{"\377\377\377\377infostringresponse"sv, "hl_infostring"},
    TypeRow{"\377\377\377\377E"sv, "hl_rules"},
    TypeRow{"\377\377\377\377m"sv, "hl_details"},
    TypeRow{"\377\377\377\377D"sv, "hl_players"},
    TypeRow{"\377\377\377\377I"sv, "sq_details"},
    TypeRow{"\377\377\377\377d"sv, "hl_serverlist", Extra::NotDisconnect},
    TypeRow{"\377\377\377\377f"sv, "steam_serverlist", Extra::SteamOnly},
    TypeRow{"\377\377\377\377f"sv, "hl_serverlist", Extra::NonSteamOnly},
};

// Longer "f" replies are the large Half-Life master list.
constexpr qsizetype kLargeListBytes = 1500;

// The rows a datagram that starts with FF FF FF FF can match, by its fifth
// byte, in table order (-1 ends a list). No other row can match such a
// datagram: every other prefix differs from it in its first four bytes.
// Nearly every reply is one of these, and only its own few rows are tried.
constexpr int kMostRowsPerByte = 4;
constexpr auto kRowsByFifthByte = [] {
    std::array<std::array<signed char, kMostRowsPerByte>, 256> byByte{};
    for (auto &rows : byByte)
        rows.fill(-1);
    for (size_t i = 0; i < kRows.size(); ++i) {
        const std::string_view prefix = kRows[i].prefix;
        if (prefix.size() <= kFF4.size() || prefix.substr(0, kFF4.size()) != kFF4)
            continue;
        auto &rows = byByte[static_cast<unsigned char>(prefix[kFF4.size()])];
        size_t free = 0;
        while (free < rows.size() && rows[free] >= 0)
            ++free;
        if (free == rows.size())
            throw "more rows share a fifth byte than kMostRowsPerByte"; // fails the build
        rows[free] = static_cast<signed char>(i);
    }
    return byByte;
}();

bool startsWith(std::string_view data, std::string_view prefix)
{
    // Most prefixes share their first four bytes: the last byte tells them
    // apart before the whole comparison is made.
    return data.size() >= prefix.size() && data[prefix.size() - 1] == prefix.back() &&
           data.substr(0, prefix.size()) == prefix;
}

} // namespace

QByteArray packetTypeOf(const QByteArray &bytes, bool steamMode)
{
    if (bytes.size() < 4)
        return {};
    QByteArray prefixed; // only built for the one row that needs it
    std::string_view data(bytes.constData(), size_t(bytes.size()));
    std::string_view type;
    // Every matching row is applied in table order; the last one names the type.
    const auto apply = [&](const TypeRow &row) {
        if (!startsWith(data, row.prefix))
            return;
        switch (row.extra) {
        case Extra::None:
            type = row.type;
            break;
        case Extra::AddPrefix:
            type = row.type;
            prefixed = QByteArray(kFF4.data(), qsizetype(kFF4.size())) + bytes;
            data = std::string_view(prefixed.constData(), size_t(prefixed.size()));
            break;
        case Extra::NotDisconnect:
            if (!startsWith(data, "\377\377\377\377disconnect"sv))
                type = row.type;
            break;
        case Extra::SteamOnly:
            if (steamMode)
                type = row.type;
            break;
        case Extra::NonSteamOnly:
            if (!steamMode)
                type = qsizetype(data.size()) > kLargeListBytes ? "hl_serverlist_large"sv : row.type;
            break;
        }
    };
    if (data.size() > kFF4.size() && data.substr(0, kFF4.size()) == kFF4) {
        for (const signed char row : kRowsByFifthByte[static_cast<unsigned char>(data[kFF4.size()])]) {
            if (row < 0)
                break;
            apply(kRows[size_t(row)]);
        }
    } else {
        for (const TypeRow &row : kRows)
            apply(row);
    }
    // The names are literals that live as long as the program: no copy.
    return QByteArray::fromRawData(type.data(), qsizetype(type.size()));
}

} // namespace vantix
