// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/DebugLogFile.h"

#include "services/DebugLog.h"
#include "services/ErrorCodes.h"

#include <QLocale>

namespace vantix {

DebugLogFile::DebugLogFile(QObject *parent) : QObject(parent) {}

DebugLogFile::~DebugLogFile() = default;

void DebugLogFile::attachToDebugLog()
{
    // UniqueConnection makes a second call do nothing, so each line is written once even if attach
    // runs twice; when DebugLog emits on another thread the connection is queued, so writeLine
    // runs on this object's thread.
    connect(&DebugLog::instance(), &DebugLog::line, this, &DebugLogFile::writeLine, Qt::UniqueConnection);
}

void DebugLogFile::setInstallDir(const QString &installdir)
{
    // An unchanged folder keeps the open file; a new folder closes it, so the next line reopens
    // the file under the new path.
    if (installdir == m_installdir)
        return;
    m_file.close();
    m_installdir = installdir;
}

QString DebugLogFile::filePath() const
{
    return m_installdir + QLatin1Char('/') + QLatin1String(kFileName);
}

void DebugLogFile::setEnabled(bool on)
{
    m_enabled = on;
    // The file is released while logging is off; switching back on reopens it on the next line
    // through ensureOpen.
    if (!on)
        m_file.close();
}

void DebugLogFile::setPanelContents(std::function<QByteArray()> panelContents)
{
    m_panelContents = std::move(panelContents);
}

QString DebugLogFile::localeTime(const QTime &time)
{
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Example: a long format of "HH:mm:ss t" loses the zone letter and is trimmed to "HH:mm:ss".
    format.remove(QLatin1Char('t')); // the time zone name is not part of a log line
    return locale.toString(time, format.trimmed());
}

QString DebugLogFile::formatLine(int level, const QString &text, const QTime &time)
{
    // Example: an alert "no reply" at 14:05:09 gives "14:05:09 [!] no reply"; any other level
    // gives "14:05:09 no reply".
    return localeTime(time) + (level == LevelAlert ? QStringLiteral(" [!] ") : QStringLiteral(" ")) + text;
}

bool DebugLogFile::ensureOpen()
{
    if (m_file.isOpen())
        return true;
    m_file.setFileName(filePath());
    // Checked before open, because opening for append creates a missing file; only a file created
    // here gets the panel contents.
    const bool existed = m_file.exists();
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (!existed && m_panelContents) {
        const QByteArray panel = m_panelContents();
        // A short panel write closes the file and returns false, so writeLine reports the failure;
        // the next line finds the file existing and appends without the panel.
        if (m_file.write(panel) != panel.size()) {
            m_file.close();
            return false;
        }
    }
    return true;
}

void DebugLogFile::writeLine(int level, const QString &text)
{
    // Lines are dropped, not kept for later, while logging is off or before the installation
    // folder is known.
    if (!m_enabled || m_installdir.isEmpty())
        return;
    const QByteArray bytes = formatLine(level, text, QTime::currentTime()).toUtf8() + "\x0A\x0D";
    // Each line is flushed at once; a failure in any of the three steps falls through to the error
    // path.
    const bool ok = ensureOpen() && m_file.write(bytes) == bytes.size() && m_file.flush();
    if (ok) {
        // A success rearms the report, so a later, separate failure is reported again.
        m_failureReported = false;
        return;
    }
    // Closing makes the next line reopen the file from the start of ensureOpen.
    m_file.close();
    if (!m_failureReported) {
        // Set first: the report itself writes a debug line that comes back here.
        m_failureReported = true;
        reportError(ErrorCode::DebugOutputFailed, filePath());
    }
}

} // namespace vantix

#include "moc_DebugLogFile.cpp"
