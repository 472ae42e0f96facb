// SPDX-License-Identifier: GPL-3.0-or-later
// The expression half of FilterParser.
#include "filters/FilterBuiltins.h"
#include "filters/FilterParser.h"
#include "filters/FilterRecordBinding.h"
#include "filters/FilterTyping.h"

namespace vantix {

namespace {

// An empty argument list gives 0.
int maxDepth(const std::vector<ExprPtr> &args)
{
    int d = 0;
    for (const auto &a : args)
        d = std::max(d, a->depth);
    return d;
}

// Example: a call whose arguments have depths 2 and 5 gets depth 6. Exceeding kMaxExprDepth fails
// the compile.
void applyDepth(Expr &e, int childDepth)
{
    e.depth = childDepth + 1;
    if (e.depth > kMaxExprDepth)
        throwCompile(e.pos,
                     QStringLiteral("Expression too complex (more than %1 levels)").arg(kMaxExprDepth));
}

} // namespace

// At most one relation is parsed, so "a = b = c" stops after "a = b" and leaves the second "=" to
// the caller.
ExprPtr FilterParser::parseExpression()
{
    ExprPtr left = parseSimple();
    const FilterToken &t = peek();
    const SourcePos pos = posOf(t);
    static const std::pair<const char *, BinaryOp> relations[] = {
        {"=", BinaryOp::Eq}, {"<>", BinaryOp::Ne}, {"<", BinaryOp::Lt},
        {">", BinaryOp::Gt}, {"<=", BinaryOp::Le}, {">=", BinaryOp::Ge},
    };
    // Relations must be symbol tokens; "in" is a word token.
    if (t.kind == FilterTokenKind::Symbol) {
        for (const auto &[sym, op] : relations) {
            if (t.is(sym)) {
                next();
                return makeBinary(op, std::move(left), parseSimple(), pos);
            }
        }
    } else if (t.is("in")) {
        next();
        return makeIn(std::move(left), parseSimple(), pos);
    }
    return left;
}

// Additive level, left-associative: a - b - c parses as (a - b) - c.
ExprPtr FilterParser::parseSimple()
{
    ExprPtr left = parseTerm();
    while (true) {
        const FilterToken &t = peek();
        BinaryOp op;
        if (t.kind == FilterTokenKind::Symbol && t.is("+"))
            op = BinaryOp::Add;
        else if (t.kind == FilterTokenKind::Symbol && t.is("-"))
            op = BinaryOp::Sub;
        else if (t.is("or"))
            op = BinaryOp::BitOr;
        else if (t.is("xor"))
            op = BinaryOp::BitXor;
        else
            return left;
        next();
        left = makeBinary(op, std::move(left), parseTerm(), posOf(t));
    }
}

// "and" binds tighter than relations, so "a = 1 and b = 2" parses "1 and b" first; comparisons
// need parentheses to be combined.
ExprPtr FilterParser::parseTerm()
{
    ExprPtr left = parseFactor();
    while (true) {
        const FilterToken &t = peek();
        BinaryOp op;
        if (t.kind == FilterTokenKind::Symbol && t.is("*"))
            op = BinaryOp::Mul;
        else if (t.kind == FilterTokenKind::Symbol && t.is("/"))
            op = BinaryOp::Divide;
        else if (t.is("div"))
            op = BinaryOp::IntDiv;
        else if (t.is("mod"))
            op = BinaryOp::Mod;
        else if (t.is("and"))
            op = BinaryOp::BitAnd;
        else if (t.is("shl"))
            op = BinaryOp::Shl;
        else if (t.is("shr"))
            op = BinaryOp::Shr;
        else
            return left;
        next();
        left = makeBinary(op, std::move(left), parseFactor(), posOf(t));
    }
}

// Every factor passes the guard, which bounds chains like "not not not" and deep parentheses,
// since parenthesised expressions re-enter here through parsePrimary.
ExprPtr FilterParser::parseFactor()
{
    const FilterToken &t = peek();
    NestingGuard guard(*this, t);
    if (t.is("not")) {
        next();
        return makeUnary(UnaryOp::Not, parseFactor(), posOf(t));
    }
    if (t.kind == FilterTokenKind::Symbol && t.is("-")) {
        next();
        return makeUnary(UnaryOp::Negate, parseFactor(), posOf(t));
    }
    if (t.kind == FilterTokenKind::Symbol && t.is("+")) {
        next();
        ExprPtr e = parseFactor();
        if (e->type != FType::Integer && e->type != FType::Real && e->type != FType::Any)
            failAt(t, QStringLiteral("Unary plus needs a number, not %1").arg(filterTypeName(e->type)));
        return e;
    }
    return parsePrimary();
}

ExprPtr FilterParser::parsePrimary()
{
    const FilterToken &t = peek();
    const SourcePos pos = posOf(t);
    ExprPtr e;
    switch (t.kind) {
    case FilterTokenKind::Integer:
        next();
        // Passing through quint32 keeps the low 32 bits, so 4294967295 becomes -1 and 2147483648
        // becomes -2147483648.
        return LiteralExpr::integer(static_cast<qint32>(static_cast<quint32>(t.integer)), pos);
    case FilterTokenKind::Real:
        next();
        return LiteralExpr::real(t.real, pos);
    case FilterTokenKind::String:
        next();
        // Strings and parenthesised expressions fall through to the indexing loop. Numbers and set
        // constructors return early and cannot be indexed.
        e = LiteralExpr::text(t.bytes, pos);
        break;
    case FilterTokenKind::Symbol:
        if (t.is("(")) {
            next();
            e = parseExpression();
            expect(")");
            break;
        }
        if (t.is("["))
            return parseSetConstructor();
        // failAt does not return, so control never falls into the Identifier case.
        failAt(t, QStringLiteral("Expression expected but %1 found").arg(t.describe()));
    case FilterTokenKind::Identifier: {
        if (t.isKeyword())
            failAt(t, QStringLiteral("Expression expected but %1 found").arg(t.describe()));
        next();
        // A bracketed argument list, even an empty one, marks a call, so "f()" differs from "f".
        const bool hasArgs = peek().is("(");
        std::vector<ExprPtr> args;
        if (hasArgs)
            args = parseArguments();
        e = resolveName(t, hasArgs, std::move(args));
        if (e->type == FType::Void)
            failAt(t, QStringLiteral("The procedure '%1' has no value").arg(t.text));
        break;
    }
    case FilterTokenKind::End:
        failAt(t, QStringLiteral("Expression expected but %1 found").arg(t.describe()));
    }
    // Indexes can chain, as in s[1][2]. For an Any operand, the index is type-checked and then
    // dropped, leaving the operand as it was.
    while (peek().is("[")) {
        const FilterToken &bracket = next();
        if (e->type != FType::String && e->type != FType::Any)
            failAt(bracket, QStringLiteral("Only text can be indexed, not %1").arg(filterTypeName(e->type)));
        ExprPtr index = parseExpression();
        expect("]");
        if (index->type != FType::Integer && index->type != FType::Any)
            throwCompile(index->pos, QStringLiteral("Index must be an Integer"));
        if (e->type == FType::Any)
            continue;
        auto ix = std::make_unique<IndexExpr>(std::move(e), std::move(index), posOf(bracket));
        setDepth(*ix, {ix->text.get(), ix->index.get()});
        // Folding lets a literal such as 'abc'[2] become a constant.
        e = foldConstant(std::move(ix));
    }
    return e;
}

ExprPtr FilterParser::parseSetConstructor()
{
    const FilterToken &open = next();
    auto set = std::make_unique<SetExpr>(posOf(open));
    int depth = 0;
    if (!accept("]")) {
        do {
            ExprPtr lo = parseExpression();
            ExprPtr hi;
            if (accept(".."))
                hi = parseExpression();
            depth = std::max({depth, lo->depth, hi ? hi->depth : 0});
            set->ranges.emplace_back(std::move(lo), std::move(hi));
        } while (accept(","));
        expect("]");
    }
    applyDepth(*set, depth);
    // The element type; Void marks a mix that only Format accepts.
    FType element = FType::Any;
    for (const auto &[lo, hi] : set->ranges) {
        for (const Expr *e : {lo.get(), hi.get()}) {
            if (!e || e->type == FType::Any)
                continue;
            const bool ordinal = e->type == FType::Integer || e->type == FType::Char;
            if (!ordinal || (element != FType::Any && element != e->type))
                element = FType::Void;
            else if (element == FType::Any)
                element = e->type;
        }
        if (element == FType::Void)
            break;
    }
    set->elementType = element;
    return set;
}

std::vector<ExprPtr> FilterParser::parseArguments()
{
    expect("(");
    std::vector<ExprPtr> args;
    if (accept(")"))
        return args;
    do
        args.push_back(parseExpression());
    while (accept(","));
    expect(")");
    return args;
}

// Each use gets a new expression. A set constant copies its element type and bits, while Boolean,
// Char and Integer constants become integer literals of their own type.
ExprPtr FilterParser::symbolValue(const Symbol &sym, SourcePos pos)
{
    switch (sym.kind) {
    case Symbol::Kind::Variable:
        return std::make_unique<VarExpr>(sym.var, pos);
    case Symbol::Kind::Constant:
        if (sym.type == FType::Set) {
            auto set = std::make_unique<SetExpr>(pos);
            set->elementType = sym.set->elementType;
            set->bits = sym.set->bits;
            return set;
        }
        if (sym.type == FType::Real)
            return LiteralExpr::real(sym.r, pos);
        if (sym.type == FType::String) {
            auto lit = std::make_unique<LiteralExpr>(FType::String, pos);
            lit->s = sym.s;
            return lit;
        }
        return LiteralExpr::integer(sym.i, pos, sym.type);
    case Symbol::Kind::Function:
        break;
    }
    throwCompile(pos, QStringLiteral("Internal error: function used as a value"));
}

ExprPtr FilterParser::userCall(UserFunction *fn, std::vector<ExprPtr> args, SourcePos pos)
{
    // Argument count must match exactly, and each argument must be assignable to its parameter's
    // type.
    if (args.size() != fn->params.size())
        throwCompile(pos, QStringLiteral("%1 expects %2 argument(s), not %3")
                              .arg(fn->name)
                              .arg(fn->params.size())
                              .arg(args.size()));
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i]->type == FType::Set || args[i]->type == FType::Void)
            throwCompile(args[i]->pos, QStringLiteral("This value cannot be passed to %1").arg(fn->name));
        requireAssignable(fn->params[i].type, *args[i]);
    }
    const int depth = maxDepth(args);
    auto call = std::make_unique<UserCallExpr>(fn, std::move(args), fn->returnType, pos);
    applyDepth(*call, depth);
    return call;
}

