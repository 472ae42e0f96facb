// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterParser.h"

#include "filters/FilterBuiltins.h"
#include "filters/FilterRecordBinding.h"
#include "filters/FilterTyping.h"

namespace vantix {

namespace {

// Statement and bracket nesting the compiler follows before it gives up;
// together with kMaxExprDepth and kMaxCallDepth it bounds the stack a
// running script can use.
constexpr int kMaxNesting = 200;
constexpr size_t kMaxParams = 8;

bool isOrdinalType(FType t)
{
    return t == FType::Integer || t == FType::Char || t == FType::Boolean;
}

} // namespace

FilterParser::NestingGuard::NestingGuard(FilterParser &p, const FilterToken &at) : p(p)
{
    if (++p.m_nesting > kMaxNesting) {
        --p.m_nesting;
        p.failAt(at, QStringLiteral("Nesting too deep (more than %1 levels)").arg(kMaxNesting));
    }
}

FilterParser::FilterParser(const std::vector<FilterToken> &tokens, bool usesRules) : m_tokens(tokens)
{
    m_program = std::make_unique<FilterProgram>();
    m_program->usesRules = usesRules;
}

std::unique_ptr<FilterProgram> FilterParser::parse(FilterDiagnostic *error)
{
    try {
        parseUnit();
    } catch (const FilterCompileError &e) {
        if (error)
            *error = e.diagnostic;
        return nullptr;
    }
    return std::move(m_program);
}

const FilterToken &FilterParser::peek(int ahead) const
{
    const size_t at = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
    return m_tokens[at];
}

const FilterToken &FilterParser::next()
{
    const FilterToken &t = m_tokens[m_pos];
    if (m_pos + 1 < m_tokens.size())
        ++m_pos;
    return t;
}

bool FilterParser::accept(const char *symbolOrKeyword)
{
    const FilterToken &t = peek();
    if (t.kind != FilterTokenKind::Symbol && t.kind != FilterTokenKind::Identifier)
        return false;
    if (!t.is(symbolOrKeyword))
        return false;
    next();
    return true;
}

void FilterParser::expect(const char *symbolOrKeyword)
{
    if (!accept(symbolOrKeyword))
        failAt(peek(), QStringLiteral("Expected '%1' but found %2").arg(QLatin1String(symbolOrKeyword), peek().describe()));
}

QString FilterParser::expectIdentifier(const char *what)
{
    const FilterToken &t = peek();
    if (t.kind != FilterTokenKind::Identifier || t.isKeyword())
        failAt(t, QStringLiteral("Expected %1 but found %2").arg(QLatin1String(what), t.describe()));
    next();
    return t.text;
}

void FilterParser::failAt(const FilterToken &t, const QString &message) const
{
    throwCompile(posOf(t), message);
}

// ---------------------------------------------------------------- declarations

void FilterParser::parseUnit()
{
    const bool hasUnit = accept("unit");
    if (hasUnit) {
        expectIdentifier("the unit name");
        expect(";");
    }
    while (true) {
        if (accept("interface") || accept("implementation"))
            continue;
        if (accept("uses")) {
            do
                expectIdentifier("a unit name");
            while (accept(","));
            expect(";");
        } else if (accept("const")) {
            parseConstSection(m_globalScope);
        } else if (accept("var")) {
            parseVarSection(m_globalScope, m_program->globals, true);
        } else if (accept("function")) {
            parseRoutine(true);
        } else if (accept("procedure")) {
            parseRoutine(false);
        } else {
            break;
        }
    }
    const FilterToken &endTok = peek();
    if (accept("end")) {
        expect(".");
    } else if (endTok.is("begin")) {
        failAt(endTok, QStringLiteral("Statements belong inside function DoFilter"));
    } else if (hasUnit || endTok.kind != FilterTokenKind::End) {
        failAt(endTok, QStringLiteral("Expected 'end.' but found %1").arg(endTok.describe()));
    }
    const Symbol *doFilter = m_globalScope.contains(QStringLiteral("dofilter"))
                                 ? &*m_globalScope.constFind(QStringLiteral("dofilter"))
                                 : nullptr;
    if (!doFilter || doFilter->kind != Symbol::Kind::Function)
        failAt(endTok, QStringLiteral("The unit has no function DoFilter"));
    const UserFunction *fn = doFilter->fn;
    if (!fn->params.empty())
        failAt(endTok, QStringLiteral("DoFilter must take no parameters"));
    if (fn->returnType != FType::Boolean && fn->returnType != FType::Integer)
        failAt(endTok, QStringLiteral("DoFilter must return a Boolean"));
    m_program->doFilter = fn;
}

FType FilterParser::parseType()
{
    const FilterToken &t = peek();
    const QString name = expectIdentifier("a type name").toLower();
    static const QHash<QString, FType> types = {
        {QStringLiteral("integer"), FType::Integer},     {QStringLiteral("longint"), FType::Integer},
        {QStringLiteral("cardinal"), FType::Integer},    {QStringLiteral("longword"), FType::Integer},
        {QStringLiteral("smallint"), FType::Integer},    {QStringLiteral("shortint"), FType::Integer},
        {QStringLiteral("byte"), FType::Integer},        {QStringLiteral("word"), FType::Integer},
        {QStringLiteral("int64"), FType::Integer},       {QStringLiteral("boolean"), FType::Boolean},
        {QStringLiteral("char"), FType::Char},           {QStringLiteral("ansichar"), FType::Char},
        {QStringLiteral("string"), FType::String},       {QStringLiteral("ansistring"), FType::String},
        {QStringLiteral("shortstring"), FType::String},  {QStringLiteral("widestring"), FType::String},
        {QStringLiteral("real"), FType::Real},           {QStringLiteral("double"), FType::Real},
        {QStringLiteral("single"), FType::Real},         {QStringLiteral("extended"), FType::Real},
    };
    const auto it = types.constFind(name);
    if (it == types.constEnd())
        failAt(t, QStringLiteral("Unknown type '%1'").arg(t.text));
    if (*it == FType::String && accept("[")) {
        // string[N]: the length limit is not kept; texts are short anyway.
        if (peek().kind != FilterTokenKind::Integer)
            failAt(peek(), QStringLiteral("Expected a length but found %1").arg(peek().describe()));
        next();
        expect("]");
    }
    return *it;
}

void FilterParser::declare(Scope &scope, const FilterToken &at, const QString &name, Symbol symbol)
{
    const QString lower = name.toLower();
    if (scope.contains(lower))
        failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(name));
    scope.insert(lower, std::move(symbol));
}

