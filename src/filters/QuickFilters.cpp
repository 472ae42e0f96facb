// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/QuickFilters.h"

#include "filters/FilterRuleNames.h"

#include <QStringList>

namespace vantix {

namespace {

// A server's map or mod goes into a quoted literal; doubling the quote keeps
// a hostile name from turning into script code.
QString quoted(const QString &text)
{
    // For example, "O'Hare" becomes "O''Hare", which inside the surrounding quotes reads back as a
    // single quote.
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

// Only ASCII letters, digits and underscore pass. An empty text passes too, which is why rule()
// checks the key for emptiness on its own.
bool isIdentifierText(const QString &text)
{
    for (const QChar c : text) {
        const bool ok =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QString QuickFilters::unitAround(const QString &testLine)
{
    // The test line goes in unchanged as the fourth line, between begin and end;. The six lines
    // are joined with newlines and have no trailing newline.
    return QStringList{QStringLiteral("unit FilterServerlist;"),
                       QStringLiteral("  function DoFilter: boolean;"),
                       QStringLiteral("  begin"),
                       testLine,
                       QStringLiteral("  end;"),
                       QStringLiteral("end.")}
        .join(QLatin1Char('\n'));
}

// Dots are removed rather than replaced, so "de_dust2.bsp" becomes "de_dust2bsp" and "a/b" becomes
// "a-b". A text made only of removed characters gives an empty result.
QString QuickFilters::clean(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('\\'));
    out.replace(QLatin1Char('/'), QLatin1Char('-'));
    for (const char c : {'*', ':', '?', '"', '<', '>', '|', '.'})
        out.remove(QLatin1Char(c));
    return out;
}

QuickFilter QuickFilters::game(bool is, const QString &gametype, const QString &modtype)
{
    // Both texts are quoted before substitution, and the two comparisons are joined by and, with
    // the mod test first.
    const QString test =
        QStringLiteral("(modtype='%1') and (gametype='%2')").arg(quoted(modtype), quoted(gametype));
    QuickFilter f;
    // The NOT form negates the whole conjunction, so it keeps a server whenever the mod or the
    // game differs.
    f.text = unitAround(is ? QStringLiteral("   if %1 then result:=true else result:=false;").arg(test)
                           : QStringLiteral("   if not(%1) then result:=true else result:=false;").arg(test));
    // The name uses the raw texts, not the quoted ones, and goes through clean(). For example,
    // gametype HL and modtype cstrike give "SERVER Game is HL-cstrike".
    f.name =
        QStringLiteral("SERVER ") + clean((is ? QStringLiteral("Game is ") : QStringLiteral("Game is NOT ")) +
                                          gametype + QLatin1Char('-') + modtype);
    return f;
}

QuickFilter QuickFilters::map(bool is, const QString &map)
{
    QuickFilter f;
    // The map is quoted and compared as one literal; the NOT form wraps that comparison in not().
    f.text = unitAround(
        is ? QStringLiteral("   if (map='%1')  then result:=true else result:=false;").arg(quoted(map))
           : QStringLiteral("   if not(map='%1') then result:=true else result:=false;").arg(quoted(map)));
    // For example, map "de/dust" with is set gives "SERVER Map is de-dust".
    f.name = QStringLiteral("SERVER ") +
             clean((is ? QStringLiteral("Map is ") : QStringLiteral("Map is NOT ")) + map);
    return f;
}

std::optional<QuickFilter> QuickFilters::rule(bool matches, const QString &key, const QString &value)
{
    // Both texts are encoded into identifier form before they are joined into one name. The checks
    // below decide whether that name can be used at all.
    const QString k = FilterRuleNames::encode(key);
    const QString v = FilterRuleNames::encode(value);
    // Anything else would end the identifier and let the rule's text
    // become script code.
    if (k.isEmpty() || !isIdentifierText(k) || !isIdentifierText(v))
        return std::nullopt;
    // For encoded key k and value v, the name is rulematch_k__v. It is used directly as the if
    // condition, with no quotes around it.
    const QString ident = QStringLiteral("rulematch_") + k + QStringLiteral("__") + v;
    QuickFilter f;
    f.text = unitAround(
        matches ? QStringLiteral("   if (%1) then result:=true else result:=false;").arg(ident)
                : QStringLiteral("   if not(%1) then result:=true else result:=false;").arg(ident));
    // The key is cleaned as well, so that no rule key can name a path.
    f.name = QStringLiteral("RULE ") + clean(k) +
             (matches ? QStringLiteral(" is") : QStringLiteral(" is not")) + clean(v);
    return f;
}

QString QuickFilters::defaultText()
{
    // The starting filter keeps the six-line frame. It sets result to false and then to true for
    // ping under 100. Everything after that sits inside brace comments and has no effect when run.
    return QStringLiteral(
        "unit FilterServerlist;\n"
        "  function DoFilter: boolean;\n"
        "  begin\n"
        "    { DoFilter decides for every server whether it belongs in the\n"
        "      filtered list: set result to true to keep the server there. }\n"
        "\n"
        "    { --- your code goes here [start] --- }\n"
        "    result:=false;\n"
        "    if ping<100 then result:=true;\n"
        "    { --- your code goes here [end] --- }\n"
        "\n"
        "    { What a filter can read about the server:\n"
        "      hostname      string, up to 100   server name\n"
        "      ip            string, up to 15    server IPv4 address in dotted form\n"
        "      port          integer             query port\n"
        "      gameport      integer             game (connect) port\n"
        "      ping          integer             ping in milliseconds\n"
        "      country       string, 2           country code from the GeoIP lookup\n"
        "      map           string, up to 20    current map\n"
        "      servertype    one character       server-type letter of the record\n"
        "      ostype        one character       operating-system letter of the record\n"
        "      gametype      string, up to 20    game code of the record, e.g. HL, Q3, UT\n"
        "      modtype       string, up to 20    mod (game directory), e.g. cstrike, baseq3\n"
        "      modname       string, up to 50    descriptive mod name\n"
        "      serverver     string, up to 50    server version\n"
        "      passworded    integer             password flag as stored in the record\n"
        "      actplayers    integer             current number of players\n"
        "      maxplayers    integer             player limit\n"
        "      resplayers    integer             reserved slots\n"
        "      botplayers    integer             number of bots\n"
        "      anticheat     string, up to 40    anti-cheat product name\n"
        "      anticheatver  string, up to 20    anti-cheat version\n"
        "\n"
        "      Example: servers whose name contains a word\n"
        "        if (pos('clan',lowercase(hostname))<>0) then result:=true;\n"
        "\n"
        "      Example: more than 6 players and not full\n"
        "        if ( (actplayers>6) and (actplayers<>maxplayers-resplayers) ) then result:=true;\n"
        "\n"
        "      Example: Cheating-Death servers\n"
        "        if (pos('Cheating Death',anticheat)<>0) then result:=true;\n"
        "\n"
        "      Filters are combined with nested if/else, for example a low ping\n"
        "      and, among those, only servers that are not empty:\n"
        "        if ping<100 then\n"
        "        begin\n"
        "          if actplayers>0 then result:=true else result:=false;\n"
        "        end\n"
        "        else result:=false;\n"
        "    }\n"
        "  end;\n"
        "end.\n");
}

} // namespace vantix
