// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinTestKit.h"
#include "join/GameLauncher.h"
#include "join/JoinSession.h"
#include "support/TestData.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::JoinKit;

namespace {

// A Quake 3 server on loopback that answers getstatus with a captured reply:
// first with its slots cut to the players present (full), later as captured.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { answer(); });
        m_free = test::readData(QStringLiteral("captures/oa-getstatus.bin"));
        m_full = m_free;
        m_full.replace("\\sv_maxclients\\12\\", "\\sv_maxclients\\3\\");
    }
    int port() const { return m_socket.localPort(); }
    int queries = 0;
    int fullAnswers = 2;

private:
    void answer()
    {
        while (m_socket.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 fromPort = 0;
            QByteArray data(int(m_socket.pendingDatagramSize()), '\0');
            m_socket.readDatagram(data.data(), data.size(), &from, &fromPort);
            if (data != QByteArray("\xFF\xFF\xFF\xFFgetstatus"))
                continue;
            ++queries;
            m_socket.writeDatagram(queries <= fullAnswers ? m_full : m_free, from, fromPort);
        }
    }
    QUdpSocket m_socket;
    QByteArray m_full;
    QByteArray m_free;
};

// The join socket of this test: sends on loopback and turns a status reply
// into the few fields the join window reads (the real parsers live elsewhere).
class LoopbackJoinSocket : public JoinQuerySender
{
public:
    explicit LoopbackJoinSocket(JoinSession *&session) : m_session(session)
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { read(); });
    }
    void joinquery(const QByteArray &host, int port, const QByteArray &data) override
    {
        m_socket.writeDatagram(data, QHostAddress(QString::fromLatin1(host)), quint16(port));
    }
    void flushPingCache() override {}

private:
    void read()
    {
        while (m_socket.hasPendingDatagrams()) {
            QByteArray data(int(m_socket.pendingDatagramSize()), '\0');
            m_socket.readDatagram(data.data(), data.size());
            QList<QByteArray> lines = data.split('\n');
            if (lines.size() < 2)
                continue;
            const QList<QByteArray> info = lines.at(1).split('\\');
            Tserverdata s;
            s.gametype = "Q3";
            for (int i = 1; i + 1 < info.size(); i += 2) {
                if (info.at(i) == "sv_maxclients")
                    s.maxplayers = info.at(i + 1).toInt();
                else if (info.at(i) == "gamename")
                    s.modtype = info.at(i + 1);
                else if (info.at(i) == "version")
                    s.serverver = info.at(i + 1);
                else if (info.at(i) == "sv_hostname")
                    s.hostname = info.at(i + 1);
                s.addRule(info.at(i), info.at(i + 1));
            }
            s.actplayers = 0;
            for (int i = 2; i < lines.size(); ++i)
                if (!lines.at(i).isEmpty())
                    ++s.actplayers;
            s.resplayers = 0;
            s.passworded = 0;
            if (m_session)
                m_session->handleReply(1, &s);
        }
    }
    QUdpSocket m_socket;
    JoinSession *&m_session;
};

} // namespace

TEST(LoopbackRoad, FullServerFreesASlotAndTheGameConnects)
{
    JoinKit kit;
    // The captured server's version text names no game of the kit's list but
    // is of the Quake 3 family, so the default Quake 3 entry is chosen.
    LoopbackServer server;
    JoinSession *sessionPtr = nullptr;
    LoopbackJoinSocket socket(sessionPtr);
    struct NoAntiCheat : AntiCheatClient
    {
        bool isRunning() override { return false; }
        void requestClose() override {}
        bool start(QString *) override { return false; }
    } antiCheat;
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    JoinSession session(socket, kit.settings(), kit.games(), launcher, antiCheat);
    sessionPtr = &session;
    QSignalSpy launched(&launcher, &GameLauncher::launched);

    session.start(JoinKit::server("Q3", "", "", server.port(), server.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.count() == 1; }, 15000));
    EXPECT_GE(server.queries, 3);
    EXPECT_TRUE(session.wasFull());
    const auto record = kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->program, QStringLiteral("ioquake3"));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
    ASSERT_GE(record->arguments.size(), 3);
    EXPECT_EQ(record->arguments.mid(record->arguments.size() - 3),
              (QStringList{"+connect", address, "+password"}));
    // The captured host name carries colour codes and a blank; it stays one argument.
    EXPECT_EQ(record->arguments.at(5), QStringLiteral("^1Peer ^3OA ^727960"));
}
