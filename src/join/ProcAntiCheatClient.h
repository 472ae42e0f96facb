// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "join/JoinInterfaces.h"

#include <QList>
#include <QString>

namespace vantix {

class Settings;

// The Cheating-Death client found through /proc by the file name of the
// "anticheat_cheatingdeath" setting (a Wine process shows its Windows
// executable as argv[0] and, cut to 15 characters, as its comm name).
class ProcAntiCheatClient : public AntiCheatClient
{
public:
    explicit ProcAntiCheatClient(const Settings &settings, QString procRoot = QStringLiteral("/proc"));

    bool isRunning() override;
    void requestClose() override;
    bool start(QString *reason) override;

    // Process ids whose executable name equals exeName (ignoring case).
    static QList<qint64> findProcesses(const QString &procRoot, const QString &exeName);
    // The executable name of a configured path (Windows or Linux separators).
    static QString exeName(const QString &configuredPath);

private:
    const Settings &m_settings;
    QString m_procRoot;
};

} // namespace vantix
