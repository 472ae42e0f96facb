// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterRuntime.h"

#include <bitset>
#include <memory>
#include <vector>

namespace vantix {

struct UserFunction;

// An expression of a compiled script. The compiler checks types, so each
// node is only asked for the kind of value its type gives:
// evalInt for Integer, Boolean (0/1) and Char (0..255); evalReal for Real and
// Integer; evalStr for String and Char.
class Expr
{
public:
    Expr(FType type, SourcePos pos) : type(type), pos(pos) {}
    virtual ~Expr() = default;
    Expr(const Expr &) = delete;
    Expr &operator=(const Expr &) = delete;

    virtual qint32 evalInt(ExecContext &ctx) const;
    virtual double evalReal(ExecContext &ctx) const;
    virtual QByteArray evalStr(ExecContext &ctx) const;
    virtual bool isLiteral() const { return false; }
    // Whether folding this node at compile time is safe: no record, no
    // variables, no calls of the script's own functions.
    virtual bool isPure() const { return false; }

    bool evalBool(ExecContext &ctx) const { return evalInt(ctx) != 0; }

    FType type;
    SourcePos pos;
    int depth = 1; // height of the tree below, which bounds evaluation recursion
};
using ExprPtr = std::unique_ptr<Expr>;

class LiteralExpr final : public Expr
{
public:
    LiteralExpr(FType type, SourcePos pos) : Expr(type, pos) {}
    static ExprPtr integer(qint32 v, SourcePos pos, FType type = FType::Integer);
    static ExprPtr real(double v, SourcePos pos);
    static ExprPtr text(const QByteArray &v, SourcePos pos);

    qint32 evalInt(ExecContext &) const override { return i; }
    double evalReal(ExecContext &) const override { return type == FType::Real ? r : double(i); }
    QByteArray evalStr(ExecContext &) const override
    {
        return type == FType::Char ? QByteArray(1, char(i)) : s;
    }
    bool isLiteral() const override { return true; }
    bool isPure() const override { return true; }

    qint32 i = 0;
    double r = 0;
    QByteArray s;
};

struct VarRef
{
    int slot = 0;
    bool global = false;
    FType type = FType::Integer;
};

class VarExpr final : public Expr
{
public:
    VarExpr(VarRef ref, SourcePos pos) : Expr(ref.type, pos), ref(ref) {}
    qint32 evalInt(ExecContext &ctx) const override;
    double evalReal(ExecContext &ctx) const override;
    QByteArray evalStr(ExecContext &ctx) const override;
    VarRef ref;
};

// A field of the record under test, bound when the script is compiled.
class IntFieldExpr final : public Expr
{
public:
    IntFieldExpr(int Tserverdata::*field, SourcePos pos) : Expr(FType::Integer, pos), field(field) {}
    qint32 evalInt(ExecContext &ctx) const override { return ctx.server->*field; }
    int Tserverdata::*field;
};

class TextFieldExpr final : public Expr
{
public:
    using Getter = QByteArray (*)(const Tserverdata &);
    TextFieldExpr(Getter get, SourcePos pos) : Expr(FType::String, pos), get(get) {}
    QByteArray evalStr(ExecContext &ctx) const override { return get(*ctx.server); }
    Getter get;
};

enum class UnaryOp : quint8 { Negate, Not };

class UnaryExpr final : public Expr
{
public:
    UnaryExpr(UnaryOp op, ExprPtr operand, FType type, SourcePos pos)
        : Expr(type, pos), op(op), operand(std::move(operand))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override;
    double evalReal(ExecContext &ctx) const override;
    bool isPure() const override { return operand->isPure(); }
    UnaryOp op;
    ExprPtr operand;
};

enum class BinaryOp : quint8 {
    Add,
    Sub,
    Mul,
    Divide,
    IntDiv,
    Mod,
    Shl,
    Shr,
    BitAnd,
    BitOr,
    BitXor,
    BoolXor,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
};

// How the operands of a binary node are read.
enum class OperandKind : quint8 { Int, Real, Text };

class BinaryExpr final : public Expr
{
public:
    BinaryExpr(BinaryOp op, OperandKind kind, ExprPtr l, ExprPtr r, FType type, SourcePos pos)
        : Expr(type, pos), op(op), kind(kind), left(std::move(l)), right(std::move(r))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override;
    double evalReal(ExecContext &ctx) const override;
    QByteArray evalStr(ExecContext &ctx) const override;
    bool isPure() const override { return left->isPure() && right->isPure(); }
    BinaryOp op;
    OperandKind kind;
    ExprPtr left;
    ExprPtr right;
};

// Boolean and / or, evaluated left to right and stopping early.
class LogicalExpr final : public Expr
{
public:
    LogicalExpr(bool isAnd, ExprPtr l, ExprPtr r, SourcePos pos)
        : Expr(FType::Boolean, pos), isAnd(isAnd), left(std::move(l)), right(std::move(r))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override;
    bool isPure() const override { return left->isPure() && right->isPure(); }
    bool isAnd;
    ExprPtr left;
    ExprPtr right;
};

// [a, b..c] as the right side of `in`. Constant sets are folded to bits.
class SetExpr final : public Expr
{
public:
    using Bits = std::bitset<256>;
    SetExpr(SourcePos pos) : Expr(FType::Set, pos) {}
    bool contains(qint32 value, ExecContext &ctx) const;
    bool isPure() const override;
    void fold(); // turns constant elements into bits

