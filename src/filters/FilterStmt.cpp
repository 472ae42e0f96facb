// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterStmt.h"

namespace vantix {

namespace {

using Flow = ExecContext::Flow;

Frame &frameOf(const VarRef &ref, ExecContext &ctx)
{
    return ref.global ? ctx.globals : *ctx.frame;
}

// Picks the slot array from the target's declared type: String and Real have their own arrays, and
// every other type (Integer, Char, Boolean among them) is kept in the ints array and evaluated
// with evalInt.
void store(const VarRef &target, const Expr &value, ExecContext &ctx)
{
    Frame &f = frameOf(target, ctx);
    switch (target.type) {
    case FType::String:
        f.strs[size_t(target.slot)] = value.evalStr(ctx);
        break;
    case FType::Real:
        f.reals[size_t(target.slot)] = value.evalReal(ctx);
        break;
    default:
        f.ints[size_t(target.slot)] = value.evalInt(ctx);
        break;
    }
}

// Runs a loop body and tells whether the loop goes on.
bool runBody(const Stmt &body, ExecContext &ctx)
{
    body.exec(ctx);
    switch (ctx.flow) {
    case Flow::Normal:
        return true;
    case Flow::Continue:
        ctx.flow = Flow::Normal;
        return true;
    case Flow::Break:
        ctx.flow = Flow::Normal;
        return false;
    case Flow::Exit:
        return false;
    }
    return false;
}

} // namespace

// Charges no step of its own. It stops at the first statement that leaves flow other than Normal
// and leaves the flag for the enclosing loop or call to handle.
void BlockStmt::exec(ExecContext &ctx) const
{
    for (const auto &s : body) {
        s->exec(ctx);
        if (ctx.flow != Flow::Normal)
            return;
    }
}

void AssignStmt::exec(ExecContext &ctx) const
{
    // Each executed statement counts one step toward the limit set with
    // FilterScript::setStepLimit.
    ctx.step(pos);
    store(target, *value, ctx);
}

void AssignIndexStmt::exec(ExecContext &ctx) const
{
    ctx.step(pos);
    // The index is evaluated before the value. The value is cut to its low 8 bits by the char
    // conversion.
    const qint32 i = index->evalInt(ctx);
    const char c = char(value->evalInt(ctx));
    QByteArray &s = frameOf(target, ctx).strs[size_t(target.slot)];
    // Indexes start at 1. For s = "abc", i = 3 writes s[2] and i = 4 raises "Index 4 is out of
    // range 1..3". An empty string rejects every index.
    if (i < 1 || i > s.size())
        throwRuntime(pos, QStringLiteral("Index %1 is out of range 1..%2").arg(i).arg(s.size()));
    s[i - 1] = c;
}

void AssignCommandLineStmt::exec(ExecContext &ctx) const
{
    ctx.step(pos);
    // Each assignment replaces the earlier one, so only the last value of each of the two names
    // reaches the outcome.
    QByteArray text = valueAsText(*value, ctx);
    (append ? ctx.commandlineAppend : ctx.commandline) = std::move(text);
}

void FailStmt::exec(ExecContext &) const
{
    // Charges no step and always raises its message at its own position, so the failure happens
    // only if the statement is actually reached.
    throwRuntime(pos, message);
}

void CallStmt::exec(ExecContext &ctx) const
{
    ctx.step(pos);
    // The evaluator matching the call's type is used so that the call's side effects happen. The
    // result is dropped.
    switch (call->type) {
    case FType::String:
        call->evalStr(ctx);
        break;
    case FType::Real:
        call->evalReal(ctx);
        break;
    default:
        call->evalInt(ctx);
        break;
    }
}

void IfStmt::exec(ExecContext &ctx) const
{
    ctx.step(pos);
    // Any nonzero value counts as true. A branch may be null, which means an empty branch.
    if (cond->evalInt(ctx) != 0) {
        if (then)
            then->exec(ctx);
    } else if (otherwise) {
        otherwise->exec(ctx);
    }
}

void WhileStmt::exec(ExecContext &ctx) const
{
    while (true) {
        // A step is charged on every test of the condition, so a loop with an empty body still
        // reaches the step limit.
        ctx.step(pos);
        if (cond->evalInt(ctx) == 0)
            return;
        if (body && !runBody(*body, ctx))
            return;
    }
}

// The body runs at least once, and the loop ends when the condition becomes true, unlike While.
// Continue skips the rest of the body but still tests the condition; Exit returns without testing
// it.
void RepeatStmt::exec(ExecContext &ctx) const
{
    while (true) {
        ctx.step(pos);
        for (const auto &s : body) {
            s->exec(ctx);
            if (ctx.flow != Flow::Normal)
                break;
        }
        if (ctx.flow == Flow::Continue) {
            ctx.flow = Flow::Normal;
        } else if (ctx.flow == Flow::Break) {
            ctx.flow = Flow::Normal;
            return;
        } else if (ctx.flow == Flow::Exit) {
            return;
        }
        if (cond->evalInt(ctx) != 0)
            return;
    }
}

void ForStmt::exec(ExecContext &ctx) const
{
    // One step is charged for the setup and one for each turn. For 1 to 0 (or 0 downto 1), only
    // the setup step is charged and the variable is never written.
    ctx.step(pos);
    // Bounds are read once, before the first pass.
    const qint64 first = from->evalInt(ctx);
    const qint64 last = to->evalInt(ctx);
    if (down ? first < last : first > last)
        return;
    // The counter v lives here, so assignments to the loop variable inside the body do not change
    // how many turns run. With 1 to 3 the variable takes 1, 2, 3. The loop stops by testing v ==
    // last after the body, so the variable keeps the last value and v never steps past a bound at
    // the edge of the qint32 range.
    for (qint64 v = first;; v += down ? -1 : 1) {
        ctx.step(pos);
        frameOf(this->var, ctx).ints[size_t(this->var.slot)] = qint32(v);
        if (body && !runBody(*body, ctx))
            return;
        if (v == last)
            return;
    }
}

void CaseStmt::exec(ExecContext &ctx) const
{
    ctx.step(pos);
    if (textSelector) {
        // Work is charged by the selector's length. Texts match by exact, case-sensitive byte
        // equality.
        const QByteArray s = selector->evalStr(ctx);
        ctx.chargeWork(s.size(), pos);
        // Branches are tried in order, and the first branch holding a match runs. A later
        // duplicate label is never reached.
        for (const auto &b : branches)
            for (const auto &t : b.texts)
                if (t == s) {
                    if (b.body)
                        b.body->exec(ctx);
                    return;
                }
    } else {
        // Ranges are inclusive: a pair (5, 9) matches 5, 6, 7, 8 and 9.
        const qint32 v = selector->evalInt(ctx);
        for (const auto &b : branches)
            for (const auto &[lo, hi] : b.ranges)
                if (v >= lo && v <= hi) {
                    if (b.body)
                        b.body->exec(ctx);
                    return;
                }
    }
    // Runs only when no branch matched. A matching branch with a null body does nothing and still
    // skips otherwise.
    if (otherwise)
        otherwise->exec(ctx);
}

void FlowStmt::exec(ExecContext &ctx) const
{
    ctx.step(pos);
    // Only sets the flag. BlockStmt, runBody and RepeatStmt do the unwinding.
    switch (kind) {
    case FlowKind::Exit:
        ctx.flow = Flow::Exit;
        break;
    case FlowKind::Break:
        ctx.flow = Flow::Break;
        break;
    case FlowKind::Continue:
        ctx.flow = Flow::Continue;
        break;
    }
}

void ProcStmt::exec(ExecContext &ctx) const
{
    ctx.step(pos);
    Frame &f = frameOf(target, ctx);
    switch (id) {
    case ProcId::Inc:
    case ProcId::Dec: {
        // Without an argument the step is 1. The sum is formed in 64 bits and then wrapped to 32
        // bits, so Inc on 2147483647 gives -2147483648. A Char target is masked to 0..255, so Dec
        // on a Char 0 gives 255.
        const qint64 by = args.empty() ? 1 : args[0]->evalInt(ctx);
        qint32 &v = f.ints[size_t(target.slot)];
        qint64 next = id == ProcId::Inc ? qint64(v) + by : qint64(v) - by;
        if (target.type == FType::Char)
            next &= 0xFF;
        v = static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(next)));
        break;
    }
    case ProcId::Delete: {
        // Delete uses a 1-based index. An index outside 1..size or a count below 1 leaves the
        // string unchanged. The count is clipped at the end, so "abcdef" with index 3 and count 10
        // becomes "ab".
        const qint64 index = args[0]->evalInt(ctx);
        const qint64 count = args[1]->evalInt(ctx);
        QByteArray &s = frameOf(target, ctx).strs[size_t(target.slot)];
        if (index >= 1 && index <= s.size() && count > 0)
            s.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size() - index + 1)));
        break;
    }
    case ProcId::Insert: {
        // The inserted text is evaluated before the index. The index is then clamped to 1..size+1:
        // 0 inserts at the front, and for "abc" an index of 9 appends, giving "abcX" for "X". The
        // resulting length is charged before the insert.
        const QByteArray piece = args[0]->evalStr(ctx);
        qint64 index = args[1]->evalInt(ctx);
        QByteArray &s = frameOf(target, ctx).strs[size_t(target.slot)];
        index = std::clamp<qint64>(index, 1, s.size() + 1);
        ctx.chargeText(s.size() + piece.size(), pos);
        s.insert(qsizetype(index - 1), piece);
        break;
    }
    }
}

} // namespace vantix
