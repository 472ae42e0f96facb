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
// Checked once per parameter name, so a ninth name fails even when it shares its type with earlier
// names.
constexpr size_t kMaxParams = 8;

} // namespace

// If the constructor fails, its destructor never runs, so the counter is lowered here before
// failAt, which does not return.
FilterParser::NestingGuard::NestingGuard(FilterParser &p, const FilterToken &at) : p(p)
{
    if (++p.m_nesting > kMaxNesting) {
        --p.m_nesting;
        p.failAt(at, QStringLiteral("Nesting too deep (more than %1 levels)").arg(kMaxNesting));
    }
}

// Only a reference to the tokens is kept, so the vector must outlive the parser.
FilterParser::FilterParser(const std::vector<FilterToken> &tokens, bool usesRules) : m_tokens(tokens)
{
    m_program = std::make_unique<FilterProgram>();
    m_program->usesRules = usesRules;
}

// Any compile fault unwinds to this catch. After success, m_program has been moved out and the
// parser holds no program.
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
    // Clamps to the last token, so looking past the end keeps returning it; the token vector must
    // not be empty.
    const size_t at = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
    return m_tokens[at];
}

const FilterToken &FilterParser::next()
{
    const FilterToken &t = m_tokens[m_pos];
    // Never steps past the last token, so calling next at the end returns that token again.
    if (m_pos + 1 < m_tokens.size())
        ++m_pos;
    return t;
}

bool FilterParser::accept(const char *symbolOrKeyword)
{
    const FilterToken &t = peek();
    // Only symbol and identifier tokens can match, so a string literal with the same text never
    // does.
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
        failAt(peek(), QStringLiteral("Expected '%1' but found %2")
                           .arg(QLatin1String(symbolOrKeyword), peek().describe()));
}

QString FilterParser::expectIdentifier(const char *what)
{
    const FilterToken &t = peek();
    if (t.kind != FilterTokenKind::Identifier || t.isKeyword())
        failAt(t, QStringLiteral("Expected %1 but found %2").arg(QLatin1String(what), t.describe()));
    next();
    // t refers into m_tokens, so it stays valid after next(). The text keeps its original case.
    return t.text;
}

void FilterParser::failAt(const FilterToken &t, const QString &message) const
{
    throwCompile(posOf(t), message);
}

// ---------------------------------------------------------------- declarations

void FilterParser::parseUnit()
{
    // After the optional unit header, sections may come in any number and any order; interface and
    // implementation are skipped.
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
    // A closing "end." is required after a unit header or when tokens remain. A bare list of
    // declarations may simply stop at the end token.
    const FilterToken &endTok = peek();
    if (accept("end")) {
        expect(".");
    } else if (endTok.is("begin")) {
        failAt(endTok, QStringLiteral("Statements belong inside function DoFilter"));
    } else if (hasUnit || endTok.kind != FilterTokenKind::End) {
        failAt(endTok, QStringLiteral("Expected 'end.' but found %1").arg(endTok.describe()));
    }
    // Names are stored lower-cased by declare, so this finds DoFilter however it was spelled.
    const Symbol *doFilter = m_globalScope.contains(QStringLiteral("dofilter"))
                                 ? &*m_globalScope.constFind(QStringLiteral("dofilter"))
                                 : nullptr;
    if (!doFilter || doFilter->kind != Symbol::Kind::Function)
        failAt(endTok, QStringLiteral("The unit has no function DoFilter"));
    const UserFunction *fn = doFilter->fn;
    if (!fn->params.empty())
        failAt(endTok, QStringLiteral("DoFilter must take no parameters"));
    // Integer is accepted as a return type here, even though the message names only Boolean.
    if (fn->returnType != FType::Boolean && fn->returnType != FType::Integer)
        failAt(endTok, QStringLiteral("DoFilter must return a Boolean"));
    m_program->doFilter = fn;
}

