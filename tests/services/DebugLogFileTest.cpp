// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/DebugLogFile.h"
#include "services/DebugLog.h"
#include "services/ErrorReporter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Tests DebugLogFile, which, once enabled, writes timestamped lines to debug1.txt in its install
// dir. Alert-level lines get an [!] mark, and each line ends with the bytes 0x0A 0x0D. A new file
// starts with whatever the panel-contents callback returns, while an existing file is appended to
// without calling it. After attachToDebugLog, lines sent through debugLog reach the file, and
// writes that cannot open it raise error -21 on DebugLog's error signal once. readAll returns an
// empty array for a file it cannot open.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DebugLogFile, LineFormsAndByteEnding)
{
    QTemporaryDir tmp;
    DebugLogFile file;
    file.setInstallDir(tmp.path());
    file.setEnabled(true);
    file.writeLine(LevelNormal, "Startup Variables initiated OK");
    file.writeLine(LevelAlert, "ERROR [-999] x");
    file.writeLine(LevelMilestone, QString::fromUtf8("caf\xc3\xa9"));
    const QByteArray bytes = readAll(tmp.path() + "/debug1.txt");
    const QList<QByteArray> lines = bytes.split('\n');
    // Each line ends 0x0A 0x0D, so the pieces after a split on 0x0A start with 0x0D.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(bytes.endsWith("\x0A\x0D"));
    EXPECT_FALSE(bytes.contains("\r\n"));
    const QByteArray time = DebugLogFile::localeTime(QTime::currentTime()).toUtf8();
    EXPECT_FALSE(time.isEmpty());
    EXPECT_TRUE(lines[0].endsWith(" Startup Variables initiated OK"));
    EXPECT_FALSE(lines[0].contains("[!]"));
    EXPECT_TRUE(lines[1].startsWith("\r"));
    EXPECT_TRUE(lines[1].endsWith(" [!] ERROR [-999] x"));
    EXPECT_TRUE(lines[2].endsWith(" caf\xc3\xa9"));
    // Three lines give three 0x0A bytes and so four pieces, the last holding only the 0x0D of the
    // final ending.
    EXPECT_EQ(lines[3], "\r");
}

TEST(DebugLogFile, FormatLineUsesTimeBlankOrAlertMark)
{
    const QTime t(13, 5, 9);
    const QString time = DebugLogFile::localeTime(t);
    // Only level 1 adds the [!] mark here; levels 0 and 10 give the plain time-space-text form.
    EXPECT_EQ(DebugLogFile::formatLine(0, "a", t), time + " a");
    EXPECT_EQ(DebugLogFile::formatLine(1, "a", t), time + " [!] a");
    EXPECT_EQ(DebugLogFile::formatLine(10, "a", t), time + " a");
}

TEST(DebugLogFile, NewFileStartsWithPanelContentsExistingFileIsAppended)
{
    QTemporaryDir tmp;
    {
        DebugLogFile file;
        file.setInstallDir(tmp.path());
        file.setPanelContents([] { return QByteArray("earlier panel text\r\n"); });
        file.setEnabled(true);
        file.writeLine(0, "one");
    }
    // The first session created the file, so the panel text sits at its very start, ahead of the
    // first logged line.
    EXPECT_TRUE(readAll(tmp.path() + "/debug1.txt").startsWith("earlier panel text\r\n"));
    {
        DebugLogFile file;
        file.setInstallDir(tmp.path());
        int asked = 0;
        file.setPanelContents([&] {
            ++asked;
            return QByteArray("should not appear");
        });
        file.setEnabled(true);
        file.writeLine(0, "two");
        // A count of zero shows the callback is never called when debug1.txt already exists.
        EXPECT_EQ(asked, 0);
    }
    const QByteArray bytes = readAll(tmp.path() + "/debug1.txt");
    EXPECT_FALSE(bytes.contains("should not appear"));
    EXPECT_TRUE(bytes.contains(" one\x0A\x0D"));
    EXPECT_TRUE(bytes.endsWith(" two\x0A\x0D"));
}

TEST(DebugLogFile, OffWritesNothingAndDebugLogLinesArrive)
{
    QTemporaryDir tmp;
    DebugLogFile file;
    file.setInstallDir(tmp.path());
    file.attachToDebugLog();
    debugLog(0, "not written");
    // Before setEnabled, a debugLog line creates no file at all.
    EXPECT_FALSE(QFile::exists(tmp.path() + "/debug1.txt"));
    file.setEnabled(true);
    debugLog(2, "written");
    EXPECT_TRUE(readAll(tmp.path() + "/debug1.txt").endsWith(" written\x0A\x0D"));
}

TEST(DebugLogFile, FailingWriteReportsMinus21Once)
{
    QTemporaryDir tmp;
    // A folder where the file should be makes every open fail, even for root.
    ASSERT_TRUE(QDir(tmp.path()).mkpath("debug1.txt"));
    DebugLogFile file;
    file.setInstallDir(tmp.path());
    file.setEnabled(true);
    file.attachToDebugLog();
    QSignalSpy errors(&DebugLog::instance(), &DebugLog::error);
    debugLog(0, "a");
    debugLog(0, "b");
    file.writeLine(0, "c");
    // Three failed writes, two through debugLog and one direct, still yield a single -21 report.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toInt(), -21);
}
