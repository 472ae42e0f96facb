// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"
#include "parsing/RecordSink.h"

#include <QByteArrayView>
#include <span>
#include <string_view>

namespace vantix {

// A reply parser: bytes in, an owned record out. Null means the reply was
// understood but carries nothing to place (a players reply listing nobody, a
// bare GameSpy trailer). Throws ParseError on a malformed reply. Pure: no
// globals, safe on any number of threads at once.
using ReplyParser = ServerPtr (*)(const Tpacket &packet, const ParseContext &context);

// What a type's parser yields, which decides its post-update.
enum class ReplyShape {
    Server,      // a full record that replaces the listed one
    RulesOnly,   // merged into the listed record
    PlayersOnly, // replaces the listed record's players
    MasterList,  // decoded by the MasterListParser of the master-list subsystem
};

// One protocol: one row. Adding a reply type is one row here and one parser
// file pair.
struct ParserRow
{
    std::string_view type;     // type text given by the packet identifier
    ReplyParser parse;         // null for MasterList rows
    int failureCode;           // error code reported on failure; 0 = not reported
    ReplyShape shape;
    ServerResultKind directKind; // detail-panel kind for a direct reply
    bool buddyCheckListed;       // buddy check after a list update / players merge
    bool buddyCheckDirect;       // buddy check after a direct reply
};

enum class ParseVerdict {
    Parsed,  // record holds the result
    Nothing, // understood, nothing to place
    Failed,  // malformed; error says why
};

struct ParseResult
{
    ParseVerdict verdict = ParseVerdict::Failed;
    ServerPtr record;
    QString error;
};

class ParserRegistry
{
public:
    // Every row, server replies and master lists alike.
    static std::span<const ParserRow> rows();
    // The row for a type text, or null (empty and unknown types).
    static const ParserRow *find(QByteArrayView type);
    // Runs the row's parser inside its failure trap. MasterList rows are not
    // run here (they yield Failed with an explanation).
    static ParseResult parse(const ParserRow &row, const Tpacket &packet, const ParseContext &context);
};

} // namespace vantix
