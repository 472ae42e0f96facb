// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "filters/FilterScript.h"

#include <QString>
#include <gtest/gtest.h>

namespace vantix::test {

// A whole filter unit around declarations and a body.
inline QString filterUnit(const QString &body, const QString &decls = {})
{
    // The body lands between DoFilter's begin and end, and decls land between the function header
    // and begin, so decls can hold var or const sections local to DoFilter. For example, the body
    // "result := true;" gives "unit FilterServerlist; function DoFilter: boolean; begin result :=
    // true; end; end.".
    return QStringLiteral("unit FilterServerlist;\n  function DoFilter: boolean;\n") + decls +
           QStringLiteral("  begin\n") + body + QStringLiteral("\n  end;\nend.\n");
}

// A server as a Quake 3 reply describes it.
inline Tserverdata sampleServer()
{
    Tpacket p;
    p.ip = "127.0.0.1";
    p.port = 27960;
    p.ping = 42;
    p.time = QDateTime::currentDateTime();
    Tserverdata s = Tserverdata::fromPacket(p);
    // Other tests depend on this exact text. It has length 19, 'P' at index 1, "OA" at position 6,
    // and it contains "clan" once lower-cased, so editing it breaks several table rows and the
    // recursion test.
    s.hostname = "Peer OA Clan Server";
    s.country = "DE";
    s.map = "oasago2";
    s.gametype = "Q3";
    s.modtype = "baseoa";
    s.modname = "OpenArena";
    s.serverver = "ioq3 1.36";
    s.passworded = 0;
    s.actplayers = 3;
    s.maxplayers = 12;
    s.resplayers = 0;
    s.servertype = 'd';
    s.ostype = 'l';
    s.anticheat = "";
    // The sample carries three rules. Tests that need a precise rule set clear them first.
    s.addRule("sv_maxrate", "20000");
    s.addRule("g_gametype", "0");
    s.addRule("Version", "ioq3 1.36");
    return s;
}

inline FilterOutcome runFilter(const QString &source, const Tserverdata &server)
{
    // On a compile failure, ADD_FAILURE records a non-fatal failure with the diagnostic and the
    // full source, then returns a default outcome. A table loop therefore goes on to its next row
    // instead of aborting the test.
    FilterDiagnostic error;
    auto script = FilterScript::compile(source, &error);
    if (!script) {
        ADD_FAILURE() << "does not compile: " << error.toString().toStdString() << "\n"
                      << source.toStdString();
        return {};
    }
    return script->run(server);
}

} // namespace vantix::test
