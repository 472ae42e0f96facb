// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "filters/FilterDiagnostic.h"

#include <QString>

namespace vantix {

// The filter editor's "Test Code": compile the text and run DoFilter once
// on a made-up server, so that both compile and run-time faults show.
class FilterTestCompile
{
public:
    static constexpr const char *kBanner = "Pascal/Delphi Code Parser v1.1 [System unit enabled]";
    static constexpr const char *kCompiledOk = "Compiled OK!";

    struct Result
    {
        bool passed = false;    // compiled and ran without error
        bool usesRules = false; // the rules-used flag recomputed from the text
        FilterDiagnostic error; // where the editor puts its caret
        QString resultLine;     // "Compiled OK!" or the error text for the result box
    };

    static Result run(const QString &text);
    // "The Vantix Server", 192.168.0.1:27015, ping 34, UK, de_dust, 13/16
    // players with 2 reserved, empty server version, no rules.
    static Tserverdata testRecord();
};

} // namespace vantix
