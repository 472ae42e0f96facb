// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/LaunchInfoFiles.h"

#include "join/PercentVariables.h"
#include "join/WineRegistry.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace vantix {

bool LaunchInfoFiles::write(const QString &installDir, const QString &folder, const Tserverdata &server,
                            PercentVariables::PipeEncoding encoding, QString *error, const QString &winePrefix)
{
    // The reason is stored only when the caller passed an error pointer, and false is returned, so
    // each failure below is a single return.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile templateFile(installDir + QStringLiteral("/launchinfo_template.txt"));
    if (!templateFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + templateFile.fileName() + QStringLiteral(": ") +
                    templateFile.errorString());
    const QByteArray bytes = templateFile.readAll();

    QString dir = folder;
    if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        dir.chop(1);
    if (!winePrefix.isEmpty()) {
        // An empty mapping keeps the folder as given, for example when it is already a Linux path.
        const QString mapped = WineRegistry::toLinuxPath(winePrefix, dir);
        if (!mapped.isEmpty())
            dir = mapped;
    }
    // The folder must already exist; it is never created here.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return fail(QStringLiteral("the launch information folder \"") + folder +
                    QStringLiteral("\" does not exist"));

    // Line by line, keeping the template's own line ends.
    QByteArray out;
    // The template is split at '\n'. A '\r' before it is kept out of substitution and copied back
    // with the line end, so CRLF templates stay CRLF. A last line without a newline ends at the
    // buffer's end. For example, "a%map%\r\nb" yields the substituted "a…", then "\r\n", then "b"
    // with nothing after it.
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype textEnd = end;
        if (textEnd > pos && bytes.at(textEnd - 1) == '\r')
            --textEnd;
        // Bytes are read as Latin-1, so every template byte round-trips. Substituted characters
        // outside Latin-1 cannot be kept by toLatin1.
        const QString line = QString::fromLatin1(bytes.mid(pos, textEnd - pos));
        // An empty password is passed, so "%password%" becomes empty.
        out += PercentVariables::substituteInLine(line, server, QString(), encoding).toLatin1();
        out += bytes.mid(textEnd, next - textEnd);
        pos = next;
    }

    // Both files get the same bytes. The first failed write returns at once, so the second file
    // may be left unwritten. Group and others may read the files; only the owner may write them.
    for (const char *name : {"/vantix_connect.txt", "/Launchinfo.txt"}) {
        const QString path = dir + QLatin1String(name);
        QFile::remove(path);
        QString why;
        if (!AtomicFile::write(path, out, &why,
                               AtomicFile::OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther))
            return fail(why);
    }
    return true;
}

QString LaunchInfoFiles::defaultWinePrefix()
{
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("WINEPREFIX"));
    return configured.isEmpty() ? QDir::homePath() + QLatin1String("/.wine") : configured;
}

} // namespace vantix