const FilterParser::Symbol *FilterParser::lookup(const QString &lower) const
{
    if (m_localScope) {
        const auto it = m_localScope->constFind(lower);
        if (it != m_localScope->constEnd())
            return &*it;
    }
    const auto it = m_globalScope.constFind(lower);
    return it != m_globalScope.constEnd() ? &*it : nullptr;
}

void FilterParser::parseConstSection(Scope &scope)
{
    do {
        const FilterToken &nameTok = peek();
        const QString name = expectIdentifier("a constant name");
        FType declared = FType::Void;
        if (accept(":"))
            declared = parseType();
        expect("=");
        const FilterToken &valueTok = peek();
        ExprPtr value = parseExpression();
        if (declared != FType::Void)
            requireAssignable(declared, *value);
        Symbol sym = constantValue(std::move(value), posOf(valueTok));
        if (declared == FType::Real && sym.type == FType::Integer)
            sym.r = sym.i;
        if (declared != FType::Void)
            sym.type = declared;
        declare(scope, nameTok, name, std::move(sym));
        expect(";");
    } while (peek().kind == FilterTokenKind::Identifier && !peek().isKeyword());
}

void FilterParser::parseVarSection(Scope &scope, FrameLayout &layout, bool global)
{
    do {
        std::vector<std::pair<FilterToken, QString>> names;
        do {
            const FilterToken &t = peek();
            names.emplace_back(t, expectIdentifier("a variable name"));
        } while (accept(","));
        expect(":");
        const FType type = parseType();
        if (peek().is("="))
            failAt(peek(), QStringLiteral("Variables cannot have initial values here; assign them in the code"));
        expect(";");
        for (const auto &[tok, name] : names) {
            Symbol sym;
            sym.kind = Symbol::Kind::Variable;
            sym.type = type;
            sym.var = {layout.add(type), global, type};
            declare(scope, tok, name, std::move(sym));
        }
    } while (peek().kind == FilterTokenKind::Identifier && !peek().isKeyword());
}

