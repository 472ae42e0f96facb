// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterTyping.h"

namespace vantix {

namespace {

bool isText(FType t)
{
    // Char counts as text, so '+' on two Chars builds a String.
    return t == FType::String || t == FType::Char;
}

bool isNumeric(FType t)
{
    return t == FType::Integer || t == FType::Real;
}

QString opName(BinaryOp op)
{
    // BitXor and BoolXor both print as "xor", the word the script uses for either.
    switch (op) {
    case BinaryOp::Add:
        return QStringLiteral("+");
    case BinaryOp::Sub:
        return QStringLiteral("-");
    case BinaryOp::Mul:
        return QStringLiteral("*");
    case BinaryOp::Divide:
        return QStringLiteral("/");
    case BinaryOp::IntDiv:
        return QStringLiteral("div");
    case BinaryOp::Mod:
        return QStringLiteral("mod");
    case BinaryOp::Shl:
        return QStringLiteral("shl");
    case BinaryOp::Shr:
        return QStringLiteral("shr");
    case BinaryOp::BitAnd:
        return QStringLiteral("and");
    case BinaryOp::BitOr:
        return QStringLiteral("or");
    case BinaryOp::BitXor:
    case BinaryOp::BoolXor:
        return QStringLiteral("xor");
    case BinaryOp::Eq:
        return QStringLiteral("=");
    case BinaryOp::Ne:
        return QStringLiteral("<>");
    case BinaryOp::Lt:
        return QStringLiteral("<");
    case BinaryOp::Gt:
        return QStringLiteral(">");
    case BinaryOp::Le:
        return QStringLiteral("<=");
    case BinaryOp::Ge:
        return QStringLiteral(">=");
    }
    return {};
}

[[noreturn]] void incompatible(BinaryOp op, const Expr &l, const Expr &r, SourcePos pos)
{
    throwCompile(pos, QStringLiteral("Operator '%1' cannot combine %2 and %3")
                          .arg(opName(op), filterTypeName(l.type), filterTypeName(r.type)));
}

ExprPtr binaryNode(BinaryOp op, OperandKind kind, ExprPtr l, ExprPtr r, FType type, SourcePos pos)
{
    // The node's depth is set first, which can fail the compile. Folding comes after, so an
    // over-deep expression is rejected even if it is constant.
    auto e = std::make_unique<BinaryExpr>(op, kind, std::move(l), std::move(r), type, pos);
    setDepth(*e, {e->left.get(), e->right.get()});
    return foldConstant(std::move(e));
}

} // namespace

void throwCompile(SourcePos pos, const QString &message)
{
    throw FilterCompileError{{message, pos.line, pos.column}};
}

void setDepth(Expr &e, std::initializer_list<const Expr *> children)
{
    // Depth is 1 plus the deepest child, and null children are ignored. For a + b with two leaves
    // of depth 1, the sum gets depth 2.
    int d = 0;
    for (const Expr *c : children)
        if (c)
            d = std::max(d, c->depth);
    e.depth = d + 1;
    if (e.depth > kMaxExprDepth)
        throwCompile(e.pos,
                     QStringLiteral("Expression too complex (more than %1 levels)").arg(kMaxExprDepth));
}

ExprPtr foldConstant(ExprPtr e)
{
    // Only pure, non-literal nodes of the five value types are folded. Anything else is returned
    // as it is.
    if (e->isLiteral() || !e->isPure())
        return e;
    if (e->type != FType::Integer && e->type != FType::Boolean && e->type != FType::Char &&
        e->type != FType::String && e->type != FType::Real)
        return e;
    // Evaluates in a fresh context with its own budget of 1,000,000. The result becomes a literal
    // at the node's position, so later errors still point at the original text.
    ExecContext ctx;
    ctx.budget = 1'000'000;
    try {
        switch (e->type) {
        case FType::String:
            return LiteralExpr::text(e->evalStr(ctx), e->pos);
        case FType::Real:
            return LiteralExpr::real(e->evalReal(ctx), e->pos);
        default:
            return LiteralExpr::integer(e->evalInt(ctx), e->pos, e->type);
        }
    } catch (const FilterRuntimeError &) {
        // 1 div 0 and the like fail when the script runs, as they always have.
        return e;
    }
}

ExprPtr makeBinary(BinaryOp op, ExprPtr l, ExprPtr r, SourcePos pos)
{
    // A name nobody knows fails when reached; its neighbours do not matter.
    if (l->type == FType::Any)
        return l;
    if (r->type == FType::Any)
        return r;
    const FType a = l->type;
    const FType b = r->type;
    switch (op) {
    case BinaryOp::Add:
        // '+' on two texts concatenates and gives a String. Any other pair of types falls through
        // to the numeric rules shared with '-' and '*'.
        if (isText(a) && isText(b))
            return binaryNode(op, OperandKind::Text, std::move(l), std::move(r), FType::String, pos);
        [[fallthrough]];
    case BinaryOp::Sub:
    case BinaryOp::Mul:
        // Integer with Integer stays Integer, while a mix of Integer and Real becomes Real.
        if (a == FType::Integer && b == FType::Integer)
            return binaryNode(op, OperandKind::Int, std::move(l), std::move(r), FType::Integer, pos);
        if (isNumeric(a) && isNumeric(b))
            return binaryNode(op, OperandKind::Real, std::move(l), std::move(r), FType::Real, pos);
        // incompatible never returns, so control cannot fall into the next case.
        incompatible(op, *l, *r, pos);
    case BinaryOp::Divide:
        // '/' always gives a Real, even for two Integers: 7 / 2 is 3.5.
        if (isNumeric(a) && isNumeric(b))
            return binaryNode(op, OperandKind::Real, std::move(l), std::move(r), FType::Real, pos);
        incompatible(op, *l, *r, pos);
    case BinaryOp::IntDiv:
    case BinaryOp::Mod:
    case BinaryOp::Shl:
    case BinaryOp::Shr:
        if (a == FType::Integer && b == FType::Integer)
            return binaryNode(op, OperandKind::Int, std::move(l), std::move(r), FType::Integer, pos);
        incompatible(op, *l, *r, pos);
    case BinaryOp::BitAnd:
    case BinaryOp::BitOr:
    case BinaryOp::BitXor:
    case BinaryOp::BoolXor:
        // On two Booleans, "and" and "or" become a LogicalExpr, and either xor becomes BoolXor. On
        // two Integers they are bitwise, with BoolXor mapped back to BitXor, so 5 and 3 gives 1.
        if (a == FType::Boolean && b == FType::Boolean) {
            if (op == BinaryOp::BitXor || op == BinaryOp::BoolXor)
                return binaryNode(BinaryOp::BoolXor, OperandKind::Int, std::move(l), std::move(r),
                                  FType::Boolean, pos);
            return makeLogical(op == BinaryOp::BitAnd, std::move(l), std::move(r), pos);
        }
        if (a == FType::Integer && b == FType::Integer)
            return binaryNode(op == BinaryOp::BoolXor ? BinaryOp::BitXor : op, OperandKind::Int, std::move(l),
                              std::move(r), FType::Integer, pos);
        incompatible(op, *l, *r, pos);
    case BinaryOp::Eq:
    case BinaryOp::Ne:
    case BinaryOp::Lt:
    case BinaryOp::Gt:
    case BinaryOp::Le:
    case BinaryOp::Ge:
        // All comparisons give a Boolean. Two Integers compare as integers and a numeric mix
        // compares as reals. Char with Char and Boolean with Boolean compare by ordinal before the
        // text rule is tried. Any other text pair, such as String with Char, compares as text.
        if (a == FType::Integer && b == FType::Integer)
            return binaryNode(op, OperandKind::Int, std::move(l), std::move(r), FType::Boolean, pos);
        if (isNumeric(a) && isNumeric(b))
            return binaryNode(op, OperandKind::Real, std::move(l), std::move(r), FType::Boolean, pos);
        if ((a == FType::Char && b == FType::Char) || (a == FType::Boolean && b == FType::Boolean))
            return binaryNode(op, OperandKind::Int, std::move(l), std::move(r), FType::Boolean, pos);
        if (isText(a) && isText(b))
            return binaryNode(op, OperandKind::Text, std::move(l), std::move(r), FType::Boolean, pos);
        incompatible(op, *l, *r, pos);
    }
    incompatible(op, *l, *r, pos);
}

ExprPtr makeLogical(bool isAnd, ExprPtr l, ExprPtr r, SourcePos pos)
{
    // Operand types are not checked here; makeBinary only calls this with two Booleans.
    auto e = std::make_unique<LogicalExpr>(isAnd, std::move(l), std::move(r), pos);
    setDepth(*e, {e->left.get(), e->right.get()});
    return foldConstant(std::move(e));
}

ExprPtr makeUnary(UnaryOp op, ExprPtr operand, SourcePos pos)
{
    const FType t = operand->type;
    if (t == FType::Any)
        return operand;
    if (op == UnaryOp::Negate && !isNumeric(t))
        throwCompile(pos, QStringLiteral("Unary minus needs a number, not %1").arg(filterTypeName(t)));
    // The node keeps the operand's type, so "not" on an Integer gives an Integer and on a Boolean
    // gives a Boolean.
    if (op == UnaryOp::Not && t != FType::Boolean && t != FType::Integer)
        throwCompile(pos,
                     QStringLiteral("'not' needs a Boolean or an Integer, not %1").arg(filterTypeName(t)));
    auto e = std::make_unique<UnaryExpr>(op, std::move(operand), t, pos);
    setDepth(*e, {e->operand.get()});
    return foldConstant(std::move(e));
}

ExprPtr makeIn(ExprPtr value, ExprPtr setExpr, SourcePos pos)
{
    if (value->type == FType::Any)
        return value;
    if (setExpr->type == FType::Any)
        return setExpr;
    if (setExpr->type != FType::Set)
        throwCompile(
            setExpr->pos,
            QStringLiteral("'in' needs a set such as ['a'..'z'], not %1").arg(filterTypeName(setExpr->type)));
    // Ownership moves into the shared_ptr before any check that may throw, so the set is freed on
    // every error path below.
    auto *raw = static_cast<SetExpr *>(setExpr.release());
    std::shared_ptr<const SetExpr> set(raw);
    // An element type of Void marks a set whose elements mix kinds.
    if (raw->elementType == FType::Void)
        throwCompile(raw->pos, QStringLiteral("Set elements must all be Integers or all Chars"));
    raw->fold();
    const FType v = value->type;
    if (v != FType::Integer && v != FType::Char)
        throwCompile(value->pos,
                     QStringLiteral("'in' tests an Integer or a Char, not %1").arg(filterTypeName(v)));
    // A set with element type Any accepts both Integer and Char values. Otherwise the value's type
    // must equal the element type.
    if (set->elementType != FType::Any && set->elementType != v)
        throwCompile(pos, QStringLiteral("A %1 cannot be in a set of %2")
                              .arg(filterTypeName(v), filterTypeName(set->elementType)));
    auto e = std::make_unique<InExpr>(std::move(value), std::move(set), pos);
    setDepth(*e, {e->value.get(), e->set.get()});
    return foldConstant(std::move(e));
}

bool isAssignable(FType to, const Expr &from)
{
    const FType f = from.type;
    // Besides an exact match or an unknown (Any) source, only two widenings are allowed: Char into
    // String and Integer into Real. Real into Integer and String into Char are refused.
    if (f == FType::Any || f == to)
        return true;
    if (to == FType::String && f == FType::Char)
        return true;
    if (to == FType::Real && f == FType::Integer)
        return true;
    return false;
}

void requireAssignable(FType to, const Expr &from)
{
    if (!isAssignable(to, from))
        throwCompile(from.pos, QStringLiteral("Incompatible types: %1 expected but %2 found")
                                   .arg(filterTypeName(to), filterTypeName(from.type)));
}

void requireBoolean(const Expr &e)
{
    // Any is accepted, so an unknown name fails when it is reached instead of here.
    if (e.type != FType::Boolean && e.type != FType::Any)
        throwCompile(e.pos, QStringLiteral("Boolean expected but %1 found").arg(filterTypeName(e.type)));
}

} // namespace vantix
