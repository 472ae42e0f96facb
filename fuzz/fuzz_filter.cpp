// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles random text as a filter and runs whatever compiles, on a server
// with rules and on a placeholder. Seeds: data/filters/*.flt.
#include "filters/FilterScript.h"

#include <cstddef>
#include <cstdint>

using namespace vantix;

namespace {

Tserverdata richServer()
{
    Tpacket p;
    p.ip = "127.0.0.1";
    p.port = 27960;
    p.ping = 42;
    Tserverdata s = Tserverdata::fromPacket(p);
    s.hostname = "Fuzz Clan Server";
    s.map = "q3dm17";
    s.actplayers = 3;
    s.maxplayers = 12;
    s.addRule("sv_maxrate", "20000");
    s.addRule("Motd", "hello world");
    s.addRule("num", "abc");
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static const Tserverdata rich = richServer();
    static const Tserverdata placeholder = Tserverdata::masterPlaceholder("10.0.0.1", 27960, "Q3");
    QString source = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    // Odd first byte: the text is a DoFilter body, which reaches the
    // evaluator far more often than a whole random unit does.
    if (size > 0 && (data[0] & 1))
        source =
            QStringLiteral(
                "unit U;\nfunction DoFilter: boolean;\nvar i, n: integer; s: string; c: char;\nbegin\n") +
            source.mid(1) + QStringLiteral("\nend;\nend.");
    FilterDiagnostic error;
    auto script = FilterScript::compile(source, &error);
    if (!script) {
        // Every compile error has a place in the text.
        if (error.message.isEmpty() || error.line < 1 || error.column < 1)
            __builtin_trap();
        return 0;
    }
    script->setStepLimit(20'000);
    script->run(rich);
    script->run(placeholder);
    return 0;
}
