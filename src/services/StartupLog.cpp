// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/StartupLog.h"

#include "services/DebugLog.h"

namespace vantix {

// Passes the fixed text at the line's own level to debugLog.
void LogLine::write() const
{
    debugLog(level, toString());
}

namespace StartupLog {

// Worked example: "$Revision: 1.91 $" has its first blank at index 10, so 11 characters go,
// leaving "1.91 $"; chop drops the "$", and trimming "1.91 " gives "Revision 1.91".
QString revisionFrom(const QString &literal)
{
    QString text = literal;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // With no blank the whole literal is kept, and only its last character is dropped below.
    if (blank >= 0)
        text.remove(0, blank + 1);
    if (!text.isEmpty())
        text.chop(1);
    return QStringLiteral("Revision ") + text.trimmed();
}

QString revisionText()
{
    return revisionFrom(QString::fromLatin1(kRevisionLiteral));
}

QString initialisingLine()
{
    return QStringLiteral("Vantix CVS ") + revisionText() + QStringLiteral(" build#") +
           QLatin1String(kBuildNumber) + QStringLiteral(" initialising...");
}

QString statusBarText()
{
    return QStringLiteral("CVS ") + revisionText() + QStringLiteral(" build ") + QLatin1String(kBuildNumber);
}

// Only -1 means all adapters; any other value, negative ones included, is printed as an adapter
// number.
QString adapterLine(int adapter)
{
    if (adapter == -1)
        return QStringLiteral("Binding to all available network adapters");
    return QStringLiteral("Binding to specific (") + QString::number(adapter) +
           QStringLiteral(") network adapter");
}

QString steamModeLine(bool steamMode)
{
    return steamMode ? QStringLiteral("Steam mode is ENABLED - WON masters will not function. F10 to toggle.")
                     : QStringLiteral("Steam mode is DISABLED - WON masters operable. F10 to toggle.");
}

// The registry path is joined directly after "CurrentUser", so it is expected to begin with a
// backslash, e.g. "\a\" gives "CurrentUser\a\installdir = '...'"; an absent value shows as empty
// quotes.
QString installdirErrorText(const QString &homePage, const QString &registryPath, const QString &value)
{
    return QStringLiteral("The Installed Directory registry entry (installdir) is not present or corrupt.\n\r"
                          "Please reinstall, or visit ") +
           homePage + QStringLiteral(" for support\n\r\n\rERROR : CurrentUser") + registryPath +
           QStringLiteral("installdir = '") + value + QLatin1Char('\'');
}

} // namespace StartupLog

} // namespace vantix
