// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterBuiltins.h"

#include "filters/FilterText.h"

#include <cmath>
#include <limits>

namespace vantix {

namespace {

// One callable name with its routine and how many arguments it accepts. Several names can share
// one routine, as pos and ansipos do.
struct Signature
{
    const char *name;
    BuiltinId id;
    int minArgs;
    int maxArgs;
};

// Names are lower case because lookups compare against an already lower-cased name.
constexpr Signature kSignatures[] = {
    {"length", BuiltinId::Length, 1, 1},
    {"pos", BuiltinId::Pos, 2, 2},
    {"ansipos", BuiltinId::Pos, 2, 2},
    {"copy", BuiltinId::Copy, 2, 3},
    {"lowercase", BuiltinId::LowerCase, 1, 1},
    {"uppercase", BuiltinId::UpperCase, 1, 1},
    {"ansilowercase", BuiltinId::AnsiLowerCase, 1, 1},
    {"ansiuppercase", BuiltinId::AnsiUpperCase, 1, 1},
    {"trim", BuiltinId::Trim, 1, 1},
    {"trimleft", BuiltinId::TrimLeft, 1, 1},
    {"trimright", BuiltinId::TrimRight, 1, 1},
    {"strtoint", BuiltinId::StrToInt, 1, 1},
    {"strtointdef", BuiltinId::StrToIntDef, 2, 2},
    {"inttostr", BuiltinId::IntToStr, 1, 1},
    {"inttohex", BuiltinId::IntToHex, 2, 2},
    {"format", BuiltinId::Format, 2, 2},
    {"comparetext", BuiltinId::CompareText, 2, 2},
    {"comparestr", BuiltinId::CompareStr, 2, 2},
    {"sametext", BuiltinId::SameText, 2, 2},
    {"trunc", BuiltinId::Trunc, 1, 1},
    {"round", BuiltinId::Round, 1, 1},
    {"odd", BuiltinId::Odd, 1, 1},
    {"abs", BuiltinId::Abs, 1, 1},
    {"ord", BuiltinId::Ord, 1, 1},
    {"chr", BuiltinId::Chr, 1, 1},
    {"upcase", BuiltinId::UpCase, 1, 1},
    {"stringofchar", BuiltinId::StringOfChar, 2, 2},
};

// Any is accepted by each of these predicates, because such a value's type is only known at run
// time.
bool isText(FType t)
{
    return t == FType::String || t == FType::Char || t == FType::Any;
}

bool isInt(FType t)
{
    return t == FType::Integer || t == FType::Any;
}

bool isNumeric(FType t)
{
    return t == FType::Integer || t == FType::Real || t == FType::Any;
}

bool isOrdinal(FType t)
{
    return t == FType::Integer || t == FType::Char || t == FType::Boolean || t == FType::Any;
}

// The range is tested on the double first, because casting an out-of-range or non-finite double to
// an int is undefined behaviour.
qint32 toInt32(double v, SourcePos pos)
{
    if (std::isnan(v) || std::isinf(v))
        throwRuntime(pos, QStringLiteral("Invalid floating point operation"));
    if (v < -2147483648.0 || v > 2147483647.0)
        throwRuntime(pos, QStringLiteral("Value %1 is out of the integer range").arg(v));
    return static_cast<qint32>(v);
}

// Pads to width without cutting: pad("abc", 5, true) is "abc  ", and a text of width or more comes
// back unchanged.
QByteArray pad(const QByteArray &text, int width, bool left)
{
    if (text.size() >= width)
        return text;
    const QByteArray fill(width - text.size(), ' ');
    return left ? text + fill : fill + text;
}

[[noreturn]] void badFormat(const QByteArray &fmt, SourcePos pos)
{
    throwRuntime(
        pos,
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(QString::fromLatin1(fmt)));
}

constexpr int kMaxFormatWidth = 1024;

// %[-][width][.precision]type with the types d u x s f and %%.
QByteArray format(const BuiltinExpr &call, ExecContext &ctx)
{
    const QByteArray fmt = call.args[0]->evalStr(ctx);
    QByteArray out;
    size_t next = 1;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const char c = fmt.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        // A lone '%' at the end of the format is an error, not literal text.
        if (++i >= fmt.size())
            badFormat(fmt, call.pos);
        if (fmt.at(i) == '%') {
            out.append('%');
            continue;
        }
        bool left = false;
        if (fmt.at(i) == '-') {
            left = true;
            ++i;
        }
        // Digits accumulate until a non-digit. Any value over kMaxFormatWidth fails at once, so
        // "%99999d" cannot build a huge padding. The lambda returns whether any digit was read.
        auto readNumber = [&](int *value) {
            bool any = false;
            *value = 0;
            while (i < fmt.size() && fmt.at(i) >= '0' && fmt.at(i) <= '9') {
                *value = *value * 10 + (fmt.at(i) - '0');
                if (*value > kMaxFormatWidth)
                    badFormat(fmt, call.pos);
                ++i;
                any = true;
            }
            return any;
        };
        int width = 0;
        readNumber(&width);
        int precision = -1;
        if (i < fmt.size() && fmt.at(i) == '.') {
            ++i;
            // A '.' must be followed by digits, so "%.d" is rejected.
            if (!readNumber(&precision))
                badFormat(fmt, call.pos);
        }
        // The format has ended at the type letter, or it asks for more values than the brackets
        // held.
        if (i >= fmt.size() || next >= call.args.size())
            badFormat(fmt, call.pos);
        const Expr &arg = *call.args[next++];
        // Type letters are case-insensitive: "%D" and "%d" match.
        const char type = filtertext::asciiUpperChar(fmt.at(i));
        QByteArray piece;
        switch (type) {
        case 'D':
        case 'U':
        case 'X': {
            if (arg.type != FType::Integer && arg.type != FType::Any)
                badFormat(fmt, call.pos);
            const qint32 v = arg.evalInt(ctx);
            if (type == 'D')
                piece = QByteArray::number(qint64(v));
            else if (type == 'U')
                piece = QByteArray::number(quint64(quint32(v)));
            else
                piece = QByteArray::number(quint32(v), 16).toUpper();
            const bool negative = piece.startsWith('-');
            const QByteArray digits = negative ? piece.mid(1) : piece;
            // Precision pads the digits with zeros after any sign and never shortens them.
            if (precision > digits.size())
                piece = (negative ? "-" : "") + QByteArray(precision - digits.size(), '0') + digits;
            break;
        }
        case 'S':
            if (!isText(arg.type))
                badFormat(fmt, call.pos);
            piece = arg.evalStr(ctx);
            if (precision >= 0 && precision < piece.size())
                piece.truncate(precision);
            break;
        case 'F':
            if (!isNumeric(arg.type))
                badFormat(fmt, call.pos);
            // Without a precision, two decimals are printed; a precision above 18 is capped at 18.
            piece = QByteArray::number(arg.evalReal(ctx), 'f', precision < 0 ? 2 : std::min(precision, 18));
            break;
        default:
            badFormat(fmt, call.pos);
        }
        out += pad(piece, width, left);
        // The running output length is charged after each specifier, so long output stops with a
        // runtime error inside the loop.
        ctx.chargeText(out.size(), call.pos);
    }
    return out;
}

} // namespace

