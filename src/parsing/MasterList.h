// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace vantix {

// What a list result handed from a parser to the main window carries. The
// master-list kinds (1, 2, 6, 8) come with a Tserverlist; the others are plain
// requests that ride on the same hand-over.
enum class ListResultKind : int {
    None = 0,
    Quake3 = 1,
    HalfLife = 2,
    SuspendSending = 3,
    ResumeSending = 4,
    ShowPlayerSearch = 5,
    Steam = 6,
    RebuildSetupTree = 7,
    Doom3 = 8,
    BuddyMarkServer = 10,
    ParseError = 254,
    DebugCall = 255,
    ServerFreed = 999,
};

// One server address from a master list.
struct MasterListEntry
{
    quint32 address = 0; // IPv4, host byte order
    quint16 port = 0;

    // Dotted decimal, "a.b.c.d".
    QByteArray ip() const;
    // "a.b.c.d:port", the form Steam masters take as a paging seed.
    QByteArray text() const;
    quint64 key() const { return (quint64(address) << 16) | port; }
    // 0.0.0.0 or port 0 can never be a server.
    bool isServer() const { return address != 0 && port != 0; }

    friend bool operator==(const MasterListEntry &, const MasterListEntry &) = default;
};

// End-marker port values of a decoded reply.
inline constexpr int kMorePages = -1; // more pages (or datagrams) may follow
inline constexpr int kLastPage = -2;  // the master said this page is its last

// One decoded master datagram.
struct Tserverlist
{
    ListResultKind kind = ListResultKind::None;
    QByteArray code;                      // protocol code of every entry: "Q3", "D3", "HL" or "QW"
    std::vector<MasterListEntry> entries; // real servers only, in reply order
    int endport = kMorePages;             // kMorePages or kLastPage
    bool endOfList = false;               // the master's own end marker ("\EOT", 0.0.0.0:0) was read

    // Where and how to ask for the next page (Half-Life and Steam masters).
    QByteArray nextip;
    int nextport = 0;
    QByteArray nextprefix; // "1" + four page bytes (Half-Life), "1" (Steam)
    QByteArray nextseed;   // last entry of the page as "a.b.c.d:port" (the Steam seed)

    QByteArray senderip;
    int senderport = 0;

    int bogusEntries = 0; // slots of 0.0.0.0 or port 0, left out of entries
    QString problem;      // what was wrong with the datagram; entries before it are kept

    int count() const { return int(entries.size()); }
};

} // namespace vantix