FType FilterParser::parseType()
{
    const FilterToken &t = peek();
    // Lower-casing makes type names case-insensitive. For example, LongInt and longint both map to
    // Integer.
    const QString name = expectIdentifier("a type name").toLower();
    static const QHash<QString, FType> types = {
        {QStringLiteral("integer"), FType::Integer},    {QStringLiteral("longint"), FType::Integer},
        {QStringLiteral("cardinal"), FType::Integer},   {QStringLiteral("longword"), FType::Integer},
        {QStringLiteral("smallint"), FType::Integer},   {QStringLiteral("shortint"), FType::Integer},
        {QStringLiteral("byte"), FType::Integer},       {QStringLiteral("word"), FType::Integer},
        {QStringLiteral("int64"), FType::Integer},      {QStringLiteral("boolean"), FType::Boolean},
        {QStringLiteral("char"), FType::Char},          {QStringLiteral("ansichar"), FType::Char},
        {QStringLiteral("string"), FType::String},      {QStringLiteral("ansistring"), FType::String},
        {QStringLiteral("shortstring"), FType::String}, {QStringLiteral("widestring"), FType::String},
        {QStringLiteral("real"), FType::Real},          {QStringLiteral("double"), FType::Real},
        {QStringLiteral("single"), FType::Real},        {QStringLiteral("extended"), FType::Real},
    };
    const auto it = types.constFind(name);
    if (it == types.constEnd())
        failAt(t, QStringLiteral("Unknown type '%1'").arg(t.text));
    // In string[N], N must be an integer literal. It is read and then dropped.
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
    // Only the given scope is checked. A local may therefore reuse a global name, and lookup
    // prefers the local.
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
    // The section continues while the next token is a non-keyword identifier, so the next keyword
    // ends it.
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
        // Example: const X: Real = 3 folds to Integer 3. Here r becomes 3.0 and the type Real, so
        // symbolValue yields a real literal.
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
    // A group like "a, b: Integer" parses its type once, and each name gets its own slot from
    // layout.add.
    do {
        std::vector<std::pair<FilterToken, QString>> names;
        do {
            const FilterToken &t = peek();
            names.emplace_back(t, expectIdentifier("a variable name"));
        } while (accept(","));
        expect(":");
        const FType type = parseType();
        if (peek().is("="))
            failAt(peek(),
                   QStringLiteral("Variables cannot have initial values here; assign them in the code"));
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

    // Both a missing parameter list and "()" give no parameters.
    if (accept("(") && !accept(")")) {
        do {
            // A const modifier is accepted and has no effect.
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
        // The result slot is added after the parameter slots in the same layout.
        fn->result = {fn->layout.add(fn->returnType), false, fn->returnType};
    }
    expect(";");

    Symbol self;
    self.kind = Symbol::Kind::Function;
    self.type = fn->returnType;
    self.fn = fn.get();
    // The routine is declared globally before its body is parsed. Its body can therefore call
    // itself and routines declared earlier, but not later ones.
    declare(m_globalScope, nameTok, name, self);
    UserFunction *current = fn.get();
    m_program->functions.push_back(std::move(fn));

    // The local scope lives only during this call and is cleared before returning. Loop depth
    // restarts for each routine.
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
    // A mixed set (element type Void) is rejected. A set whose fold leaves no bits is not
    // constant.
    if (e->type == FType::Set) {
        auto *set = static_cast<SetExpr *>(e.get());
        if (set->elementType == FType::Void)
            throwCompile(pos, QStringLiteral("Set elements must all be Integers or all Chars"));
        set->fold();
        if (!set->bits)
            throwCompile(pos, QStringLiteral("Constant expression expected"));
        sym.type = FType::Set;
        // Ownership moves to a shared pointer; symbolValue later copies the set's bits into a
        // fresh expression at each use.
        sym.set = std::shared_ptr<const SetExpr>(static_cast<SetExpr *>(e.release()));
        return sym;
    }
    // Other constants must fold to a single literal, whose fields are copied into the symbol.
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

} // namespace vantix