bool isBuiltinFunctionName(const QString &lowerName)
{
    // lowerName must already be lower case; the match is exact.
    for (const auto &s : kSignatures)
        if (lowerName == QLatin1String(s.name))
            return true;
    return false;
}

bool BuiltinExpr::isPure() const
{
    for (const auto &a : args)
        if (!a->isPure())
            return false;
    return true;
}

qint32 BuiltinExpr::evalInt(ExecContext &ctx) const
{
    switch (id) {
    case BuiltinId::Length:
        // A Char argument is still evaluated, then counted as length 1 without building a string.
        return args[0]->type == FType::Char ? (args[0]->evalInt(ctx), 1)
                                            : qint32(args[0]->evalStr(ctx).size());
    case BuiltinId::Pos: {
        const QByteArray sub = args[0]->evalStr(ctx);
        const QByteArray s = args[1]->evalStr(ctx);
        ctx.chargeWork(sub.size() + s.size(), pos);
        if (sub.isEmpty())
            return 0;
        // The result is 1-based: indexOf's -1 for "not found" becomes 0, so Pos('b', 'abc') is 2.
        // An empty needle gives 0 as well.
        return qint32(s.indexOf(sub) + 1);
    }
    case BuiltinId::StrToInt: {
        const QByteArray s = args[0]->evalStr(ctx);
        ctx.chargeWork(s.size(), pos);
        if (const auto v = filtertext::parseInteger(s))
            return *v;
        // Only the first 60 bytes of the text are quoted in the message.
        throwRuntime(
            pos, QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(s.left(60))));
    }
    case BuiltinId::StrToIntDef: {
        const QByteArray s = args[0]->evalStr(ctx);
        ctx.chargeWork(s.size(), pos);
        const auto v = filtertext::parseInteger(s);
        // The default argument is evaluated only when the text does not parse.
        return v ? *v : args[1]->evalInt(ctx);
    }
    case BuiltinId::CompareText:
    case BuiltinId::CompareStr:
    case BuiltinId::SameText: {
        const QByteArray a = args[0]->evalStr(ctx);
        const QByteArray b = args[1]->evalStr(ctx);
        // Work is charged for the shorter text, since a comparison stops there.
        ctx.chargeWork(std::min(a.size(), b.size()), pos);
        if (id == BuiltinId::CompareStr)
            return filtertext::compareStr(a, b);
        const int c = filtertext::compareText(a, b);
        // SameText is typed Boolean but returns 1 or 0 as an int.
        return id == BuiltinId::SameText ? (c == 0 ? 1 : 0) : c;
    }
    case BuiltinId::Trunc:
        if (args[0]->type == FType::Integer)
            return args[0]->evalInt(ctx);
        return toInt32(std::trunc(args[0]->evalReal(ctx)), pos);
    // An Integer argument is returned unchanged. For a real, 2.5 rounds to 2 and 3.5 to 4 under
    // the default round-to-nearest mode of nearbyint.
    case BuiltinId::Round:
        if (args[0]->type == FType::Integer)
            return args[0]->evalInt(ctx);
        // Halves go to the even neighbour, as Round always has.
        return toInt32(std::nearbyint(args[0]->evalReal(ctx)), pos);
    case BuiltinId::Odd:
        // & 1 also holds for negatives in two's complement: Odd(-3) is 1.
        return (args[0]->evalInt(ctx) & 1) != 0 ? 1 : 0;
    case BuiltinId::Abs: {
        const qint32 v = args[0]->evalInt(ctx);
        // Negation is done in unsigned arithmetic to avoid signed overflow, so -5 gives 5.
        return v < 0 ? static_cast<qint32>(0u - static_cast<quint32>(v)) : v;
    }
    case BuiltinId::Ord:
        return args[0]->evalInt(ctx);
    case BuiltinId::Chr:
        // Only the low byte is kept: Chr(321) is 65.
        return args[0]->evalInt(ctx) & 0xFF;
    case BuiltinId::UpCase:
        // The unsigned char cast keeps the result in 0..255 instead of a negative value for bytes
        // above 0x7F.
        return static_cast<unsigned char>(filtertext::asciiUpperChar(char(args[0]->evalInt(ctx))));
    default:
        break;
    }
    throwRuntime(pos, QStringLiteral("Internal error: routine used with the wrong type"));
}

