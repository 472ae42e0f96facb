// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterExpr.h"

namespace vantix {

// getRuleString / getRuleInteger / getRuleExist over the record's rules.
class RuleFunctionExpr final : public Expr
{
public:
    enum class Kind : quint8 { String, Integer, Exist };
    RuleFunctionExpr(Kind kind, ExprPtr name, FType type, SourcePos pos)
        : Expr(type, pos), kind(kind), name(std::move(name))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override;
    QByteArray evalStr(ExecContext &ctx) const override;
    Kind kind;
    ExprPtr name;
};

// rulematch_KEY__VALUE and its kin, decoded when the script is compiled.
class RuleIdentifierExpr final : public Expr
{
public:
    enum class Kind : quint8 { Match, Exist, MoreThan, LessThan };
    RuleIdentifierExpr(Kind kind, QByteArray key, QByteArray value, SourcePos pos)
        : Expr(FType::Boolean, pos), kind(kind), key(std::move(key)), value(std::move(value))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override;
    Kind kind;
    QByteArray key;   // lower case
    QByteArray value; // lower case
};

// The record identifiers a script reads: a field (hostname, ping, ...) or a
// prefixed rule identifier, which is recognised by its exact spelling and
// only when usesRules is set. Null for any other name.
ExprPtr bindRecordIdentifier(const QString &name, bool usesRules, SourcePos pos);

bool isRuleFunctionName(const QString &lowerName);

// getRuleString(name) and friends; null with *known false for other names.
ExprPtr makeRuleFunctionCall(const QString &lowerName, std::vector<ExprPtr> args, SourcePos pos, bool *known,
                             FilterDiagnostic *error);

} // namespace vantix
