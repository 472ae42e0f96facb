// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeGameSpyMaster.h"
#include "masters/KeycalcLoader.h"
#include "masters/Ttcp.h"
#include "services/DebugLog.h"

#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using vantix::KeycalcLoader;
using vantix::Ttcp;
using vantix::test::FakeGameSpyMaster;

namespace {

// VANTIX_BINARY_DIR comes from the build. The tests copy the library built there into their own
// directories.
const QString kBuiltLibrary = QStringLiteral(VANTIX_BINARY_DIR "/libkeycalc.so");

// Path of a shared library this process already uses that certainly has no
// gsseckey export: the zlib Qt links against.
QString someOtherLibrary()
{
    // Each /proc/self/maps line describes one mapping, with the file path as the only field
    // holding a slash. This works on Linux only, and an empty result makes the caller skip.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains("/libz.so"))
            return QString::fromLocal8Bit(line.mid(slash).trimmed());
    }
    return {};
}

// Records the text of every DebugLog line while alive. count() matches whole lines exactly.
class LogCapture
{
public:
    LogCapture()
    {
        // The lambda captures this, so the destructor must disconnect before m_lines goes away.
        m_connection = QObject::connect(&vantix::DebugLog::instance(), &vantix::DebugLog::line,
                                        [this](int, const QString &text) { m_lines.append(text); });
    }
    ~LogCapture() { QObject::disconnect(m_connection); }
    qsizetype count(const QString &text) const { return m_lines.count(text); }

private:
    QStringList m_lines;
    QMetaObject::Connection m_connection;
};

} // namespace

// The built library is copied into the install directory, and only that directory is left to
// search. The known results then have to come from the copy.
TEST(KeycalcLoading, InstallDirectoryComesFirst)
{
    QTemporaryDir installdir;
    ASSERT_TRUE(QFile::copy(kBuiltLibrary, installdir.filePath("libkeycalc.so")));
    Ttcp tcp(installdir.path());
    EXPECT_EQ(tcp.libraryDirectories().value(0), installdir.path());
    tcp.setLibraryDirectories({installdir.path()}); // nothing else to fall back on
    QSignalSpy messages(&tcp, &Ttcp::userMessage);
    // Known vector: challenge "wookie" with key "Z5Nfb0" gives "2/TYFMRc". A successful load emits
    // no userMessage.
    EXPECT_EQ(tcp.compute_validation("wookie", "Z5Nfb0"), "2/TYFMRc");
    EXPECT_EQ(tcp.compute_validation("TXKOAT", "d4kZca"), "UpkV3Mfn");
    EXPECT_EQ(messages.count(), 0);
}

TEST(KeycalcLoading, ProgramLibraryDirectoryIsTheFallback)
{
    QTemporaryDir installdir; // empty
    Ttcp tcp(installdir.path());
    // The install directory is empty, so this result shows the program's library directory was
    // searched next.
    EXPECT_EQ(tcp.compute_validation("ABCDEF", "kbeafe"), "iJbjNilG");
    // Six challenge characters give eight; the library scrambles only its copy.
    const QByteArray challenge = "wookie";
    // The result is eight characters, and the caller's challenge still reads "wookie" afterwards.
    EXPECT_EQ(tcp.compute_validation(challenge, "Z5Nfb0").size(), 8);
    EXPECT_EQ(challenge, "wookie");
}

TEST(KeycalcLoading, MissingLibraryShowsItsMessageAndGivesNothing)
{
    QTemporaryDir installdir;
    Ttcp tcp(installdir.path());
    // Neither listed directory holds the library, so the load fails with one message and an empty
    // validation.
    tcp.setLibraryDirectories({installdir.path(), QString()});
    QSignalSpy messages(&tcp, &Ttcp::userMessage);
    EXPECT_EQ(tcp.compute_validation("wookie", "Z5Nfb0"), QByteArray());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "unable to load libkeycalc.so");
}

TEST(KeycalcLoading, LibraryWithoutTheExportShowsItsMessage)
{
    const QString other = someOtherLibrary();
    if (other.isEmpty())
        GTEST_SKIP() << "no zlib mapped into this process";
    QTemporaryDir installdir;
    // zlib under the expected name loads but lacks the export, which gives the second failure
    // message.
    ASSERT_TRUE(QFile::copy(other, installdir.filePath("libkeycalc.so")));
    Ttcp tcp(installdir.path());
    tcp.setLibraryDirectories({installdir.path()});
    QSignalSpy messages(&tcp, &Ttcp::userMessage);
    EXPECT_EQ(tcp.compute_validation("wookie", "Z5Nfb0"), QByteArray());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "unable to find seckey entry in libkeycalc.so");
    // The Ok status maps to no message at all.
    EXPECT_EQ(KeycalcLoader::messageFor(KeycalcLoader::Status::Ok), QString());
}