double BuiltinExpr::evalReal(ExecContext &ctx) const
{
    // Only a Real-typed Abs keeps its fraction; every other builtin reached as a real is its int
    // result widened.
    if (id == BuiltinId::Abs && type == FType::Real)
        return std::fabs(args[0]->evalReal(ctx));
    return double(evalInt(ctx));
}

QByteArray BuiltinExpr::evalStr(ExecContext &ctx) const
{
    // Every string result, including from Format and Copy, is charged by its final length on top
    // of any charges made while building it.
    QByteArray out = text(ctx);
    ctx.chargeWork(out.size(), pos);
    return out;
}

QByteArray BuiltinExpr::text(ExecContext &ctx) const
{
    switch (id) {
    case BuiltinId::Copy: {
        const QByteArray s = args[0]->evalStr(ctx);
        // The count is read as a 64-bit value, so index plus count cannot overflow below.
        qint64 index = args[1]->evalInt(ctx);
        const qint64 count = args.size() > 2 ? args[2]->evalInt(ctx) : qint64(s.size());
        if (index < 1)
            index = 1;
        if (index > s.size() || count <= 0)
            return {};
        // Copy('abcdef', 3, 10) takes min(10, 6 - 3 + 1) = 4 bytes, giving "cdef". An index below
        // 1 is treated as 1, so Copy('abc', 0, 2) is "ab".
        return s.mid(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size() - index + 1)));
    }
    case BuiltinId::LowerCase:
        return filtertext::asciiLower(args[0]->evalStr(ctx));
    case BuiltinId::UpperCase:
        return filtertext::asciiUpper(args[0]->evalStr(ctx));
    case BuiltinId::AnsiLowerCase:
        return filtertext::latin1Lower(args[0]->evalStr(ctx));
    case BuiltinId::AnsiUpperCase:
        return filtertext::latin1Upper(args[0]->evalStr(ctx));
    case BuiltinId::Trim:
        return filtertext::trimBoth(args[0]->evalStr(ctx));
    case BuiltinId::TrimLeft:
        return filtertext::trimLeft(args[0]->evalStr(ctx));
    case BuiltinId::TrimRight:
        return filtertext::trimRight(args[0]->evalStr(ctx));
    case BuiltinId::IntToStr:
        return QByteArray::number(args[0]->evalInt(ctx));
    case BuiltinId::IntToHex: {
        const quint32 v = static_cast<quint32>(args[0]->evalInt(ctx));
        // The width is clamped to 0..32 and the value read as unsigned. IntToHex(255, 4) is
        // "00FF"; IntToHex(-1, 0) is "FFFFFFFF".
        const qint32 digits = std::clamp(args[1]->evalInt(ctx), 0, 32);
        const QByteArray hex = QByteArray::number(v, 16).toUpper();
        return hex.size() >= digits ? hex : QByteArray(digits - hex.size(), '0') + hex;
    }
    case BuiltinId::Format:
        return format(*this, ctx);
    case BuiltinId::StringOfChar: {
        const char c = char(args[0]->evalInt(ctx));
        const qint32 n = args[1]->evalInt(ctx);
        if (n <= 0)
            return {};
        // The length is charged before the allocation, so an over-budget count fails before any
        // memory is reserved.
        ctx.chargeText(n, pos);
        return QByteArray(n, c);
    }
    default:
        break;
    }
    // Char-typed routines such as Chr and UpCase reach here and become a one-byte string of their
    // int result.
    if (type == FType::Char)
        return QByteArray(1, char(evalInt(ctx)));
    throwRuntime(pos, QStringLiteral("Internal error: routine used with the wrong type"));
}

