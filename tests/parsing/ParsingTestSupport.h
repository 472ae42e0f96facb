// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParserRegistry.h"
#include "support/TestData.h"

#include <QStringList>
#include <string_view>

namespace vantix::test {

using namespace std::literals;

// Bytes of a literal that may hold zero bytes: bytesOf("a\0b"sv).
inline QByteArray bytesOf(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

inline Tpacket packetOf(const QByteArray &data, int port = 27015)
{
    Tpacket p;
    p.data = data;
    p.ip = "127.0.0.1";
    p.port = port;
    p.ping = 42;
    p.time = QDateTime::currentDateTime();
    return p;
}

inline ParseResult parseAs(const char *type, const QByteArray &data, const ParseContext &context = {})
{
    const ParserRow *row = ParserRegistry::find(type);
    if (!row) {
        ParseResult missing;
        missing.error = QStringLiteral("no row");
        return missing;
    }
    return ParserRegistry::parse(*row, packetOf(data), context);
}

// Split replies the way the identifier hands them over once complete: every
// part's payload after its split header, in part order.
inline QByteArray joinSplit(const QStringList &files, int headerSize)
{
    QByteArray whole;
    for (const QString &file : files)
        whole += readData(file).mid(headerSize);
    return whole;
}
constexpr int kGoldSrcSplitHeader = 9; // FE FF FF FF, id, packet byte
constexpr int kSourceSplitHeader = 12; // FE FF FF FF, id, total, number, size

// GameSpy parts, concatenated in arrival order, closed by the mark the
// identifier appends to a reassembled reply.
inline QByteArray joinGameSpy(const QStringList &files)
{
    QByteArray whole;
    for (const QString &file : files)
        whole += readData(file);
    if (files.size() > 1)
        whole += char(0xFF);
    return whole;
}

// Our GameSpy 2 request id is 04 05 06 07; the public captures echo the id
// of the tool that made them.
inline QByteArray gameSpy2Reply(const QString &details, const QString &players)
{
    QByteArray whole = readData(details);
    whole.replace(1, 4, QByteArray("\x04\x05\x06\x07", 4));
    if (!players.isEmpty())
        whole += readData(players).mid(5);
    return whole;
}

} // namespace vantix::test
