// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterRecordBinding.h"

#include "filters/FilterRuleNames.h"
#include "filters/FilterText.h"

namespace vantix {

namespace {

// Pairs a lower-case script name with an int member of Tserverdata, which is read through the
// member pointer.
struct IntField
{
    const char *name;
    int Tserverdata::*field;
};

constexpr IntField kIntFields[] = {
    {"port", &Tserverdata::port},
    {"gameport", &Tserverdata::gameport},
    {"ping", &Tserverdata::ping},
    {"passworded", &Tserverdata::passworded},
    {"actplayers", &Tserverdata::actplayers},
    {"maxplayers", &Tserverdata::maxplayers},
    {"resplayers", &Tserverdata::resplayers},
    {"botplayers", &Tserverdata::botplayers},
};

// Pairs a lower-case script name with a getter that returns that field as bytes.
struct TextField
{
    const char *name;
    TextFieldExpr::Getter get;
};

// The one-letter codes reach scripts as texts of length 1.
const TextField kTextFields[] = {
    {"hostname", [](const Tserverdata &s) { return s.hostname.bytes(); }},
    {"ip", [](const Tserverdata &s) { return s.ip.bytes(); }},
    {"country", [](const Tserverdata &s) { return s.country.bytes(); }},
    {"map", [](const Tserverdata &s) { return s.map.bytes(); }},
    {"servertype", [](const Tserverdata &s) { return QByteArray(1, s.servertype); }},
    {"ostype", [](const Tserverdata &s) { return QByteArray(1, s.ostype); }},
    {"gametype", [](const Tserverdata &s) { return s.gametype.bytes(); }},
    {"modtype", [](const Tserverdata &s) { return s.modtype.bytes(); }},
    {"modname", [](const Tserverdata &s) { return s.modname.bytes(); }},
    {"serverver", [](const Tserverdata &s) { return s.serverver.bytes(); }},
    {"anticheat", [](const Tserverdata &s) { return s.anticheat.bytes(); }},
    {"anticheatver", [](const Tserverdata &s) { return s.anticheatver.bytes(); }},
};

// A prefix that marks a rule identifier, with the test it performs.
struct Prefix
{
    const char *text;
    RuleIdentifierExpr::Kind kind;
};

// The prefixes are tried in this order, and the first one contained in the name wins.
constexpr Prefix kPrefixes[] = {
    {"rulematch_", RuleIdentifierExpr::Kind::Match},
    {"ruleexist_", RuleIdentifierExpr::Kind::Exist},
    {"rulemorethan_", RuleIdentifierExpr::Kind::MoreThan},
    {"rulelessthan_", RuleIdentifierExpr::Kind::LessThan},
};

// Rule keys match after lower-casing both sides; the key is short, so this
// avoids building a lower-case copy of every key.
bool keyEquals(const QByteArray &ruleKey, const QByteArray &lowerKey)
{
    // lowerKey must already be lower case. Only ASCII A-Z in ruleKey is folded, so all other bytes
    // must match exactly.
    if (ruleKey.size() != lowerKey.size())
        return false;
    for (qsizetype i = 0; i < ruleKey.size(); ++i) {
        char c = ruleKey.at(i);
        if (c >= 'A' && c <= 'Z')
            c = char(c + 0x20);
        if (c != lowerKey.at(i))
            return false;
    }
    return true;
}

} // namespace

// Looks the rule up by its lower-cased name and charges one budget step per 32 bytes of that name.
// Exist answers 1 at the first match.
qint32 RuleFunctionExpr::evalInt(ExecContext &ctx) const
{
    const QByteArray key = filtertext::asciiLower(name->evalStr(ctx));
    ctx.chargeWork(key.size(), pos);
    const auto &rules = ctx.server->rules;
    if (kind == Kind::Exist) {
        for (const auto &rule : rules)
            if (keyEquals(rule.key.bytes(), key))
                return 1;
        return 0;
    }
    // The last matching rule counts, but a value that is no number ends the
    // search with 0.
    qint32 value = 0;
    // Rules x=5 then x=7 give 7; rules x=5 then x=abc give 0.
    for (const auto &rule : rules) {
        if (!keyEquals(rule.key.bytes(), key))
            continue;
        const auto v = filtertext::parseInteger(rule.value.bytes());
        if (!v)
            return 0;
        value = *v;
    }
    return value;
}

// The last rule with a matching key wins, and no match gives an empty text.
QByteArray RuleFunctionExpr::evalStr(ExecContext &ctx) const
{
    const QByteArray key = filtertext::asciiLower(name->evalStr(ctx));
    ctx.chargeWork(key.size(), pos);
    QByteArray value;
    for (const auto &rule : ctx.server->rules)
        if (keyEquals(rule.key.bytes(), key))
            value = rule.value.bytes();
    return value;
}

// Key and value were lower-cased at compile time, and rule values are lower-cased before
// comparing. Any matching rule that passes the test gives 1, not only the last one.
qint32 RuleIdentifierExpr::evalInt(ExecContext &ctx) const
{
    for (const auto &rule : ctx.server->rules) {
        if (!keyEquals(rule.key.bytes(), key))
            continue;
        if (kind == Kind::Exist)
            return 1;
        const QByteArray v = filtertext::asciiLower(rule.value.bytes());
        // Texts compare byte by byte: "10" sorts before "9".
        const bool hit = kind == Kind::Match ? v == value : kind == Kind::MoreThan ? v > value : v < value;
        if (hit)
            return 1;
    }
    return 0;
}

// Field names match in any case, with int fields tried first. Rule identifiers are tried only when
// usesRules is set, and their prefixes match case-sensitively. For "rulematch_sv_maxrate__20000"
// the rest "sv_maxrate__20000" splits at the first "__" into key "sv_maxrate" and value "20000".
ExprPtr bindRecordIdentifier(const QString &name, bool usesRules, SourcePos pos)
{
    const QString lower = name.toLower();
    for (const auto &f : kIntFields)
        if (lower == QLatin1String(f.name))
            return std::make_unique<IntFieldExpr>(f.field, pos);
    for (const auto &f : kTextFields)
        if (lower == QLatin1String(f.name))
            return std::make_unique<TextFieldExpr>(f.get, pos);
    if (!usesRules)
        return nullptr;
    for (const auto &p : kPrefixes) {
        const QLatin1String prefix(p.text);
        if (!name.contains(prefix, Qt::CaseSensitive))
            continue;
        // The prefix's length is cut from the front of the name, wherever
        // the prefix itself was found.
        const QString rest = FilterRuleNames::decode(name.mid(prefix.size()));
        QString key = rest;
        QString value;
        // ruleexist_ takes the whole rest as its key. For the other prefixes, a rest with no "__"
        // leaves the value empty.
        if (p.kind != RuleIdentifierExpr::Kind::Exist) {
            // The split is searched in the decoded text. Because the first "__" is used, the key
            // cannot hold "__" but the value can.
            const qsizetype split = rest.indexOf(QLatin1String("__"));
            if (split >= 0) {
                key = rest.left(split);
                value = rest.mid(split + 2);
            }
        }
        // Key and value are lower-cased once here so that evaluation compares them directly.
        return std::make_unique<RuleIdentifierExpr>(p.kind, filtertext::asciiLower(key.toLatin1()),
                                                    filtertext::asciiLower(value.toLatin1()), pos);
    }
    return nullptr;
}

bool isRuleFunctionName(const QString &lowerName)
{
    return lowerName == QLatin1String("getrulestring") || lowerName == QLatin1String("getruleinteger") ||
           lowerName == QLatin1String("getruleexist");
}

// For any other name, this sets *known false, returns null and leaves *error untouched. For a rule
// function it sets *known true and fills *error on a wrong argument count or a non-text argument.
// The result type is String, Integer or Boolean, following the function.
ExprPtr makeRuleFunctionCall(const QString &lowerName, std::vector<ExprPtr> args, SourcePos pos, bool *known,
                             FilterDiagnostic *error)
{
    RuleFunctionExpr::Kind kind;
    FType type;
    if (lowerName == QLatin1String("getrulestring")) {
        kind = RuleFunctionExpr::Kind::String;
        type = FType::String;
    } else if (lowerName == QLatin1String("getruleinteger")) {
        kind = RuleFunctionExpr::Kind::Integer;
        type = FType::Integer;
    } else if (lowerName == QLatin1String("getruleexist")) {
        kind = RuleFunctionExpr::Kind::Exist;
        type = FType::Boolean;
    } else {
        *known = false;
        return nullptr;
    }
    *known = true;
    // For example, getRuleInteger(a, b) fails with "getruleinteger expects 1 argument, not 2".
    if (args.size() != 1) {
        *error = {QStringLiteral("%1 expects 1 argument, not %2").arg(lowerName).arg(args.size()), pos.line,
                  pos.column};
        return nullptr;
    }
    const FType t = args[0]->type;
    // A Char name counts as text. Any passes here and fails at run time if it stays unresolved.
    if (t != FType::String && t != FType::Char && t != FType::Any) {
        *error = {QStringLiteral("The rule name must be text, not %1").arg(filterTypeName(t)),
                  args[0]->pos.line, args[0]->pos.column};
        return nullptr;
    }
    return std::make_unique<RuleFunctionExpr>(kind, std::move(args[0]), type, pos);
}

} // namespace vantix
