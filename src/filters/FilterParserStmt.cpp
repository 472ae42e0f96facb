// SPDX-License-Identifier: GPL-3.0-or-later
// The statement half of FilterParser.
#include "filters/FilterBuiltins.h"
#include "filters/FilterParser.h"
#include "filters/FilterRecordBinding.h"
#include "filters/FilterTyping.h"

namespace vantix {

namespace {

// True for the types whose values live with the integers in a frame; for-loop variables and
// non-text case selectors must have one of them.
bool isOrdinalType(FType t)
{
    return t == FType::Integer || t == FType::Char || t == FType::Boolean;
}

} // namespace

// The statement list stops in front of end without consuming it, so the expect here is what takes
// it.
std::unique_ptr<BlockStmt> FilterParser::parseCompound()
{
    const FilterToken &begin = peek();
    expect("begin");
    auto block = std::make_unique<BlockStmt>(posOf(begin));
    parseStatementList(block->body, "end");
    expect("end");
    return block;
}

// Reads statements until the next token is a terminator, which is left unconsumed; terminator2 may
// be null. A ';' just before the terminator is allowed, and empty statements add nothing, so "a :=
// 1; ; b := 2; end" gives two statements. Two statements with no ';' between them fail.
void FilterParser::parseStatementList(std::vector<StmtPtr> &out, const char *terminator1,
                                      const char *terminator2)
{
    auto atEnd = [&] { return peek().is(terminator1) || (terminator2 && peek().is(terminator2)); };
    while (!atEnd()) {
        if (StmtPtr s = parseStatement())
            out.push_back(std::move(s));
        if (accept(";"))
            continue;
        if (atEnd())
            break;
        // Neither a separator nor a terminator follows the statement, as in "a := 1 b := 2".
        failAt(peek(), QStringLiteral("Expected ';' but found %1").arg(peek().describe()));
    }
}

StmtPtr FilterParser::parseStatement()
{
    const FilterToken &t = peek();
    NestingGuard guard(*this, t);
    // An empty statement: nothing is consumed, and the ';' is left for the list to accept.
    if (t.kind == FilterTokenKind::Symbol && t.is(";"))
        return nullptr;
    if (t.kind != FilterTokenKind::Identifier)
        failAt(t, QStringLiteral("Statement expected but %1 found").arg(t.describe()));
    // An empty statement in front of a list terminator, as in "if c then end"; the terminator is
    // left for the enclosing construct.
    if (t.is("end") || t.is("until"))
        return nullptr;
    if (t.is("begin"))
        return parseCompound();
    if (t.is("if"))
        return parseIf();
    if (t.is("while"))
        return parseWhile();
    if (t.is("repeat"))
        return parseRepeat();
    if (t.is("for"))
        return parseFor();
    if (t.is("case"))
        return parseCase();
    // parseIf takes an else before parsing any statement, so reaching one here means it was cut
    // off from its if, as after "then x;".
    if (t.is("else"))
        failAt(t, QStringLiteral("Unexpected 'else' (no ';' may stand before 'else')"));
    // The while, repeat and for parsers raise m_loopDepth around their bodies, so a misplaced
    // break or continue is caught at compile time.
    if (t.is("break") || t.is("continue")) {
        next();
        if (m_loopDepth == 0)
            failAt(t, QStringLiteral("'%1' outside a loop").arg(t.text));
        return std::make_unique<FlowStmt>(t.is("break") ? FlowKind::Break : FlowKind::Continue, posOf(t));
    }
    if (t.is("exit")) {
        next();
        auto exitStmt = std::make_unique<FlowStmt>(FlowKind::Exit, posOf(t));
        // A bare Exit leaves the routine without touching its result.
        if (!accept("("))
            return exitStmt;
        // Exit(value) sets the result and leaves.
        if (!m_current || m_current->returnType == FType::Void)
            failAt(t, QStringLiteral("Exit with a value outside a function"));
        ExprPtr value = parseExpression();
        expect(")");
        requireAssignable(m_current->returnType, *value);
        // Exit(value) becomes a block of two statements: an assignment to the function's result
        // slot, then the plain Exit. The value's type was checked against the return type just
        // above.
        auto block = std::make_unique<BlockStmt>(posOf(t));
        block->body.push_back(std::make_unique<AssignStmt>(m_current->result, std::move(value), posOf(t)));
        block->body.push_back(std::move(exitStmt));
        return block;
    }
    // Keywords not handled above, such as then or do, cannot start a statement.
    if (t.isKeyword())
        failAt(t, QStringLiteral("Statement expected but %1 found").arg(t.describe()));
    // Any other identifier starts an assignment or a procedure call.
    return parseIdentifierStatement();
}

// The then branch may be empty when else follows at once. A nested if takes the next else before
// it returns, so a dangling else belongs to the innermost if: in "if a then if b then x else y", y
// runs when a holds and b does not.
StmtPtr FilterParser::parseIf()
{
    const FilterToken &t = next();
    auto s = std::make_unique<IfStmt>(posOf(t));
    s->cond = parseExpression();
    requireBoolean(*s->cond);
    expect("then");
    if (!peek().is("else"))
        s->then = parseStatement();
    if (accept("else"))
        s->otherwise = parseStatement();
    return s;
}

// Raising m_loopDepth around the body lets a break or continue anywhere inside it, at any depth of
// blocks, pass the check in parseStatement.
StmtPtr FilterParser::parseWhile()
{
    const FilterToken &t = next();
    auto s = std::make_unique<WhileStmt>(posOf(t));
    s->cond = parseExpression();
    requireBoolean(*s->cond);
    expect("do");
    ++m_loopDepth;
    s->body = parseStatement();
    --m_loopDepth;
    return s;
}

// The body is a statement list that ends at until, so several statements need no begin/end.
StmtPtr FilterParser::parseRepeat()
{
    const FilterToken &t = next();
    auto s = std::make_unique<RepeatStmt>(posOf(t));
    ++m_loopDepth;
    parseStatementList(s->body, "until");
    --m_loopDepth;
    expect("until");
    s->cond = parseExpression();
    requireBoolean(*s->cond);
    return s;
}

// The loop variable must be an existing variable, or the function's result, of an ordinal type,
// and both bounds must be assignable to it. downto sets the down flag; otherwise to is required.
StmtPtr FilterParser::parseFor()
{
    const FilterToken &t = next();
    auto s = std::make_unique<ForStmt>(posOf(t));
    const FilterToken &varTok = peek();
    expectIdentifier("a loop variable");
    s->var = variableTarget(varTok, "The loop variable");
    if (!isOrdinalType(s->var.type))
        failAt(varTok, QStringLiteral("The loop variable must be an Integer or a Char"));
    expect(":=");
    s->from = parseExpression();
    requireAssignable(s->var.type, *s->from);
    if (accept("downto"))
        s->down = true;
    else
        expect("to");
    s->to = parseExpression();
    requireAssignable(s->var.type, *s->to);
    expect("do");
    ++m_loopDepth;
    s->body = parseStatement();
    --m_loopDepth;
    return s;
}

// The selector may be ordinal, String or Any. For a text selector each label must be a String or a
// Char. Otherwise each label, and both ends of a range, must have the selector's type unless the
// selector is Any. else or otherwise takes every statement up to end as the default branch.
StmtPtr FilterParser::parseCase()
{
    const FilterToken &t = next();
    auto s = std::make_unique<CaseStmt>(posOf(t));
    s->selector = parseExpression();
    const FType selType = s->selector->type;
    if (!isOrdinalType(selType) && selType != FType::String && selType != FType::Any)
        throwCompile(
            s->selector->pos,
            QStringLiteral("case needs an ordinal or text selector, not %1").arg(filterTypeName(selType)));
    s->textSelector = selType == FType::String;
    expect("of");
    auto label = [&]() {
        const FilterToken &lt = peek();
        // Labels are folded first, and only what folds to a literal counts as a constant.
        ExprPtr e = foldConstant(parseExpression());
        if (!e->isLiteral())
            failAt(lt, QStringLiteral("Constant expression expected"));
        // The isLiteral check above is what makes this downcast valid.
        return std::unique_ptr<LiteralExpr>(static_cast<LiteralExpr *>(e.release()));
    };
    while (!peek().is("end")) {
        if (accept("else") || accept("otherwise")) {
            // The default branch is a statement list, so it takes several statements without
            // begin/end. It must come last, because the loop stops here.
            auto block = std::make_unique<BlockStmt>(posOf(peek()));
            parseStatementList(block->body, "end");
            s->otherwise = std::move(block);
            break;
        }
        CaseStmt::Branch branch;
        do {
            const FilterToken &lt = peek();
            const auto lo = label();
            const FType lowType = lo->type;
            if (s->textSelector) {
                if (lowType != FType::String && lowType != FType::Char)
                    failAt(lt, QStringLiteral("Text label expected"));
                // A Char label keeps its code in i and is stored as a one-byte text.
                branch.texts.push_back(lowType == FType::Char ? QByteArray(1, char(lo->i)) : lo->s);
                // In a do-while, continue jumps to the accept(",") condition, so further labels of
                // the same branch are still read.
                continue;
            }
            if (selType != FType::Any && lowType != selType)
                failAt(lt, QStringLiteral("Label of type %1 in a case over %2")
                               .arg(filterTypeName(lowType), filterTypeName(selType)));
            // A single label becomes the range (low, low): "1, 3..5:" gives (1,1) and (3,5).
            const qint32 low = lo->i;
            qint32 high = low;
            if (accept("..")) {
                const FilterToken &ht = peek();
                const auto hi = label();
                if (hi->type != lowType)
                    failAt(ht, QStringLiteral("Both ends of a range must have the same type"));
                high = hi->i;
            }
            branch.ranges.emplace_back(low, high);
        } while (accept(","));
        expect(":");
        branch.body = parseStatement();
        s->branches.push_back(std::move(branch));
        // The ';' after a branch may be left out before end, else or otherwise.
        if (!accept(";") && !peek().is("end") && !peek().is("else") && !peek().is("otherwise"))
            failAt(peek(), QStringLiteral("Expected ';' but found %1").arg(peek().describe()));
    }
    expect("end");
    return s;
}

// Resolves a name that is written to, and declared variables come first. Inside a function with a
// return type, the result slot is used for the undeclared name result and for the function's own
// name, so in a function F, "F := 3" sets the result. Anything else fails.
VarRef FilterParser::variableTarget(const FilterToken &t, const char *what)
{
    const Symbol *sym = lookup(t.lower);
    if (sym && sym->kind == Symbol::Kind::Variable)
        return sym->var;
    if (m_current && m_current->returnType != FType::Void &&
        ((!sym && t.lower == QLatin1String("result")) || (sym && sym->fn == m_current)))
        return m_current->result;
    failAt(t, QStringLiteral("%1 must be a variable; '%2' is not one").arg(QLatin1String(what), t.text));
}

// The one token after the name decides: := or [ means an assignment, and anything else means a
// procedure call.
StmtPtr FilterParser::parseIdentifierStatement()
{
    const FilterToken &nameTok = next();
    if (peek().is(":=") || peek().is("["))
        return parseAssignment(nameTok);
    return parseProcedureCall(nameTok.lower, nameTok);
}

// Handles plain assignment and s[i] := c. Names that are neither scope symbols nor result become
// command-line writes, an error for built-in functions, or a FailStmt for record names and unknown
// names.
StmtPtr FilterParser::parseAssignment(const FilterToken &nameTok)
{
    const SourcePos pos = posOf(nameTok);
    const QString &lower = nameTok.lower;
    const Symbol *sym = lookup(lower);

    // The target is resolved only after the index and value are parsed. It must be a String
    // variable, the index must be an Integer and the value a Char, with Any accepted for both.
    if (accept("[")) {
        ExprPtr index = parseExpression();
        expect("]");
        const FilterToken &assignTok = peek();
        expect(":=");
        ExprPtr value = parseExpression();
        const VarRef target = variableTarget(nameTok, "An indexed target");
        if (target.type != FType::String)
            failAt(nameTok, QStringLiteral("Only text variables can be changed by index"));
        if (index->type != FType::Integer && index->type != FType::Any)
            throwCompile(index->pos, QStringLiteral("Index must be an Integer"));
        if (value->type != FType::Char && value->type != FType::Any)
            throwCompile(posOf(assignTok),
                         QStringLiteral("A Char is needed here, not %1").arg(filterTypeName(value->type)));
        return std::make_unique<AssignIndexStmt>(target, std::move(index), std::move(value), pos);
    }
    expect(":=");
    ExprPtr value = parseExpression();
    // Procedure calls and set expressions have no value that can be stored.
    if (value->type == FType::Void)
        throwCompile(value->pos, QStringLiteral("A procedure has no value"));
    if (value->type == FType::Set)
        throwCompile(value->pos, QStringLiteral("Sets can only be used with 'in'"));

    // Scope symbols take precedence over result, command-line and record names. variableTarget
    // rejects symbols that are not variables, such as other functions.
    if (sym) {
        if (sym->kind == Symbol::Kind::Constant)
            failAt(nameTok, QStringLiteral("Cannot assign to the constant '%1'").arg(nameTok.text));
        const VarRef target = variableTarget(nameTok, "An assignment target");
        requireAssignable(target.type, *value);
        return std::make_unique<AssignStmt>(target, std::move(value), pos);
    }
    // result is used here only when it is not declared as a symbol.
    if (lower == QLatin1String("result") && m_current && m_current->returnType != FType::Void) {
        requireAssignable(m_current->returnType, *value);
        return std::make_unique<AssignStmt>(m_current->result, std::move(value), pos);
    }
    // These are the only record values a script may write; the _append suffix picks which one.
    if (lower == QLatin1String("vx_commandline") || lower == QLatin1String("vx_commandline_append"))
        return std::make_unique<AssignCommandLineStmt>(lower.endsWith(QLatin1String("_append")),
                                                       std::move(value), pos);
    if (isBuiltinFunctionName(lower))
        failAt(nameTok, QStringLiteral("Cannot assign to the function '%1'").arg(nameTok.text));
    // Everything else outside the script is read-only or unknown, which the
    // script finds out when it gets there.
    if (bindRecordIdentifier(nameTok.text, m_program->usesRules, pos))
        return std::make_unique<FailStmt>(
            QStringLiteral(
                "Cannot assign to '%1': a filter may only write VX_commandline and VX_commandline_append")
                .arg(nameTok.text),
            pos);
    return std::make_unique<FailStmt>(QStringLiteral("Unknown identifier '%1'").arg(nameTok.text), pos);
}

// Inc, Dec, Delete and Insert are parsed as built-ins unless a scope symbol of the same name
// shadows them, because they change a variable passed by name. The forms are Inc(v) or Inc(v, n)
// on an Integer or Char variable, Delete(s, index, count) and Insert(piece, s, index) on a String
// variable.
StmtPtr FilterParser::parseProcedureCall(const QString &lower, const FilterToken &nameTok)
{
    const SourcePos pos = posOf(nameTok);
    const bool shadowed = lookup(lower) != nullptr;
    const bool incDec = lower == QLatin1String("inc") || lower == QLatin1String("dec");
    if (!shadowed && (incDec || lower == QLatin1String("delete") || lower == QLatin1String("insert"))) {
        expect("(");
        auto targetOf = [&](FType needed) {
            const FilterToken &vt = peek();
            expectIdentifier("a variable");
            const VarRef ref = variableTarget(vt, "The changed argument");
            // Integer targets also accept Char variables, but not Boolean ones.
            const bool ok = needed == FType::String ? ref.type == FType::String
                                                    : (ref.type == FType::Integer || ref.type == FType::Char);
            if (!ok)
                failAt(vt, QStringLiteral("'%1' has the wrong type for %2").arg(vt.text, nameTok.text));
            return ref;
        };
        auto intArg = [&]() {
            ExprPtr e = parseExpression();
            if (e->type != FType::Integer && e->type != FType::Any)
                throwCompile(e->pos,
                             QStringLiteral("Integer expected but %1 found").arg(filterTypeName(e->type)));
            return e;
        };
        std::unique_ptr<ProcStmt> s;
        if (incDec) {
            s = std::make_unique<ProcStmt>(lower == QLatin1String("inc") ? ProcId::Inc : ProcId::Dec,
                                           targetOf(FType::Integer), pos);
            if (accept(","))
                s->args.push_back(intArg());
        } else if (lower == QLatin1String("delete")) {
            s = std::make_unique<ProcStmt>(ProcId::Delete, targetOf(FType::String), pos);
            expect(",");
            s->args.push_back(intArg());
            expect(",");
            s->args.push_back(intArg());
        } else {
            // Insert's first argument is the text to put in, so it is parsed before the target
            // variable.
            ExprPtr piece = parseExpression();
            if (piece->type != FType::String && piece->type != FType::Char && piece->type != FType::Any)
                throwCompile(piece->pos,
                             QStringLiteral("Text expected but %1 found").arg(filterTypeName(piece->type)));
            expect(",");
            s = std::make_unique<ProcStmt>(ProcId::Insert, targetOf(FType::String), pos);
            s->args.push_back(std::move(piece));
            expect(",");
            s->args.push_back(intArg());
        }
        expect(")");
        return s;
    }

    // Any other call goes through resolveName, with isRoutine worked out first. A name whose value
    // has a known type but is no routine is rejected; Any passes and fails only when the script
    // reaches it.
    const bool hasArgs = peek().is("(");
    std::vector<ExprPtr> args;
    if (hasArgs)
        args = parseArguments();
    const Symbol *sym = lookup(lower);
    const bool isRoutine = (sym && sym->kind == Symbol::Kind::Function) || isBuiltinFunctionName(lower) ||
                           isRuleFunctionName(lower);
    ExprPtr call = resolveName(nameTok, hasArgs, std::move(args));
    if (call->type != FType::Any && !isRoutine)
        failAt(nameTok, QStringLiteral("Statement expected, but '%1' is a value").arg(nameTok.text));
    return std::make_unique<CallStmt>(std::move(call), pos);
}

} // namespace vantix
