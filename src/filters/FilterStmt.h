// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterExpr.h"

namespace vantix {

class Stmt
{
public:
    explicit Stmt(SourcePos pos) : pos(pos) {}
    virtual ~Stmt() = default;
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    virtual void exec(ExecContext &ctx) const = 0;
    SourcePos pos;
};
using StmtPtr = std::unique_ptr<Stmt>;

// A function or procedure of the script, DoFilter among them.
struct UserFunction
{
    QString name;
    std::vector<VarRef> params;
    FType returnType = FType::Void;
    VarRef result;
    FrameLayout layout;
    StmtPtr body; // null until its body is compiled
};

class BlockStmt final : public Stmt
{
public:
    using Stmt::Stmt;
    void exec(ExecContext &ctx) const override;
    std::vector<StmtPtr> body;
};

class AssignStmt final : public Stmt
{
public:
    AssignStmt(VarRef target, ExprPtr value, SourcePos pos)
        : Stmt(pos), target(target), value(std::move(value))
    {
    }
    void exec(ExecContext &ctx) const override;
    VarRef target;
    ExprPtr value;
};

// s[i] := c on a text variable.
class AssignIndexStmt final : public Stmt
{
public:
    AssignIndexStmt(VarRef target, ExprPtr index, ExprPtr value, SourcePos pos)
        : Stmt(pos), target(target), index(std::move(index)), value(std::move(value))
    {
    }
    void exec(ExecContext &ctx) const override;
    VarRef target;
    ExprPtr index;
    ExprPtr value;
};

// VX_commandline / VX_commandline_append: the only names outside the script
// it may write. Kept for the join window, ignored elsewhere.
class AssignCommandLineStmt final : public Stmt
{
public:
    AssignCommandLineStmt(bool append, ExprPtr value, SourcePos pos)
        : Stmt(pos), append(append), value(std::move(value))
    {
    }
    void exec(ExecContext &ctx) const override;
    bool append;
    ExprPtr value;
};

// A statement the script may compile but never run, such as an assignment to
// a record field or an unknown name.
class FailStmt final : public Stmt
{
public:
    FailStmt(QString message, SourcePos pos) : Stmt(pos), message(std::move(message)) {}
    void exec(ExecContext &ctx) const override;
    QString message;
};

// A call whose value, if any, is dropped.
class CallStmt final : public Stmt
{
public:
    CallStmt(ExprPtr call, SourcePos pos) : Stmt(pos), call(std::move(call)) {}
    void exec(ExecContext &ctx) const override;
    ExprPtr call;
};

class IfStmt final : public Stmt
{
public:
    using Stmt::Stmt;
    void exec(ExecContext &ctx) const override;
    ExprPtr cond;
    StmtPtr then;
    StmtPtr otherwise;
};

class WhileStmt final : public Stmt
{
public:
    using Stmt::Stmt;
    void exec(ExecContext &ctx) const override;
    ExprPtr cond;
    StmtPtr body;
};

class RepeatStmt final : public Stmt
{
public:
    using Stmt::Stmt;
    void exec(ExecContext &ctx) const override;
    std::vector<StmtPtr> body;
    ExprPtr cond;
};

class ForStmt final : public Stmt
{
public:
    using Stmt::Stmt;
    void exec(ExecContext &ctx) const override;
    VarRef var;
    ExprPtr from;
    ExprPtr to;
    bool down = false;
    StmtPtr body;
};

class CaseStmt final : public Stmt
{
public:
    using Stmt::Stmt;
    void exec(ExecContext &ctx) const override;
    struct Branch
    {
        std::vector<std::pair<qint32, qint32>> ranges; // ordinal selectors
        std::vector<QByteArray> texts;                 // text selectors
        StmtPtr body;
    };
    ExprPtr selector;
    bool textSelector = false;
    std::vector<Branch> branches;
    StmtPtr otherwise;
};

enum class FlowKind : quint8 { Exit, Break, Continue };

class FlowStmt final : public Stmt
{
public:
    FlowStmt(FlowKind kind, SourcePos pos) : Stmt(pos), kind(kind) {}
    void exec(ExecContext &ctx) const override;
    FlowKind kind;
};

// Built-in procedures that change a variable: Delete, Insert, Inc, Dec.
enum class ProcId : quint8 { Delete, Insert, Inc, Dec };

class ProcStmt final : public Stmt
{
public:
    ProcStmt(ProcId id, VarRef target, SourcePos pos) : Stmt(pos), id(id), target(target) {}
    void exec(ExecContext &ctx) const override;
    ProcId id;
    VarRef target;
    std::vector<ExprPtr> args; // the arguments other than the variable
};

} // namespace vantix