ExprPtr FilterParser::resolveName(const FilterToken &nameTok, bool hasArgs, std::vector<ExprPtr> args)
{
    const QString &lower = nameTok.lower;
    const SourcePos pos = posOf(nameTok);
    // Declared names are checked first, so a user symbol named true, maxint or a built-in hides
    // the built-in meaning.
    if (const Symbol *sym = lookup(lower)) {
        if (sym->kind == Symbol::Kind::Function)
            return userCall(sym->fn, std::move(args), pos);
        if (hasArgs)
            failAt(nameTok, QStringLiteral("'%1' is not a function").arg(nameTok.text));
        return symbolValue(*sym, pos);
    }
    if (!hasArgs) {
        // "result" is special only inside a function; in a procedure it falls through to the other
        // lookups.
        if (lower == QLatin1String("result") && m_current && m_current->returnType != FType::Void)
            return std::make_unique<VarExpr>(m_current->result, pos);
        if (lower == QLatin1String("true") || lower == QLatin1String("false"))
            return LiteralExpr::integer(lower == QLatin1String("true") ? 1 : 0, pos, FType::Boolean);
        if (lower == QLatin1String("maxint"))
            return LiteralExpr::integer(2147483647, pos);
    }
    const int depth = maxDepth(args);
    bool known = false;
    FilterDiagnostic error;
    ExprPtr call;
    // Built-ins are tried before rule functions. known means the name matched, and a null call
    // alongside it carries the argument error.
    if (isBuiltinFunctionName(lower))
        call = makeBuiltinCall(lower, std::move(args), pos, &known, &error);
    else if (isRuleFunctionName(lower))
        call = makeRuleFunctionCall(lower, std::move(args), pos, &known, &error);
    if (known) {
        if (!call)
            throw FilterCompileError{error};
        applyDepth(*call, depth);
        return foldConstant(std::move(call));
    }
    // Record fields bind only to bare names without arguments.
    if (!hasArgs)
        if (ExprPtr field = bindRecordIdentifier(nameTok.text, m_program->usesRules, pos))
            return field;
    // Nobody knows this name: the script fails if it ever gets here.
    return std::make_unique<UnresolvedExpr>(nameTok.text, pos);
}

} // namespace vantix