    FType elementType = FType::Any; // Any for the empty set
    std::vector<std::pair<ExprPtr, ExprPtr>> ranges;
    std::shared_ptr<const Bits> bits;
};

class InExpr final : public Expr
{
public:
    InExpr(ExprPtr value, std::shared_ptr<const SetExpr> set, SourcePos pos)
        : Expr(FType::Boolean, pos), value(std::move(value)), set(std::move(set))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override
    {
        return set->contains(value->evalInt(ctx), ctx) ? 1 : 0;
    }
    bool isPure() const override { return value->isPure() && set->isPure(); }
    ExprPtr value;
    std::shared_ptr<const SetExpr> set;
};

// s[i]: one character, 1-based.
class IndexExpr final : public Expr
{
public:
    IndexExpr(ExprPtr text, ExprPtr index, SourcePos pos)
        : Expr(FType::Char, pos), text(std::move(text)), index(std::move(index))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override;
    bool isPure() const override { return text->isPure() && index->isPure(); }
    ExprPtr text;
    ExprPtr index;
};

// A name nobody resolves: fails when reached, as an unknown identifier must.
class UnresolvedExpr final : public Expr
{
public:
    UnresolvedExpr(QString name, SourcePos pos) : Expr(FType::Any, pos), name(std::move(name)) {}
    [[noreturn]] void fail() const;
    qint32 evalInt(ExecContext &) const override { fail(); }
    double evalReal(ExecContext &) const override { fail(); }
    QByteArray evalStr(ExecContext &) const override { fail(); }
    QString name;
};

class UserCallExpr final : public Expr
{
public:
    UserCallExpr(const UserFunction *fn, std::vector<ExprPtr> args, FType type, SourcePos pos)
        : Expr(type, pos), fn(fn), args(std::move(args))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override;
    double evalReal(ExecContext &ctx) const override;
    QByteArray evalStr(ExecContext &ctx) const override;
    // Runs the call; the callee's frame is returned still entered so the
    // caller can read the result, then must call ctx.leaveCall().
    Frame *call(ExecContext &ctx) const;
    const UserFunction *fn;
    std::vector<ExprPtr> args;
};

// Reads a value as text the way a script assignment to a text target does.
QByteArray valueAsText(const Expr &e, ExecContext &ctx);

} // namespace vantix
