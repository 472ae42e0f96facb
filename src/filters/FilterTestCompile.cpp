// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterTestCompile.h"

#include "filters/FilterRuleNames.h"
#include "filters/FilterScript.h"

#include <QDateTime>

namespace vantix {

Tserverdata FilterTestCompile::testRecord()
{
    // Only the packet fields are set here; fromPacket derives the record from them. The time is
    // the current time, so it differs between calls.
    Tpacket packet;
    packet.ip = "192.168.0.1";
    packet.port = 27015;
    packet.ping = 34;
    packet.time = QDateTime::currentDateTime();
    Tserverdata s = Tserverdata::fromPacket(packet);
    s.hostname = "The Vantix Server";
    s.country = "UK";
    s.map = "de_dust";
    s.actplayers = 13;
    s.maxplayers = 16;
    s.resplayers = 2;
    s.serverver = "";
    return s;
}

FilterTestCompile::Result FilterTestCompile::run(const QString &text)
{
    Result r;
    r.usesRules = FilterRuleNames::usesRules(text);
    auto script = FilterScript::compile(text, &r.error);
    // A compile failure already filled r.error. After a successful compile, the run's error (empty
    // if DoFilter ran to its end) replaces it.
    if (script) {
        const FilterOutcome outcome = script->run(testRecord());
        r.error = outcome.error;
    }
    // passed means no compile or run-time error. DoFilter's verdict in outcome.passed is not used.
    r.passed = r.error.isEmpty();
    r.resultLine = r.passed ? QString::fromLatin1(kCompiledOk) : r.error.toString();
    return r;
}

} // namespace vantix