TEST(KeycalcLoading, ExchangeGoesOnWithAnEmptyValidationWhenTheLibraryIsMissing)
{
    QTemporaryDir installdir;
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    // Without the library the validate field is empty, and this fake accepts exactly that line.
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\\\final\\\r\n";
    // The list is the rejection text, yet the outcome below is Complete: the exchange ran to its
    // end whatever the reply says.
    master.list = "\\error\\Validation failed\\final\\";
    Ttcp tcp(installdir.path());
    tcp.setLibraryDirectories({installdir.path()});
    tcp.setMaster(QStringLiteral("127.0.0.1"), master.port());
    QSignalSpy messages(&tcp, &Ttcp::userMessage);
    QSignalSpy finished(&tcp, &Ttcp::finished);
    // Odd positions 3 to 13 of "xxZx5xNxfxbx0" spell the key Z5Nfb0. A true return means the
    // exchange started.
    ASSERT_TRUE(tcp.fetch_gamespy_list(QStringLiteral("xxZx5xNxfxbx0"), "ut", {}, "0"));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(master.validated()) << master.receivedLines().value(0).constData();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "unable to load libkeycalc.so");
    EXPECT_EQ(finished.at(0).at(0).value<Ttcp::Result>().outcome, Ttcp::Outcome::Complete);
}

TEST(KeycalcLoading, ModalMessageBoxDoesNotRunTheExchangeTwice)
{
    QTemporaryDir installdir;
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\\\final\\\r\n";
    master.list = "\\ip\\192.0.2.1:7777\\final\\";
    master.greetingTail = "\\final\\"; // arrives while the message is up
    Ttcp tcp(installdir.path());
    tcp.setLibraryDirectories({installdir.path()});
    tcp.setMaster(QStringLiteral("127.0.0.1"), master.port());
    // A message box runs its own event loop; socket events keep arriving.
    int messages = 0;
    // The handler runs directly inside Ttcp's signal emission and spins its own loop for 150 ms,
    // like a modal box. Socket events therefore arrive while Ttcp is still inside that step.
    QObject::connect(&tcp, &Ttcp::userMessage, [&messages] {
        ++messages;
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
    });
    QSignalSpy finished(&tcp, &Ttcp::finished);
    ASSERT_TRUE(tcp.fetch_gamespy_list(QStringLiteral("xxZx5xNxfxbx0"), "ut", {}, "0"));
    ASSERT_TRUE(finished.wait(10000));
    // A second finished() queued during the nested loop would show up after this.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(messages, 1);
    // Two lines means the validation and the list request each went out once.
    EXPECT_EQ(master.receivedLines().size(), 2);
    EXPECT_TRUE(master.validated());
    EXPECT_EQ(finished.at(0).at(0).value<Ttcp::Result>().reply, master.list);
}

TEST(KeycalcLoading, MasterLeavingDuringTheMessageBoxEndsTheExchangeOnce)
{
    QTemporaryDir installdir;
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    // The master sends the tail, then disconnects during the 200 ms nested loop. The exchange must
    // still end only once, as ReadFailed.
    master.greetingTail = "\\final\\";
    master.closeAfterGreetingTail = true;
    Ttcp tcp(installdir.path());
    tcp.setLibraryDirectories({installdir.path()});
    tcp.setMaster(QStringLiteral("127.0.0.1"), master.port());
    int messages = 0;
    QObject::connect(&tcp, &Ttcp::userMessage, [&messages] {
        ++messages;
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    });
    LogCapture log;
    QSignalSpy finished(&tcp, &Ttcp::finished);
    ASSERT_TRUE(tcp.fetch_gamespy_list(QStringLiteral("xxZx5xNxfxbx0"), "ut", {}, "0"));
    ASSERT_TRUE(finished.wait(10000));
    // A short wait gives any duplicate finished() or log line time to appear.
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(finished.at(0).at(0).value<Ttcp::Result>().outcome, Ttcp::Outcome::ReadFailed);
    // Each failure line appears once, so the disconnect is not handled twice.
    EXPECT_EQ(log.count(QStringLiteral("Remote authentication failed")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Disconnected from remote host")), 1);
}

TEST(KeycalcLoading, AbortFromTheMessageBoxSendsNothing)
{
    QTemporaryDir installdir;
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    Ttcp tcp(installdir.path());
    tcp.setLibraryDirectories({installdir.path()});
    tcp.setMaster(QStringLiteral("127.0.0.1"), master.port());
    // Aborting from inside the message signal must stop the exchange before any request line is
    // written, so the master records nothing.
    QObject::connect(&tcp, &Ttcp::userMessage, &tcp, &Ttcp::abort);
    QSignalSpy finished(&tcp, &Ttcp::finished);
    ASSERT_TRUE(tcp.fetch_gamespy_list(QStringLiteral("xxZx5xNxfxbx0"), "ut", {}, "0"));
    ASSERT_TRUE(finished.wait(10000));
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<Ttcp::Result>().outcome, Ttcp::Outcome::Aborted);
    EXPECT_TRUE(master.receivedLines().isEmpty());
}
