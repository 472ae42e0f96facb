// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTime>
#include <functional>

namespace vantix {

// Appends every debug line to installdir + "/debug1.txt" while logging to
// file is on: the time, a blank (" [!] " for alerts) and the text, ended by
// the bytes 0x0A 0x0D. When the file does not exist yet, the debug panel's
// current contents are saved to it first. A failing write reports error -21
// once; the program keeps running and later lines are tried again.
class DebugLogFile : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "debug1.txt";

    explicit DebugLogFile(QObject *parent = nullptr);
    ~DebugLogFile() override;

    // Listens to DebugLog::line (queued from other threads).
    void attachToDebugLog();

    void setInstallDir(const QString &installdir);
    QString filePath() const;
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    // Supplies the panel's text when the file is created.
    void setPanelContents(std::function<QByteArray()> panelContents);

    // The panel and file form of a line, without the line end.
    static QString formatLine(int level, const QString &text, const QTime &time);
    static QString localeTime(const QTime &time);

public slots:
    void writeLine(int level, const QString &text);

private:
    bool ensureOpen();

    QString m_installdir;
    bool m_enabled = false;
    bool m_failureReported = false;
    std::function<QByteArray()> m_panelContents;
    QFile m_file;
};

} // namespace vantix
