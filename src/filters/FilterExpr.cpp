// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterExpr.h"

#include "filters/FilterStmt.h"

#include <cmath>

namespace vantix {

namespace {

// Reached only when a node is read through an eval method its type does not serve; the message
// names the node's declared type.
[[noreturn]] void wrongType(const Expr &e)
{
    throwRuntime(
        e.pos,
        QStringLiteral("Internal error: value of type %1 read as another type").arg(filterTypeName(e.type)));
}

// 32-bit integers wrap around, as the scripts' Integer always has.
qint32 wrap(qint64 v)
{
    // Going through unsigned 64-bit, then unsigned 32-bit, keeps the low 32 bits. For example
    // 2147483647 + 1 = 2147483648 becomes bit pattern 0x80000000 and reads back as -2147483648.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(v)));
}

// Shared by the Int, Real and Text comparison paths; QByteArray compares byte by byte. Any
// non-comparison operator yields false.
template <typename T> bool compare(BinaryOp op, const T &a, const T &b)
{
    switch (op) {
    case BinaryOp::Eq:
        return a == b;
    case BinaryOp::Ne:
        return a != b;
    case BinaryOp::Lt:
        return a < b;
    case BinaryOp::Gt:
        return a > b;
    case BinaryOp::Le:
        return a <= b;
    case BinaryOp::Ge:
        return a >= b;
    default:
        return false;
    }
}

bool isComparison(BinaryOp op)
{
    // Relies on the enum order: Eq..Ge are the last members of BinaryOp, so any operator added
    // after Ge would also count as a comparison.
    return op >= BinaryOp::Eq;
}

Frame &frameOf(const VarRef &ref, ExecContext &ctx)
{
    // Globals live in ctx.globals, everything else in the current call's frame; ref.slot indexes
    // the array for the variable's type.
    return ref.global ? ctx.globals : *ctx.frame;
}

} // namespace

qint32 Expr::evalInt(ExecContext &) const
{
    wrongType(*this);
}

// An Integer node read as Real is widened through its own evalInt.
double Expr::evalReal(ExecContext &ctx) const
{
    if (type == FType::Integer)
        return double(evalInt(ctx));
    wrongType(*this);
}

QByteArray Expr::evalStr(ExecContext &ctx) const
{
    // Char nodes carry their code as an int; read as text they give a one-byte string.
    if (type == FType::Char)
        return QByteArray(1, char(evalInt(ctx)));
    wrongType(*this);
}

ExprPtr LiteralExpr::integer(qint32 v, SourcePos pos, FType type)
{
    auto e = std::make_unique<LiteralExpr>(type, pos);
    e->i = v;
    return e;
}

ExprPtr LiteralExpr::real(double v, SourcePos pos)
{
    auto e = std::make_unique<LiteralExpr>(FType::Real, pos);
    e->r = v;
    return e;
}

ExprPtr LiteralExpr::text(const QByteArray &v, SourcePos pos)
{
    // One-byte text becomes a Char literal. The unsigned char cast keeps high bytes positive, so
    // byte 0xE9 gives 233, not -23. Empty and longer texts stay String.
    if (v.size() == 1)
        return integer(static_cast<unsigned char>(v.at(0)), pos, FType::Char);
    auto e = std::make_unique<LiteralExpr>(FType::String, pos);
    e->s = v;
    return e;
}

qint32 VarExpr::evalInt(ExecContext &ctx) const
{
    // Boolean and Char variables share the ints array with Integer ones.
    return frameOf(ref, ctx).ints[size_t(ref.slot)];
}

double VarExpr::evalReal(ExecContext &ctx) const
{
    const Frame &f = frameOf(ref, ctx);
    return type == FType::Real ? f.reals[size_t(ref.slot)] : double(f.ints[size_t(ref.slot)]);
}

QByteArray VarExpr::evalStr(ExecContext &ctx) const
{
    const Frame &f = frameOf(ref, ctx);
    // A Char variable stores its code in ints, so it is rebuilt as one byte.
    return type == FType::String ? f.strs[size_t(ref.slot)] : QByteArray(1, char(f.ints[size_t(ref.slot)]));
}

qint32 UnaryExpr::evalInt(ExecContext &ctx) const
{
    const qint32 v = operand->evalInt(ctx);
    // Negation goes through 64 bits, so -(-2147483648) wraps back to -2147483648 instead of
    // overflowing.
    if (op == UnaryOp::Negate)
        return wrap(-qint64(v));
    // On Boolean, not is logical (0 to 1). On Integer it is the bitwise complement, e.g. not 5 =
    // -6.
    return type == FType::Boolean ? (v == 0 ? 1 : 0) : ~v;
}

double UnaryExpr::evalReal(ExecContext &ctx) const
{
    if (type == FType::Real)
        return -operand->evalReal(ctx);
    return double(evalInt(ctx));
}

qint32 BinaryExpr::evalInt(ExecContext &ctx) const
{
    // The compiler's kind picks how both operands are read. An Integer compared with a Real thus
    // goes through the Real path; the result is always 0 or 1.
    if (isComparison(op)) {
        switch (kind) {
        case OperandKind::Int:
            return compare(op, left->evalInt(ctx), right->evalInt(ctx)) ? 1 : 0;
        case OperandKind::Real:
            return compare(op, left->evalReal(ctx), right->evalReal(ctx)) ? 1 : 0;
        case OperandKind::Text: {
            const QByteArray a = left->evalStr(ctx);
            const QByteArray b = right->evalStr(ctx);
            // The cost is charged before comparing, as the length of the shorter text.
            ctx.chargeWork(std::min(a.size(), b.size()), pos);
            return compare(op, a, b) ? 1 : 0;
        }
        }
    }
    // Operands are widened to 64 bits so Add, Sub and Mul cannot overflow before wrap. For example
    // 65536 * 65536 = 4294967296 wraps to 0.
    const qint64 a = left->evalInt(ctx);
    const qint64 b = right->evalInt(ctx);
    switch (op) {
    case BinaryOp::Add:
        return wrap(a + b);
    case BinaryOp::Sub:
        return wrap(a - b);
    case BinaryOp::Mul:
        return wrap(a * b);
    case BinaryOp::IntDiv:
        if (b == 0)
            throwRuntime(pos, QStringLiteral("Division by zero"));
        // This is C++ truncating division: -7 div 2 = -3 and -7 mod 2 = -1. -2147483648 div -1
        // gives 2147483648 in 64 bits, and wrap turns it back into -2147483648.
        return wrap(a / b);
    case BinaryOp::Mod:
        if (b == 0)
            throwRuntime(pos, QStringLiteral("Division by zero"));
        return wrap(a % b);
    case BinaryOp::Shl:
        // Shifts act on the unsigned 32-bit pattern, so shr is logical (-1 shr 28 = 15). The count
        // is masked to 5 bits, so shl 32 equals shl 0.
        return static_cast<qint32>(static_cast<quint32>(a) << (b & 31));
    case BinaryOp::Shr:
        return static_cast<qint32>(static_cast<quint32>(a) >> (b & 31));
    case BinaryOp::BitAnd:
        // The operands are sign-extended 32-bit values, so the low 32 bits of the 64-bit result
        // equal the 32-bit operation.
        return qint32(a & b);
    case BinaryOp::BitOr:
        return qint32(a | b);
    case BinaryOp::BitXor:
        return qint32(a ^ b);
    case BinaryOp::BoolXor:
        // Each side is reduced to its truth first, so any non-zero value counts as true.
        return (a != 0) != (b != 0) ? 1 : 0;
    default:
        wrongType(*this);
    }
}

double BinaryExpr::evalReal(ExecContext &ctx) const
{
    if (type != FType::Real)
        return double(evalInt(ctx));
    const double a = left->evalReal(ctx);
    const double b = right->evalReal(ctx);
    switch (op) {
    case BinaryOp::Add:
        return a + b;
    case BinaryOp::Sub:
        return a - b;
    case BinaryOp::Mul:
        return a * b;
    case BinaryOp::Divide:
        // Real division by zero raises a runtime error rather than giving an infinity; the test
        // also catches -0.0.
        if (b == 0)
            throwRuntime(pos, QStringLiteral("Division by zero"));
        return a / b;
    default:
        wrongType(*this);
    }
}

QByteArray BinaryExpr::evalStr(ExecContext &ctx) const
{
    // Only string concatenation is evaluated as text here.
    if (op != BinaryOp::Add || type != FType::String)
        wrongType(*this);
    QByteArray out = left->evalStr(ctx);
    out += right->evalStr(ctx);
    // The charge is the length of the joined result, made after it is built.
    ctx.chargeText(out.size(), pos);
    return out;
}

qint32 LogicalExpr::evalInt(ExecContext &ctx) const
{
    const bool a = left->evalInt(ctx) != 0;
    // And stops on a false left side and or stops on a true one, returning that side's truth;
    // otherwise the result is the right side's truth.
    if (isAnd ? !a : a)
        return a ? 1 : 0;
    return right->evalInt(ctx) != 0 ? 1 : 0;
}

bool SetExpr::contains(qint32 value, ExecContext &ctx) const
{
    // A folded set holds only 0..255, so any other value is never a member.
    if (bits)
        return value >= 0 && value < 256 && bits->test(size_t(value));
    // Unfolded elements are evaluated at run time in order and the first match returns. A range's
    // upper bound is evaluated only once value >= a; a range like 5..3 matches nothing.
    for (const auto &[lo, hi] : ranges) {
        const qint32 a = lo->evalInt(ctx);
        if (!hi) {
            if (a == value)
                return true;
        } else if (value >= a && value <= hi->evalInt(ctx)) {
            return true;
        }
    }
    return false;
}

bool SetExpr::isPure() const
{
    if (bits)
        return true;
    for (const auto &[lo, hi] : ranges)
        if (!lo->isPure() || (hi && !hi->isPure()))
            return false;
    return true;
}

// Folds only when every element is a literal. One variable element or an out-of-range bound leaves
// the whole set as ranges. For example [1, 3..5] sets bits 1, 3, 4 and 5.
void SetExpr::fold()
{
    if (bits)
        return;
    Bits b;
    for (const auto &[lo, hi] : ranges) {
        if (!lo->isLiteral() || (hi && !hi->isLiteral()))
            return;
        // Literals never read the context, so an empty one is enough.
        ExecContext none;
        const qint32 a = lo->evalInt(none);
        const qint32 z = hi ? hi->evalInt(none) : a;
        if (a < 0 || z > 255)
            return; // left for the run, where out-of-range members simply never match
        for (qint32 v = a; v <= z; ++v)
            b.set(size_t(v));
    }
    // After ranges are cleared, contains and isPure take the bits path.
    bits = std::make_shared<const Bits>(b);
    ranges.clear();
}

qint32 IndexExpr::evalInt(ExecContext &ctx) const
{
    // The text is evaluated before the index. s[1] is the first byte, and any index into an empty
    // text fails.
    const QByteArray s = text->evalStr(ctx);
    const qint32 i = index->evalInt(ctx);
    if (i < 1 || i > s.size())
        throwRuntime(pos, QStringLiteral("Index %1 is out of range 1..%2").arg(i).arg(s.size()));
    return static_cast<unsigned char>(s.at(i - 1));
}

void UnresolvedExpr::fail() const
{
    throwRuntime(pos, QStringLiteral("Unknown identifier '%1'").arg(name));
}

Frame *UserCallExpr::call(ExecContext &ctx) const
{
    // Arguments are read in the caller's frame before the callee's exists.
    qint32 ints[8];
    double reals[8];
    QByteArray strs[8];
    const size_t n = args.size();
    for (size_t i = 0; i < n; ++i) {
        const VarRef &p = fn->params[i];
        if (p.type == FType::String)
            strs[i] = args[i]->evalStr(ctx);
        else if (p.type == FType::Real)
            reals[i] = args[i]->evalReal(ctx);
        else
            ints[i] = args[i]->evalInt(ctx);
    }
    Frame *caller = ctx.frame;
    // Any exception before ctx.frame is switched still leaves the caller's frame current.
    Frame *callee = ctx.enterCall(pos);
    callee->reset(fn->layout);
    // Parameters go to their slots in the fresh frame; strings are moved, not copied.
    for (size_t i = 0; i < n; ++i) {
        const VarRef &p = fn->params[i];
        if (p.type == FType::String)
            callee->strs[size_t(p.slot)] = std::move(strs[i]);
        else if (p.type == FType::Real)
            callee->reals[size_t(p.slot)] = reals[i];
        else
            callee->ints[size_t(p.slot)] = ints[i];
    }
    ctx.frame = callee;
    try {
        fn->body->exec(ctx);
    } catch (...) {
        ctx.frame = caller;
        ctx.leaveCall();
        throw;
    }
    // Resets the control flow so an exit inside the body ends only this call, not the caller's
    // statements.
    ctx.flow = ExecContext::Flow::Normal;
    ctx.frame = caller;
    return callee;
}

qint32 UserCallExpr::evalInt(ExecContext &ctx) const
{
    const Frame *f = call(ctx);
    // A procedure (Void) yields 0. The result is read before leaveCall because the frame is no
    // longer the caller's after it.
    const qint32 v = fn->returnType == FType::Void ? 0 : f->ints[size_t(fn->result.slot)];
    ctx.leaveCall();
    return v;
}

double UserCallExpr::evalReal(ExecContext &ctx) const
{
    // A non-Real result is read as an int and widened.
    if (fn->returnType != FType::Real)
        return double(evalInt(ctx));
    const Frame *f = call(ctx);
    const double v = f->reals[size_t(fn->result.slot)];
    ctx.leaveCall();
    return v;
}

QByteArray UserCallExpr::evalStr(ExecContext &ctx) const
{
    // A Char-returning function is read as its code and turned into one byte.
    if (fn->returnType == FType::Char)
        return QByteArray(1, char(evalInt(ctx)));
    Frame *f = call(ctx);
    // The result string is moved out, since the frame is left right after.
    QByteArray v = std::move(f->strs[size_t(fn->result.slot)]);
    ctx.leaveCall();
    return v;
}

QByteArray valueAsText(const Expr &e, ExecContext &ctx)
{
    // Integers are printed in decimal, Booleans as True or False, and Reals with 15 significant
    // digits in 'g' form (0.1 gives "0.1", 1e20 gives "1e+20"). Any other type gives empty text.
    switch (e.type) {
    case FType::String:
    case FType::Char:
    case FType::Any:
        return e.evalStr(ctx);
    case FType::Integer:
        return QByteArray::number(e.evalInt(ctx));
    case FType::Boolean:
        return e.evalInt(ctx) ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
    case FType::Real:
        return QByteArray::number(e.evalReal(ctx), 'g', 15);
    default:
        return {};
    }
}

} // namespace vantix
