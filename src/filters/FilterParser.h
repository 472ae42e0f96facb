// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterLexer.h"
#include "filters/FilterStmt.h"

#include <QHash>

namespace vantix {

// A compiled unit: its functions (DoFilter among them) and its unit-level
// variables. Immutable once built.
struct FilterProgram
{
    // Owns every routine; doFilter and Symbol::fn point into these.
    std::vector<std::unique_ptr<UserFunction>> functions;
    const UserFunction *doFilter = nullptr;
    FrameLayout globals;
    // Passed on to record-field binding when a bare name resolves to no declaration.
    bool usesRules = false;
};

// Recursive-descent compiler from tokens to a type-checked tree.
class FilterParser
{
public:
    FilterParser(const std::vector<FilterToken> &tokens, bool usesRules);
    // Null with *error set at the first fault.
    std::unique_ptr<FilterProgram> parse(FilterDiagnostic *error);

private:
    // Which fields matter depends on kind. A Constant uses type with i, r, s or set; a Variable
    // uses var; a Function uses fn.
    struct Symbol
    {
        enum class Kind { Constant, Variable, Function } kind = Kind::Constant;
        FType type = FType::Integer;
        qint32 i = 0;
        double r = 0;
        QByteArray s;
        std::shared_ptr<const SetExpr> set;
        VarRef var;
        UserFunction *fn = nullptr;
    };
    using Scope = QHash<QString, Symbol>;

    // tokens
    const FilterToken &peek(int ahead = 0) const;
    const FilterToken &next();
    bool accept(const char *symbolOrKeyword);
    void expect(const char *symbolOrKeyword);
    QString expectIdentifier(const char *what);
    static SourcePos posOf(const FilterToken &t) { return {t.line, t.column}; }
    // Never returns; parse catches the resulting compile error.
    [[noreturn]] void failAt(const FilterToken &t, const QString &message) const;

    // declarations
    void parseUnit();
    void parseConstSection(Scope &scope);
    void parseVarSection(Scope &scope, FrameLayout &layout, bool global);
    FType parseType();
    void parseRoutine(bool isFunction);
    void declare(Scope &scope, const FilterToken &at, const QString &name, Symbol symbol);
    const Symbol *lookup(const QString &lower) const;

    // statements
    StmtPtr parseStatement();
    std::unique_ptr<BlockStmt> parseCompound();
    void parseStatementList(std::vector<StmtPtr> &out, const char *terminator1,
                            const char *terminator2 = nullptr);
    StmtPtr parseIdentifierStatement();
    StmtPtr parseAssignment(const FilterToken &nameTok);
    StmtPtr parseIf();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseFor();
    StmtPtr parseCase();
    StmtPtr parseProcedureCall(const QString &lower, const FilterToken &nameTok);

    // expressions
    ExprPtr parseExpression();
    ExprPtr parseSimple();
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parsePrimary();
    ExprPtr parseSetConstructor();
    std::vector<ExprPtr> parseArguments();
    ExprPtr resolveName(const FilterToken &nameTok, bool hasArgs, std::vector<ExprPtr> args);
    ExprPtr symbolValue(const Symbol &sym, SourcePos pos);
    ExprPtr userCall(UserFunction *fn, std::vector<ExprPtr> args, SourcePos pos);
    Symbol constantValue(ExprPtr e, SourcePos pos);
    VarRef variableTarget(const FilterToken &t, const char *what);

    // Counts nesting for its lifetime; the destructor undoes the constructor's increment.
    struct NestingGuard
    {
        explicit NestingGuard(FilterParser &p, const FilterToken &at);
        ~NestingGuard() { --p.m_nesting; }
        FilterParser &p;
    };

    const std::vector<FilterToken> &m_tokens;
    size_t m_pos = 0;
    // Current statement and bracket nesting, capped by kMaxNesting.
    int m_nesting = 0;
    std::unique_ptr<FilterProgram> m_program;
    Scope m_globalScope;
    // Null outside a routine body, so lookup then sees globals only.
    Scope *m_localScope = nullptr;
    // The routine being compiled; "result" resolves to its result slot.
    UserFunction *m_current = nullptr;
    int m_loopDepth = 0;
};

} // namespace vantix
