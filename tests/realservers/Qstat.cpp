// SPDX-License-Identifier: GPL-3.0-or-later
#include "Qstat.h"

#include "RealServer.h"

#include <QProcess>

namespace vantix::test {

// Tries "quakestat" before "qstat" and returns the first that installedProgram finds, so an empty
// string means neither is available.
QString qstatProgram()
{
    for (const char *name : {"quakestat", "qstat"}) {
        const QString found = installedProgram(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QstatReport runQstat(const QString &type, const QString &address, const QStringList &options)
{
    QstatReport report;
    QProcess qstat;
    // Tabs never occur in the values these servers send, commas do.
    qstat.start(qstatProgram(),
                QStringList{QStringLiteral("-P"), QStringLiteral("-R"), QStringLiteral("-raw"),
                            QStringLiteral("\t"), QStringLiteral("-timeout"), QStringLiteral("3"),
                            QStringLiteral("-srcip"), QString::fromLatin1(kQstatAddress)} +
                    options + QStringList{type, address});
    // Past 15 seconds the process is killed and briefly awaited, and the unanswered report comes
    // back with empty output.
    if (!qstat.waitForFinished(15000)) {
        qstat.kill();
        qstat.waitForFinished(3000);
        return report;
    }
    report.output = qstat.readAllStandardOutput();
    const QList<QByteArray> lines = report.output.split('\n');
    if (lines.isEmpty())
        return report;
    // TYPE ADDRESS NAME MAP MAX PLAYERS PING RETRIES (DOWN/TIMEOUT: three fields)
    const QList<QByteArray> head = lines[0].split('\t');
    if (head.size() < 6)
        return report;
    report.answered = true;
    report.hostname = head[2];
    report.map = head[3];
    report.maxPlayers = head[4].toInt();
    report.players = head[5].toInt();
    if (lines.size() > 1 && !lines[1].isEmpty()) {
        for (const QByteArray &rule : lines[1].split('\t')) {
            // A rule without '=' gives an index of -1, so left() returns the whole text as the
            // name and the value stays empty.
            const qsizetype eq = rule.indexOf('=');
            report.rules.append({rule.left(eq), eq < 0 ? QByteArray() : rule.mid(eq + 1)});
        }
    }
    for (qsizetype i = 2; i < lines.size() && !lines[i].isEmpty(); ++i)
        report.playerRows.append(lines[i].split('\t'));
    return report;
}

} // namespace vantix::test
