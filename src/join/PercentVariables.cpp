// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/PercentVariables.h"

#include "services/Settings.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vantix {

namespace {

// AsSetting reads the global Settings instance on every call; Always and Never ignore settings.
bool encodePipes(PercentVariables::PipeEncoding encoding)
{
    switch (encoding) {
    case PercentVariables::PipeEncoding::Always:
        return true;
    case PercentVariables::PipeEncoding::Never:
        return false;
    case PercentVariables::PipeEncoding::AsSetting:
        break;
    }
    return Settings::instance().boolean(SettingKey::mirc_encodespecial_enable);
}

} // namespace

// Each unwanted character is replaced one-for-one by a space, so the length never changes. For
// example, "A;quit" becomes "A quit".
QString PercentVariables::neutralise(const QString &serverText)
{
    QString out = serverText;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('"') || c == QLatin1Char(';') ||
            c == QLatin1Char('+'))
            c = QLatin1Char(' ');
    }
    return out;
}

QString PercentVariables::apply(const QString &text, const Tserverdata &server, const QString &password,
                                PipeEncoding encoding, ServerText serverText)
{
    struct Variable
    {
        const char *name;
        QString value;
        bool fromServer;
    };
    // List order decides conflicts: a name found earlier in this list wins over a later one whose
    // match overlaps it. For example, in "%ip%port%", "%ip%" takes offsets 0–3, and "%port%" found
    // at offset 3 overlaps it and is skipped, leaving "port%" as literal text.
    const std::array<Variable, 14> variables{{
        {"%password%", password, false},
        {"%hostname%", server.hostname.toString(), true},
        {"%gametype%", server.gametype.toString(), true},
        {"%modtype%", server.modtype.toString(), true},
        {"%ip%", server.ip.toString(), true},
        {"%queryport%", QString::number(server.port), false},
        {"%port%", QString::number(server.gameport), false},
        {"%map%", server.map.toString(), true},
        {"%version%", server.serverver.toString(), true},
        {"%currentplayers%", QString::number(server.actplayers), false},
        {"%maxplayers%", QString::number(server.maxplayers), false},
        {"%resplayers%", QString::number(server.resplayers), false},
        {"%ping%", QString::number(server.ping), false},
        {"%country%", server.country.toString(), true},
    }};

    // Every name is looked up in the template itself, never in values put in
    // before it, so a server's text cannot capture another variable.
    struct Hit
    {
        // Offset of the name's match in the template.
        qsizetype at;
        // Length of the matched name, which is the span being replaced.
        qsizetype length;
        QString value;
    };
    std::vector<Hit> hits;
    for (const Variable &variable : variables) {
        const QString name = QString::fromLatin1(variable.name);
        // Only the first occurrence is taken, so "%map% %map%" gives "dm6 %map%".
        const qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // Half-open spans [at, at+length) are tested for intersection against each hit kept so
        // far.
        const bool overlaps = std::any_of(hits.begin(), hits.end(), [&](const Hit &h) {
            return at < h.at + h.length && h.at < at + name.size();
        });
        if (overlaps)
            continue;
        QString value = variable.value;
        // Only server values are filtered. Argument mode uses neutralise; OneLine blanks control
        // characters only; AsIs leaves the value unchanged. The password and the numeric values
        // are never altered.
        if (variable.fromServer && serverText == ServerText::Argument)
            value = neutralise(value);
        else if (variable.fromServer && serverText == ServerText::OneLine)
            for (QChar &c : value)
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    c = QLatin1Char(' ');
        hits.push_back({at, name.size(), value});
    }
    // Hits were collected in list order, so they are sorted by offset. Because they never overlap,
    // the text between them can be copied in a single forward pass.
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.at < b.at; });
    QString out;
    qsizetype pos = 0;
    for (const Hit &hit : hits) {
        out += QStringView(text).mid(pos, hit.at - pos);
        out += hit.value;
        pos = hit.at + hit.length;
    }
    out += QStringView(text).mid(pos);
    // The "|" replacement runs over the whole result, template text and password included. For
    // example, "a|b" becomes "a $chr(124) b".
    if (encodePipes(encoding))
        out.replace(QLatin1Char('|'), QStringLiteral(" $chr(124) "));
    return out;
}

QString PercentVariables::substitute(const QString &text, const Tserverdata &server, const QString &password,
                                     PipeEncoding encoding)
{
    return apply(text, server, password, encoding, ServerText::AsIs);
}

QString PercentVariables::substituteInLine(const QString &line, const Tserverdata &server,
                                           const QString &password, PipeEncoding encoding)
{
    return apply(line, server, password, encoding, ServerText::OneLine);
}

QString PercentVariables::substituteInArgument(const QString &argument, const Tserverdata &server,
                                               const QString &password, PipeEncoding encoding)
{
    return apply(argument, server, password, encoding, ServerText::Argument);
}

} // namespace vantix