void FilterParser::parseRoutine(bool isFunction)
{
    const FilterToken &nameTok = peek();
    const QString name = expectIdentifier(isFunction ? "a function name" : "a procedure name");
    auto fn = std::make_unique<UserFunction>();
    fn->name = name;
    Scope locals;

    if (accept("(") && !accept(")")) {
        do {
            accept("const");
            if (peek().is("var") || peek().is("out"))
                failAt(peek(), QStringLiteral("var parameters are not supported"));
            std::vector<std::pair<FilterToken, QString>> names;
            do {
                const FilterToken &t = peek();
                names.emplace_back(t, expectIdentifier("a parameter name"));
            } while (accept(","));
            expect(":");
            const FType type = parseType();
            for (const auto &[tok, pname] : names) {
                if (fn->params.size() >= kMaxParams)
                    failAt(tok, QStringLiteral("More than %1 parameters").arg(kMaxParams));
                Symbol sym;
                sym.kind = Symbol::Kind::Variable;
                sym.type = type;
                sym.var = {fn->layout.add(type), false, type};
                fn->params.push_back(sym.var);
                declare(locals, tok, pname, std::move(sym));
            }
        } while (accept(";"));
        expect(")");
    }
    if (isFunction) {
        expect(":");
        fn->returnType = parseType();
        fn->result = {fn->layout.add(fn->returnType), false, fn->returnType};
    }
    expect(";");

    Symbol self;
    self.kind = Symbol::Kind::Function;
    self.type = fn->returnType;
    self.fn = fn.get();
    declare(m_globalScope, nameTok, name, self);
    UserFunction *current = fn.get();
    m_program->functions.push_back(std::move(fn));

    m_localScope = &locals;
    m_current = current;
    m_loopDepth = 0;
    while (true) {
        if (accept("const")) {
            parseConstSection(locals);
        } else if (accept("var")) {
            parseVarSection(locals, current->layout, false);
        } else if (peek().is("function") || peek().is("procedure")) {
            failAt(peek(), QStringLiteral("Routines inside routines are not supported"));
        } else {
            break;
        }
    }
    current->body = parseCompound();
    expect(";");
    m_localScope = nullptr;
    m_current = nullptr;
}

FilterParser::Symbol FilterParser::constantValue(ExprPtr e, SourcePos pos)
{
    Symbol sym;
    sym.kind = Symbol::Kind::Constant;
    if (e->type == FType::Set) {
        auto *set = static_cast<SetExpr *>(e.get());
        if (set->elementType == FType::Void)
            throwCompile(pos, QStringLiteral("Set elements must all be Integers or all Chars"));
        set->fold();
        if (!set->bits)
            throwCompile(pos, QStringLiteral("Constant expression expected"));
        sym.type = FType::Set;
        sym.set = std::shared_ptr<const SetExpr>(static_cast<SetExpr *>(e.release()));
        return sym;
    }
    e = foldConstant(std::move(e));
    if (!e->isLiteral())
        throwCompile(pos, QStringLiteral("Constant expression expected"));
    const auto &lit = static_cast<const LiteralExpr &>(*e);
    sym.type = lit.type;
    sym.i = lit.i;
    sym.r = lit.r;
    sym.s = lit.s;
    return sym;
}

