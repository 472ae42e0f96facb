// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterExpr.h"

namespace vantix {

enum class BuiltinId : quint8 {
    Length,
    Pos,
    Copy,
    LowerCase,
    UpperCase,
    AnsiLowerCase,
    AnsiUpperCase,
    Trim,
    TrimLeft,
    TrimRight,
    StrToInt,
    StrToIntDef,
    IntToStr,
    IntToHex,
    Format,
    CompareText,
    CompareStr,
    SameText,
    Trunc,
    Round,
    Odd,
    Abs,
    Ord,
    Chr,
    UpCase,
    StringOfChar,
};

// A call of one of the standard routines. All of them are pure functions of
// their arguments, so calls with constant arguments fold at compile time.
class BuiltinExpr final : public Expr
{
public:
    BuiltinExpr(BuiltinId id, std::vector<ExprPtr> args, FType type, SourcePos pos)
        : Expr(type, pos), id(id), args(std::move(args))
    {
    }
    qint32 evalInt(ExecContext &ctx) const override;
    double evalReal(ExecContext &ctx) const override;
    QByteArray evalStr(ExecContext &ctx) const override;
    bool isPure() const override;
    QByteArray text(ExecContext &ctx) const;

    BuiltinId id;
    std::vector<ExprPtr> args; // Format: the format, then each element of its [...]
};

// Builds the call of a standard routine by its lower-case name. Returns null
// when the name is no standard routine (*known false) or the arguments do not
// fit (*known true, error set).
ExprPtr makeBuiltinCall(const QString &lowerName, std::vector<ExprPtr> args, SourcePos pos, bool *known,
                        FilterDiagnostic *error);

// Whether the name is a standard function (so a bare use needs arguments).
bool isBuiltinFunctionName(const QString &lowerName);

} // namespace vantix
