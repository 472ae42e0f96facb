// SPDX-License-Identifier: GPL-3.0-or-later
// Every reply parser on the same bytes, as sent, and the bounded reader's
// reads one after another. Seeds: fuzz/corpus/fuzz_parsers (the fixtures).
#include "parsing/ByteReader.h"
#include "parsing/ParserRegistry.h"

#include <cstddef>
#include <cstdint>

using namespace vantix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy: a read past the reply is a read past the heap block.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Tpacket packet;
    packet.data = bytes;
    packet.ip = "127.0.0.1";
    packet.port = 27960;
    packet.time = QDateTime::fromMSecsSinceEpoch(0);

    ParseContext context;
    context.country = [](const QByteArray &) { return QByteArray("DE"); };
    // A caller that keeps neither rules nor players reads replies by other
    // paths; the same bytes must get the same verdict both ways.
    ParseContext lean = context;
    lean.keepRules = false;
    lean.keepPlayers = false;
    for (const ParserRow &row : ParserRegistry::rows()) {
        if (!row.parse)
            continue;
        const ParseResult result = ParserRegistry::parse(row, packet, context);
        if (result.verdict == ParseVerdict::Parsed && !result.record)
            __builtin_trap();
        if (result.verdict != ParseVerdict::Parsed && result.record)
            __builtin_trap();
        const ParseResult leanResult = ParserRegistry::parse(row, packet, lean);
        if (leanResult.verdict != result.verdict)
            __builtin_trap();
        if (result.record && leanResult.record && result.record->actplayers != leanResult.record->actplayers)
            __builtin_trap();
    }

    ByteReader reader(bytes);
    while (!reader.atEnd()) {
        switch (reader.u8() % 8) {
        case 0:
            reader.u16();
            break;
        case 1:
            reader.f32();
            break;
        case 2:
            reader.cstring();
            break;
        case 3:
            reader.pascal();
            break;
        case 4:
            reader.untilOrRest("\\\\");
            break;
        case 5:
            reader.skip(reader.peek());
            break;
        case 6:
            reader.u64();
            break;
        default:
            reader.until('\n');
            break;
        }
        if (reader.pos() > bytes.size())
            __builtin_trap();
    }
    return 0;
}