// ---------------------------------------------------------------- statements

std::unique_ptr<BlockStmt> FilterParser::parseCompound()
{
    const FilterToken &begin = peek();
    expect("begin");
    auto block = std::make_unique<BlockStmt>(posOf(begin));
    parseStatementList(block->body, "end");
    expect("end");
    return block;
}

void FilterParser::parseStatementList(std::vector<StmtPtr> &out, const char *terminator1, const char *terminator2)
{
    auto atEnd = [&] { return peek().is(terminator1) || (terminator2 && peek().is(terminator2)); };
    while (!atEnd()) {
        if (StmtPtr s = parseStatement())
            out.push_back(std::move(s));
        if (accept(";"))
            continue;
        if (atEnd())
            break;
        failAt(peek(), QStringLiteral("Expected ';' but found %1").arg(peek().describe()));
    }
}

StmtPtr FilterParser::parseStatement()
{
    const FilterToken &t = peek();
    NestingGuard guard(*this, t);
    if (t.kind == FilterTokenKind::Symbol && t.is(";"))
        return nullptr;
    if (t.kind != FilterTokenKind::Identifier)
        failAt(t, QStringLiteral("Statement expected but %1 found").arg(t.describe()));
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
    if (t.is("else"))
        failAt(t, QStringLiteral("Unexpected 'else' (no ';' may stand before 'else')"));
    if (t.is("break") || t.is("continue")) {
        next();
        if (m_loopDepth == 0)
            failAt(t, QStringLiteral("'%1' outside a loop").arg(t.text));
        return std::make_unique<FlowStmt>(t.is("break") ? FlowKind::Break : FlowKind::Continue, posOf(t));
    }
    if (t.is("exit")) {
        next();
        auto exitStmt = std::make_unique<FlowStmt>(FlowKind::Exit, posOf(t));
        if (!accept("("))
            return exitStmt;
        // Exit(value) sets the result and leaves.
        if (!m_current || m_current->returnType == FType::Void)
            failAt(t, QStringLiteral("Exit with a value outside a function"));
        ExprPtr value = parseExpression();
        expect(")");
        requireAssignable(m_current->returnType, *value);
        auto block = std::make_unique<BlockStmt>(posOf(t));
        block->body.push_back(std::make_unique<AssignStmt>(m_current->result, std::move(value), posOf(t)));
        block->body.push_back(std::move(exitStmt));
        return block;
    }
    if (t.isKeyword())
        failAt(t, QStringLiteral("Statement expected but %1 found").arg(t.describe()));
    return parseIdentifierStatement();
}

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

StmtPtr FilterParser::parseCase()
{
    const FilterToken &t = next();
    auto s = std::make_unique<CaseStmt>(posOf(t));
    s->selector = parseExpression();
    const FType selType = s->selector->type;
    if (!isOrdinalType(selType) && selType != FType::String && selType != FType::Any)
        throwCompile(s->selector->pos, QStringLiteral("case needs an ordinal or text selector, not %1")
                                           .arg(filterTypeName(selType)));
    s->textSelector = selType == FType::String;
    expect("of");
    auto label = [&]() {
        const FilterToken &lt = peek();
        ExprPtr e = foldConstant(parseExpression());
        if (!e->isLiteral())
            failAt(lt, QStringLiteral("Constant expression expected"));
        return std::unique_ptr<LiteralExpr>(static_cast<LiteralExpr *>(e.release()));
    };
    while (!peek().is("end")) {
        if (accept("else") || accept("otherwise")) {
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
                branch.texts.push_back(lowType == FType::Char ? QByteArray(1, char(lo->i)) : lo->s);
                continue;
            }
            if (selType != FType::Any && lowType != selType)
                failAt(lt, QStringLiteral("Label of type %1 in a case over %2")
                               .arg(filterTypeName(lowType), filterTypeName(selType)));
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
        if (!accept(";") && !peek().is("end") && !peek().is("else") && !peek().is("otherwise"))
            failAt(peek(), QStringLiteral("Expected ';' but found %1").arg(peek().describe()));
    }
    expect("end");
    return s;
}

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

