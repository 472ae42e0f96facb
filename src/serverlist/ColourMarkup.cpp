// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ColourMarkup.h"

namespace vantix {
namespace {

// Maps the character after a caret to an opening colour tag; lower-case letters arrive here
// already upper-cased by the caller. An unlisted character gives a black tag followed by that same
// character, so "^!" becomes "<clBlack>!" and only the caret is lost.
QString quake3Tag(QChar c)
{
    switch (c.unicode()) {
    case '0':
        return QStringLiteral("<clBlack>");
    case '1':
        return QStringLiteral("<clRed>");
    case '2':
        return QStringLiteral("<clGreen>");
    case '3':
        return QStringLiteral("<clOlive>");
    case '4':
        return QStringLiteral("<clBlue>");
    case '5':
        return QStringLiteral("<clTeal>");
    case '6':
        return QStringLiteral("<clPurple>");
    case '7':
        return QStringLiteral("<clGray>");
    case '8':
        return QStringLiteral("<$00067BFF>");
    case '9':
        return QStringLiteral("<clSilver>");
    case 'A':
        return QStringLiteral("<$00518FD6>");
    case 'B':
        return QStringLiteral("<$007E7D03>");
    case 'C':
        return QStringLiteral("<$0084047B>");
    case 'D':
        return QStringLiteral("<$00FE7D00>");
    case 'E':
        return QStringLiteral("<$00FD0081>");
    case 'F':
        return QStringLiteral("<$00C89537>");
    case 'G':
        return QStringLiteral("<$00C9FDC2>");
    case 'H':
        return QStringLiteral("<$00326406>");
    case 'I':
        return QStringLiteral("<$003300FB>");
    case 'J':
        return QStringLiteral("<$00171CAE>");
    case 'K':
        return QStringLiteral("<$0007319B>");
    case 'L':
        return QStringLiteral("<$005889B9>");
    case 'M':
        return QStringLiteral("<$00628491>");
    case 'N':
        return QStringLiteral("<$00C0F9FA>");
    case 'O':
        return QStringLiteral("<$0091C7D1>");
    case 'P':
        return QStringLiteral("<clBlack>");
    case 'Q':
        return QStringLiteral("<$000303F7>");
    case 'R':
        return QStringLiteral("<$0004F900>");
    case 'S':
        return QStringLiteral("<$0004F9FB>");
    case 'T':
        return QStringLiteral("<$00F40500>");
    case 'U':
        return QStringLiteral("<$00F6FA00>");
    case 'V':
        return QStringLiteral("<$00F900F9>");
    case 'W':
        return QStringLiteral("<clGray>");
    case 'X':
        return QStringLiteral("<$000080F9>");
    case 'Y':
        return QStringLiteral("<$00628491>");
    case 'Z':
        return QStringLiteral("<$00C2BDBC>");
    case ':':
        return QStringLiteral("<$00A6AFB9>");
    case '<':
        return QStringLiteral("<$00186226>");
    case '=':
        return QStringLiteral("<$002B767F>");
    case '>':
        return QStringLiteral("<$005E0F1C>");
    case '?':
        return QStringLiteral("<$001B1867>");
    case '@':
        return QStringLiteral("<$00305375>");
    case ',':
        return QStringLiteral("<$003A9ACF>");
    case '.':
        return QStringLiteral("<$00B694F7>");
    case '/':
        return QStringLiteral("<$007CFBFC>");
    case '-':
        return QStringLiteral("<$002D9897>");
    case '\\':
        return QStringLiteral("<$00037F00>");
    case '[':
        return QStringLiteral("<$00BBC0BE>");
    case ']':
        return QStringLiteral("<$000B7C7F>");
    case '*':
        return QStringLiteral("<$001A1893>");
    default:
        return QStringLiteral("<clBlack>") + c;
    }
}

// d must be 0 to 9, since the table is indexed without a check. Both 8 and 9 give silver here,
// unlike the caret table above.
QString digitTag(int d)
{
    static const char *const tags[] = {"<clBlack>", "<clRed>",    "<clGreen>", "<clOlive>",  "<clBlue>",
                                       "<clTeal>",  "<clPurple>", "<clGray>",  "<clSilver>", "<clSilver>"};
    return QLatin1String(tags[d]);
}

// Only the earliest occurrence is replaced; when the needle is absent the text is left as it is.
void replaceFirst(QString &text, const QString &needle, const QString &with)
{
    const qsizetype at = text.indexOf(needle);
    if (at >= 0)
        text.replace(at, needle.size(), with);
}

} // namespace

QList<MarkupRun> parseMarkup(const QString &text)
{
    QList<MarkupRun> runs;
    // Empty pieces are dropped, so adjacent tags or an empty body add no run.
    auto add = [&runs](QString piece, std::optional<Colour> colour) {
        if (!piece.isEmpty())
            runs.append({std::move(piece), colour});
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype cl = text.indexOf(QLatin1String("<cl"), pos);
        const qsizetype hex = text.indexOf(QLatin1String("<$"), pos);
        // Whichever of the two tag starts comes first is used; a -1 from one search means only the
        // other counts.
        qsizetype tag = cl < 0 ? hex : (hex < 0 ? cl : std::min(cl, hex));
        const qsizetype close = tag < 0 ? -1 : text.indexOf(QLatin1Char('>'), tag);
        if (tag < 0 || close < 0) {
            add(text.mid(pos), std::nullopt);
            break;
        }
        add(text.mid(pos, tag - pos), std::nullopt);
        // The name between '<' and '>' is looked up; a tag whose name is no colour still opens a
        // run, only with no colour.
        const auto colour = parseColourName(text.mid(tag + 1, close - tag - 1));
        const qsizetype bodyStart = close + 1;
        // The body runs to the next "</>" and is taken literally, so a second opening tag inside
        // it stays as text in this run. Example: "a<clRed>b</>c" yields "a" plain, "b" red and "c"
        // plain, with pos moving past the three characters of "</>".
        const qsizetype end = text.indexOf(QLatin1String("</>"), bodyStart);
        if (end < 0) {
            add(text.mid(bodyStart), colour);
            break;
        }
        add(text.mid(bodyStart, end - bodyStart), colour);
        pos = end + 3;
    }
    return runs;
}

// Joins every run's text, so recognised tags drop out while anything not starting "<cl" or "<$"
// stays as written.
QString markupPlainText(const QString &text)
{
    QString plain;
    for (const auto &run : parseMarkup(text))
        plain += run.text;
    return plain;
}

QString quake3_name_to_markup(const QString &quotedName)
{
    // Fewer than two characters cannot hold both outer characters, so the result is empty; the
    // outer two are stripped below without checking they are quotes.
    if (quotedName.size() < 2)
        return {};
    QString s = quotedName.mid(1, quotedName.size() - 2);
    bool replaced = false;
    // The text grows as tags go in; a caret in the last two places is left.
    for (qsizetype i = 0; i < s.size() - 2; ++i) {
        if (s[i] != QLatin1Char('^'))
            continue;
        // The code is upper-cased in place, so "^a" and "^A" give the same tag and the search
        // below finds the changed pair.
        s[i + 1] = s[i + 1].toUpper();
        const QChar code = s[i + 1];
        const QString tag = quake3Tag(code);
        // Every tag after the first is preceded by "</>" to close the previous run, and the
        // inserted tags contain no caret for the scan to trip over. Example: "^1Red^7Name" becomes
        // "<clRed>Red</><clGray>Name", then gets its closing "</>".
        replaceFirst(s, QString(QLatin1Char('^')) + code, replaced ? QStringLiteral("</>") + tag : tag);
        replaced = true;
    }
    if (replaced)
        s += QLatin1String("</>");
    return s;
}

QString digit_codes_to_markup(const QString &name)
{
    QString s = name;
    bool replaced = false;
    // Each position is tried against every digit; a match is replaced as the first occurrence of
    // that pair and later tags close the previous run. Example: "a^2b" becomes "a<clGreen>b", then
    // "a<clGreen>b</>".
    for (qsizetype i = 0; i < s.size() - 2; ++i) {
        for (int d = 0; d <= 9; ++d) {
            if (i + 1 < s.size() && s[i] == QLatin1Char('^') && s[i + 1] == QLatin1Char('0' + d)) {
                const QString tag = digitTag(d);
                replaceFirst(s, QStringLiteral("^") + QLatin1Char('0' + d),
                             replaced ? QStringLiteral("</>") + tag : tag);
                replaced = true;
            }
        }
    }
    if (replaced)
        s += QLatin1String("</>");
    return s;
}

QString stripQuakeColourCodes(const QString &name)
{
    QString s = name;
    // Each search restarts from the front after a removal, so a code formed by a removal goes too:
    // "^^11" loses "^1" to become "^1", then loses that to become empty.
    for (int d = 0; d <= 9; ++d) {
        const QString code = QStringLiteral("^") + QLatin1Char('0' + d);
        for (qsizetype at = s.indexOf(code); at >= 0; at = s.indexOf(code))
            s.remove(at, 2);
    }
    return s;
}

} // namespace vantix
