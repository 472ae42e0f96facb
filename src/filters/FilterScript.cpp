// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterScript.h"

#include "filters/FilterParser.h"
#include "filters/FilterRuleNames.h"

#include <new>

namespace vantix {

FilterScript::FilterScript() : m_ctx(std::make_unique<ExecContext>()) {}

FilterScript::~FilterScript() = default;

// Lexes, then parses. The rule-prefix scan runs on the raw source so the parser knows whether to
// bind rule identifiers. On failure this returns null and, when error is given, fills it.
std::unique_ptr<FilterScript> FilterScript::compile(const QString &source, FilterDiagnostic *error)
{
    std::vector<FilterToken> tokens;
    FilterDiagnostic diag;
    if (!FilterLexer::tokenize(source, &tokens, &diag)) {
        if (error)
            *error = diag;
        return nullptr;
    }
    FilterParser parser(tokens, FilterRuleNames::usesRules(source));
    auto program = parser.parse(&diag);
    if (!program) {
        if (error)
            *error = diag;
        return nullptr;
    }
    std::unique_ptr<FilterScript> script(new FilterScript());
    script->m_program = std::move(program);
    return script;
}

bool FilterScript::usesRules() const
{
    return m_program->usesRules;
}

void FilterScript::setStepLimit(qint64 steps)
{
    // A zero or negative limit becomes 1.
    m_ctx->stepLimit = std::max<qint64>(1, steps);
}

// The context is reused across runs, so every per-run value is reset first. The top-level frame
// comes from enterCall at depth 0 and is reset to the doFilter layout; its Boolean result sits in
// an integer slot.
bool FilterScript::execute(const Tserverdata &server, FilterDiagnostic *error)
{
    ExecContext &ctx = *m_ctx;
    const UserFunction &fn = *m_program->doFilter;
    ctx.server = &server;
    ctx.budget = ctx.stepLimit;
    ctx.flow = ExecContext::Flow::Normal;
    ctx.depth = 0;
    ctx.commandline.reset();
    ctx.commandlineAppend.reset();
    ctx.globals.reset(m_program->globals);
    try {
        Frame *frame = ctx.enterCall(fn.body->pos);
        frame->reset(fn.layout);
        ctx.frame = frame;
        fn.body->exec(ctx);
        ctx.frame = nullptr;
        ctx.depth = 0;
        // Never assigned, the result stays false.
        return frame->ints[size_t(fn.result.slot)] != 0;
    } catch (const FilterRuntimeError &e) {
        if (error)
            *error = e.diagnostic;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = {QStringLiteral("Out of memory"), 0, 0};
    }
    // A runtime error or running out of memory gives false. Command-line values set before the
    // failure stay in the context for run to report.
    ctx.frame = nullptr;
    ctx.depth = 0;
    return false;
}

FilterOutcome FilterScript::run(const Tserverdata &server)
{
    FilterOutcome out;
    out.passed = execute(server, &out.error);
    // Any error forces a fail and always carries a message, which is "Script failed" when it would
    // otherwise be empty.
    if (!out.error.isEmpty()) {
        out.passed = false;
        if (out.error.message.isEmpty())
            out.error.message = QStringLiteral("Script failed");
    }
    // Command-line values are copied out even when the script failed.
    if (m_ctx->commandline)
        out.commandline = QString::fromLatin1(*m_ctx->commandline);
    if (m_ctx->commandlineAppend)
        out.commandlineAppend = QString::fromLatin1(*m_ctx->commandlineAppend);
    return out;
}

bool FilterScript::passes(const Tserverdata &server)
{
    // Returns only pass or fail; the diagnostic is thrown away.
    FilterDiagnostic ignored;
    return execute(server, &ignored);
}

} // namespace vantix
