// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterExpr.h"

namespace vantix {

// Raised by the compiler at the first fault; becomes the compile error.
struct FilterCompileError
{
    FilterDiagnostic diagnostic;
};

[[noreturn]] void throwCompile(SourcePos pos, const QString &message);

// Expression trees deeper than this are refused, so that evaluating them can
// never exhaust a thread's stack.
inline constexpr int kMaxExprDepth = 256;

// Type-checked operator nodes, folded to a literal when constant.
ExprPtr makeBinary(BinaryOp op, ExprPtr left, ExprPtr right, SourcePos pos);
ExprPtr makeLogical(bool isAnd, ExprPtr left, ExprPtr right, SourcePos pos); // and / or
ExprPtr makeUnary(UnaryOp op, ExprPtr operand, SourcePos pos);
ExprPtr makeIn(ExprPtr value, ExprPtr set, SourcePos pos);

// Replaces a pure expression by its value where that can be computed now.
ExprPtr foldConstant(ExprPtr e);
// Sets e->depth from its children's depths and refuses too deep trees.
void setDepth(Expr &e, std::initializer_list<const Expr *> children);

// Whether a value of type `from` may be stored where `to` is expected.
bool isAssignable(FType to, const Expr &from);
void requireAssignable(FType to, const Expr &from);
void requireBoolean(const Expr &e);

} // namespace vantix
