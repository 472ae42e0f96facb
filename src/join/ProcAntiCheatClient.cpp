// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/ProcAntiCheatClient.h"

#include "join/ArgumentSplitter.h"
#include "join/LaunchCommand.h"
#include "join/ProgramRunner.h"
#include "services/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace vantix {

namespace {

// At most 4096 bytes are read. A file that cannot be opened, such as one whose process has exited
// since the listing, gives an empty result.
QByteArray readSmall(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

// The cut is at the last '/' or '\'. With neither present, both searches give -1 and mid(0)
// returns the whole string. For example, "C:\ac\cd.exe" gives "cd.exe".
QString lastPathPart(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

ProcAntiCheatClient::ProcAntiCheatClient(const Settings &settings, QString procRoot)
    : m_settings(settings), m_procRoot(std::move(procRoot))
{
}

QString ProcAntiCheatClient::exeName(const QString &configuredPath)
{
    return lastPathPart(configuredPath.trimmed());
}

QList<qint64> ProcAntiCheatClient::findProcesses(const QString &procRoot, const QString &exeName)
{
    QList<qint64> found;
    if (exeName.isEmpty())
        return found;
    // The kernel keeps at most 15 characters in comm, so the name is cut the same way. For
    // example, "cheatingdeath.exe" is compared as "cheatingdeath.e".
    const QString comm = exeName.left(15);
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        // Only positive numeric entries are process directories; every other entry is skipped.
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        const QString base = procRoot + QLatin1Char('/') + entry;
        const QByteArray cmdline = readSmall(base + QStringLiteral("/cmdline"));
        // argv0 is the command line up to its first NUL. A process matches on argv0's last path
        // part or on comm, with case ignored either way.
        const QString argv0 = QString::fromLocal8Bit(
            cmdline.left(cmdline.indexOf('\0') < 0 ? cmdline.size() : cmdline.indexOf('\0')));
        const QString commName = QString::fromLocal8Bit(readSmall(base + QStringLiteral("/comm"))).trimmed();
        if (lastPathPart(argv0).compare(exeName, Qt::CaseInsensitive) == 0 ||
            commName.compare(comm, Qt::CaseInsensitive) == 0)
            found.append(pid);
    }
    return found;
}

// The program name is read from settings on every call, so a changed setting takes effect on the
// next check.
bool ProcAntiCheatClient::isRunning()
{
    return !findProcesses(m_procRoot, exeName(m_settings.string(SettingKey::anticheat_cheatingdeath)))
                .isEmpty();
}

void ProcAntiCheatClient::requestClose()
{
    const QList<qint64> pids =
        findProcesses(m_procRoot, exeName(m_settings.string(SettingKey::anticheat_cheatingdeath)));
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
}

bool ProcAntiCheatClient::start(QString *reason)
{
    // The path is trimmed and started from its own folder; forFile runs it through Wine when it
    // ends in ".exe".
    const QString program = m_settings.string(SettingKey::anticheat_cheatingdeath).trimmed();
    if (program.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("no anti-cheat program is set up");
        return false;
    }
    const ProgramCommand command = LaunchCommand::forFile(
        program, ArgumentSplitter::split(m_settings.string(SettingKey::anticheat_cheatingdeath_params)),
        QFileInfo(program).absolutePath(), m_settings);
    return ProgramRunner::startDetached(command, reason);
}

} // namespace vantix
