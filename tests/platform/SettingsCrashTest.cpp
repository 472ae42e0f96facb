// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

using namespace vantix;

namespace {

constexpr int kKeys = 400;
const char *kWriterEnv = "VANTIX_SETTINGS_WRITER_DIR";

void writeGeneration(SettingsStore &store, int generation)
{
    store.beginBatch();
    store.setValue("generation", generation);
    for (int i = 0; i < kKeys; ++i)
        store.setValue(QString("key_%1").arg(i), QString("value of generation %1").arg(generation));
    store.endBatch();
}

} // namespace

// Runs only as the child of KillDuringSaveLeavesAWholeFile: saves new
// generations of the settings until it is killed (or a bound is reached).
TEST(SettingsCrashWriter, WriteUntilKilled)
{
    const QString dir = qEnvironmentVariable(kWriterEnv);
    if (dir.isEmpty())
        GTEST_SKIP() << "helper of the kill test";
    SettingsStore store(dir);
    const QDeadlineTimer bound(30000);
    for (int generation = 1; !bound.hasExpired(); ++generation)
        writeGeneration(store, generation);
}

TEST(SettingsCrash, KillDuringSaveLeavesAWholeFile)
{
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir tmp;
        {
            SettingsStore seed(tmp.path());
            writeGeneration(seed, 0);
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kWriterEnv, tmp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SettingsCrashWriter.WriteUntilKilled"});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let the child get a few saves in; the exact moment of the kill does
        // not matter, every moment of a save must leave a whole file.
        const int reached = 2 + 3 * round;
        const QDeadlineTimer wait(20000);
        while (!wait.hasExpired()) {
            SettingsStore peek(tmp.path(), SettingsStore::Access::ReadOnly);
            const auto seen = peek.value("generation");
            if (seen && std::get<int>(*seen) >= reached)
                break;
            QThread::msleep(2);
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished(10000);

        SettingsStore store(tmp.path());
        const auto generation = store.value("generation");
        ASSERT_TRUE(generation.has_value());
        EXPECT_GE(std::get<int>(*generation), reached);
        EXPECT_TRUE(store.takeErrors().isEmpty());
        const QString expected = QString("value of generation %1").arg(std::get<int>(*generation));
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(store.value(QString("key_%1").arg(i)), SettingsValue(expected)) << i;
    }
}
