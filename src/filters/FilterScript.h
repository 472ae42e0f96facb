// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "filters/FilterDiagnostic.h"

#include <QString>
#include <memory>
#include <optional>

namespace vantix {

struct FilterProgram;
class ExecContext;

// What one run of DoFilter produced.
struct FilterOutcome
{
    bool passed = false;                      // DoFilter's result; false after an error
    FilterDiagnostic error;                   // empty when the script ran to its end
    std::optional<QString> commandline;       // last value assigned to VX_commandline
    std::optional<QString> commandlineAppend; // last value assigned to VX_commandline_append

    bool ok() const { return error.isEmpty(); }
};

// A filter script compiled once and run against many records. Names are
// bound to record fields when compiling, so a run does no lookups by name.
// Not thread-safe: each thread compiles its own instance.
class FilterScript
{
public:
    // Null with *error (line and column) when the text does not compile.
    static std::unique_ptr<FilterScript> compile(const QString &source, FilterDiagnostic *error = nullptr);
    ~FilterScript();
    FilterScript(const FilterScript &) = delete;
    FilterScript &operator=(const FilterScript &) = delete;

    // Runs DoFilter with the record as subject. Any run-time error (unknown
    // identifier, failed conversion, division by zero, step limit) makes the
    // result false and is reported in the outcome.
    FilterOutcome run(const Tserverdata &server);
    // The same, reduced to the verdict.
    bool passes(const Tserverdata &server);

    // Whether the text uses prefixed rule identifiers (rulematch_ ...).
    bool usesRules() const;
    // Statements (and loop turns) one run may take before it is stopped.
    void setStepLimit(qint64 steps);

private:
    FilterScript();
    bool execute(const Tserverdata &server, FilterDiagnostic *error);

    std::unique_ptr<FilterProgram> m_program;
    std::unique_ptr<ExecContext> m_ctx;
};

} // namespace vantix