StmtPtr FilterParser::parseIdentifierStatement()
{
    const FilterToken &nameTok = next();
    if (peek().is(":=") || peek().is("["))
        return parseAssignment(nameTok);
    return parseProcedureCall(nameTok.lower, nameTok);
}

StmtPtr FilterParser::parseAssignment(const FilterToken &nameTok)
{
    const SourcePos pos = posOf(nameTok);
    const QString &lower = nameTok.lower;
    const Symbol *sym = lookup(lower);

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
            throwCompile(posOf(assignTok), QStringLiteral("A Char is needed here, not %1").arg(filterTypeName(value->type)));
        return std::make_unique<AssignIndexStmt>(target, std::move(index), std::move(value), pos);
    }
    expect(":=");
    ExprPtr value = parseExpression();
    if (value->type == FType::Void)
        throwCompile(value->pos, QStringLiteral("A procedure has no value"));
    if (value->type == FType::Set)
        throwCompile(value->pos, QStringLiteral("Sets can only be used with 'in'"));

    if (sym) {
        if (sym->kind == Symbol::Kind::Constant)
            failAt(nameTok, QStringLiteral("Cannot assign to the constant '%1'").arg(nameTok.text));
        const VarRef target = variableTarget(nameTok, "An assignment target");
        requireAssignable(target.type, *value);
        return std::make_unique<AssignStmt>(target, std::move(value), pos);
    }
    if (lower == QLatin1String("result") && m_current && m_current->returnType != FType::Void) {
        requireAssignable(m_current->returnType, *value);
        return std::make_unique<AssignStmt>(m_current->result, std::move(value), pos);
    }
    if (lower == QLatin1String("vx_commandline") || lower == QLatin1String("vx_commandline_append"))
        return std::make_unique<AssignCommandLineStmt>(lower.endsWith(QLatin1String("_append")), std::move(value), pos);
    if (isBuiltinFunctionName(lower))
        failAt(nameTok, QStringLiteral("Cannot assign to the function '%1'").arg(nameTok.text));
    // Everything else outside the script is read-only or unknown, which the
    // script finds out when it gets there.
    if (bindRecordIdentifier(nameTok.text, m_program->usesRules, pos))
        return std::make_unique<FailStmt>(
            QStringLiteral("Cannot assign to '%1': a filter may only write VX_commandline and VX_commandline_append")
                .arg(nameTok.text),
            pos);
    return std::make_unique<FailStmt>(QStringLiteral("Unknown identifier '%1'").arg(nameTok.text), pos);
}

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
            const bool ok = needed == FType::String ? ref.type == FType::String
                                                    : (ref.type == FType::Integer || ref.type == FType::Char);
            if (!ok)
                failAt(vt, QStringLiteral("'%1' has the wrong type for %2").arg(vt.text, nameTok.text));
            return ref;
        };
        auto intArg = [&]() {
            ExprPtr e = parseExpression();
            if (e->type != FType::Integer && e->type != FType::Any)
                throwCompile(e->pos, QStringLiteral("Integer expected but %1 found").arg(filterTypeName(e->type)));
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
            ExprPtr piece = parseExpression();
            if (piece->type != FType::String && piece->type != FType::Char && piece->type != FType::Any)
                throwCompile(piece->pos, QStringLiteral("Text expected but %1 found").arg(filterTypeName(piece->type)));
            expect(",");
            s = std::make_unique<ProcStmt>(ProcId::Insert, targetOf(FType::String), pos);
            s->args.push_back(std::move(piece));
            expect(",");
            s->args.push_back(intArg());
        }
        expect(")");
        return s;
    }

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
