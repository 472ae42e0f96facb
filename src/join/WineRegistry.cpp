// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/WineRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantix {

namespace {

// Wine writes .reg files in ASCII: characters above 127 as \x escapes (up to
// four hex digits), controls as octal, and the usual C escapes.
int hexDigit(char c)
{
    // -1 marks a character that is not a hex digit, which ends a \x escape.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads an escaped text from pos up to the unescaped terminator; pos ends just
// after it. Nothing when the terminator is missing.
std::optional<QString> readEscaped(QByteArrayView line, qsizetype &pos, char terminator)
{
    // Plain bytes become the character with the same code, Latin-1 style; a backslash that is the
    // line's last byte is kept as is.
    QString out;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == terminator)
            return out;
        if (c != '\\' || pos >= line.size()) {
            out.append(QChar(static_cast<unsigned char>(c)));
            continue;
        }
        const char e = line[pos++];
        switch (e) {
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'a':
            out.append(QChar(7));
            break;
        case 'b':
            out.append(QChar(8));
            break;
        case 'e':
            out.append(QChar(27));
            break;
        case 'f':
            out.append(QChar(12));
            break;
        case 'v':
            out.append(QChar(11));
            break;
        // Up to four hex digits are taken, so "\x263a" gives U+263A; "\x" with no digit gives a
        // plain 'x'.
        case 'x': {
            int value = 0;
            int digits = 0;
            while (digits < 4 && pos < line.size() && hexDigit(line[pos]) >= 0) {
                value = value * 16 + hexDigit(line[pos++]);
                ++digits;
            }
            if (digits == 0)
                out.append(QLatin1Char('x'));
            else
                out.append(QChar(char16_t(value)));
            break;
        }
        default:
            // Up to three octal digits are taken: "\101" gives 'A' (65).
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7';
                     ++digits)
                    value = value * 8 + (line[pos++] - '0');
                out.append(QChar(char16_t(value)));
            } else {
                // Any other escaped character stands for itself, which covers \\, \" and an
                // escaped terminator.
                out.append(QChar(static_cast<unsigned char>(e)));
            }
        }
    }
    // Reached only when the line ended before the terminator.
    return std::nullopt;
}

} // namespace

// Lowercased so that lookups ignore case. Example: "Software//Valve\" becomes "software\valve".
QString WineRegistry::normalKey(const QString &keyPath)
{
    QString key = keyPath.toLower();
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (key.contains(QLatin1String("\\\\")))
        key.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}

WineRegistry WineRegistry::parse(QByteArrayView bytes)
{
    WineRegistry registry;
    QHash<QString, QString> *current = nullptr;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Lines end at LF; a CR before it is removed just below.
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // A section header: the key runs to the first unescaped ']', and anything after it is
        // ignored. operator[] creates the key even when it has no values.
        if (line[0] == '[') {
            qsizetype pos = 1;
            const auto key = readEscaped(line, pos, ']');
            // A header without ']' leaves no current key, so the value lines under it are skipped
            // until the next good header.
            current = key ? &registry.m_values[normalKey(*key)] : nullptr;
            continue;
        }
        if (!current)
            continue;
        QString name;
        qsizetype pos = 0;
        // '@' is the key's default value, stored under the empty name.
        if (line[0] == '@') {
            pos = 1;
        } else if (line[0] == '"') {
            pos = 1;
            const auto quoted = readEscaped(line, pos, '"');
            if (!quoted)
                continue;
            name = *quoted;
        } else {
            continue; // comments, metadata, continuation lines of binary values
        }
        if (pos >= line.size() || line[pos] != '=')
            continue;
        ++pos;
        const QByteArrayView rest = line.sliced(pos);
        // Only string values are kept, plain quoted ones and str(2):" ones; dword:, hex: and other
        // kinds are skipped.
        if (rest.startsWith("str(2):\""))
            pos += 8; // expandable string: kept as written
        else if (rest.startsWith("\""))
            pos += 1;
        else
            continue;
        // Names are lowercased, and a repeated name keeps its last value.
        if (const auto value = readEscaped(line, pos, '"'))
            current->insert(name.toLower(), *value);
    }
    return registry;
}

// An unreadable file gives an empty registry, so every lookup on it returns nothing.
WineRegistry WineRegistry::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

std::optional<QString> WineRegistry::value(const QString &keyPath, const QString &valueName) const
{
    // "@" asks for the default value, which parse stores under the empty name.
    const QString name = valueName == QLatin1String("@") ? QString() : valueName.toLower();
    const QString key = normalKey(keyPath);
    const auto tryKey = [&](const QString &k) -> std::optional<QString> {
        const auto it = m_values.constFind(k);
        if (it == m_values.constEnd())
            return std::nullopt;
        const auto v = it->constFind(name);
        if (v == it->constEnd())
            return std::nullopt;
        return *v;
    };
    if (auto found = tryKey(key))
        return found;
    const QLatin1String software("software\\");
    if (key.startsWith(software) && !key.startsWith(QLatin1String("software\\wow6432node\\")))
        return tryKey(QLatin1String("software\\wow6432node\\") + key.mid(software.size()));
    return std::nullopt;
}

QString WineRegistry::toLinuxPath(const QString &prefix, const QString &windowsPath)
{
    const QString path = windowsPath.trimmed();
    // Needs an ASCII drive letter and a colon, as in "C:\Games\Foo"; anything else gives an empty
    // path.
    if (path.size() < 2 || !path[0].isLetter() || path[0].unicode() > 127 || path[1] != QLatin1Char(':'))
        return {};
    const QString drive = path.left(1).toLower() + QLatin1Char(':');
    QString base = prefix + QLatin1String("/dosdevices/") + drive;
    // Falls back to drive_c only for C:. Other drives keep the dosdevices path whether it exists
    // or not.
    if (!QFileInfo::exists(base) && drive == QLatin1String("c:"))
        base = prefix + QLatin1String("/drive_c");
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Any ".." component refuses the whole path, so the result cannot climb above the drive
        // folder.
        if (part == QLatin1String(".."))
            return {};
        if (part == QLatin1String("."))
            continue;
        QString next = base + QLatin1Char('/') + part;
        if (!QFileInfo::exists(next)) {
            // Windows paths ignore case; files unpacked on Linux keep theirs.
            const QStringList entries =
                QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            // The first entry that matches ignoring case is used. With no match the component is
            // kept as spelled, so the returned path may not exist.
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = base + QLatin1Char('/') + entry;
                    break;
                }
            }
        }
        base = next;
    }
    // "C:" alone returns the drive folder itself.
    return base;
}

} // namespace vantix