ExprPtr makeBuiltinCall(const QString &lowerName, std::vector<ExprPtr> args, SourcePos pos, bool *known,
                        FilterDiagnostic *error)
{
    const Signature *sig = nullptr;
    // The loop does not stop at a match, so if a name appeared twice the last entry would win.
    for (const auto &s : kSignatures)
        if (lowerName == QLatin1String(s.name))
            sig = &s;
    *known = sig != nullptr;
    if (!sig)
        return nullptr;
    auto fail = [&](const QString &message) -> ExprPtr {
        *error = {message, pos.line, pos.column};
        return nullptr;
    };
    const int n = int(args.size());
    if (n < sig->minArgs || n > sig->maxArgs) {
        // The count is shown as "2" or as "2 or 3", as in "copy expects 2 or 3 argument(s), not
        // 1".
        const QString count = sig->minArgs == sig->maxArgs
                                  ? QString::number(sig->minArgs)
                                  : QStringLiteral("%1 or %2").arg(sig->minArgs).arg(sig->maxArgs);
        return fail(QStringLiteral("%1 expects %2 argument(s), not %3")
                        .arg(QLatin1String(sig->name))
                        .arg(count)
                        .arg(n));
    }
    // The error is placed at the offending argument's own position. The && chains below stop at
    // the first failure, so only that argument is reported.
    auto need = [&](int i, bool ok, const char *what) {
        if (!ok)
            *error = {QStringLiteral("Argument %1 of %2 must be %3, not %4")
                          .arg(i + 1)
                          .arg(QLatin1String(sig->name), QLatin1String(what),
                               filterTypeName(args[size_t(i)]->type)),
                      args[size_t(i)]->pos.line, args[size_t(i)]->pos.column};
        return ok;
    };
    auto t = [&](int i) { return args[size_t(i)]->type; };
    FType result = FType::Integer;
    bool ok = true;
    switch (sig->id) {
    case BuiltinId::Length:
        ok = need(0, isText(t(0)), "text");
        break;
    case BuiltinId::Pos:
    case BuiltinId::CompareText:
    case BuiltinId::CompareStr:
        ok = need(0, isText(t(0)), "text") && need(1, isText(t(1)), "text");
        break;
    case BuiltinId::SameText:
        ok = need(0, isText(t(0)), "text") && need(1, isText(t(1)), "text");
        result = FType::Boolean;
        break;
    case BuiltinId::Copy:
        ok = need(0, isText(t(0)), "text") && need(1, isInt(t(1)), "an integer") &&
             (n < 3 || need(2, isInt(t(2)), "an integer"));
        result = FType::String;
        break;
    case BuiltinId::LowerCase:
    case BuiltinId::UpperCase:
    case BuiltinId::AnsiLowerCase:
    case BuiltinId::AnsiUpperCase:
    case BuiltinId::Trim:
    case BuiltinId::TrimLeft:
    case BuiltinId::TrimRight:
        ok = need(0, isText(t(0)), "text");
        result = FType::String;
        break;
    case BuiltinId::StrToInt:
        ok = need(0, isText(t(0)), "text");
        break;
    case BuiltinId::StrToIntDef:
        ok = need(0, isText(t(0)), "text") && need(1, isInt(t(1)), "an integer");
        break;
    case BuiltinId::IntToStr:
        ok = need(0, isInt(t(0)), "an integer");
        result = FType::String;
        break;
    case BuiltinId::IntToHex:
        ok = need(0, isInt(t(0)), "an integer") && need(1, isInt(t(1)), "an integer");
        result = FType::String;
        break;
    case BuiltinId::Format: {
        ok = need(0, isText(t(0)), "text");
        // The arity check above saw two arguments; the bracketed list is now flattened so that
        // args[0] is the format and args[1..] are its values, which format() expects.
        auto *list = dynamic_cast<SetExpr *>(args[1].get());
        if (ok && !list)
            return fail(QStringLiteral("Format expects its values in brackets, as in Format('%d', [ping])"));
        if (!ok)
            break;
        std::vector<ExprPtr> flat;
        flat.push_back(std::move(args[0]));
        for (auto &[lo, hi] : list->ranges) {
            // A range such as [1..3] has a non-null hi and is refused.
            if (hi)
                return fail(QStringLiteral("A range is not a value for Format"));
            flat.push_back(std::move(lo));
        }
        args = std::move(flat);
        result = FType::String;
        break;
    }
    case BuiltinId::Trunc:
    case BuiltinId::Round:
        ok = need(0, isNumeric(t(0)), "a number");
        break;
    case BuiltinId::Odd:
        ok = need(0, isInt(t(0)), "an integer");
        result = FType::Boolean;
        break;
    case BuiltinId::Abs:
        ok = need(0, isNumeric(t(0)), "a number");
        // Abs keeps a Real argument real; Integer and Any give Integer.
        result = t(0) == FType::Real ? FType::Real : FType::Integer;
        break;
    case BuiltinId::Ord:
        ok = need(0, isOrdinal(t(0)), "an ordinal value");
        break;
    case BuiltinId::Chr:
        ok = need(0, isInt(t(0)), "an integer");
        result = FType::Char;
        break;
    case BuiltinId::UpCase:
        // Only a Char or an Any value is accepted here; an Integer is not.
        ok = need(0, t(0) == FType::Char || t(0) == FType::Any, "a character");
        result = FType::Char;
        break;
    case BuiltinId::StringOfChar:
        ok = need(0, t(0) == FType::Char || t(0) == FType::Any, "a character") &&
             need(1, isInt(t(1)), "an integer");
        result = FType::String;
        break;
    }
    if (!ok)
        return nullptr;
    return std::make_unique<BuiltinExpr>(sig->id, std::move(args), result, pos);
}

} // namespace vantix
