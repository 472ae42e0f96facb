// SPDX-License-Identifier: GPL-3.0-or-later
// The values vantix4-query prints for a server are the ones qstat prints for
// the same reply. A real mvdsv cannot be started here (it needs a map and
// game code we do not ship), so the server replays what mvdsv 0.35 and
// OpenArena answered when they were captured.
#include "CliRunner.h"
#include "support/TestData.h"

#include <QJsonObject>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace vantix::test;

namespace {

class ReplayServer
{
public:
    // Each request starting with a key gets that key's reply.
    explicit ReplayServer(QList<std::pair<QByteArray, QByteArray>> replies) : m_replies(std::move(replies))
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_socket.receiveDatagram();
                for (const auto &[prefix, reply] : m_replies)
                    if (d.data().startsWith(prefix))
                        m_socket.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_socket.localPort()); }

private:
    QUdpSocket m_socket;
    QList<std::pair<QByteArray, QByteArray>> m_replies;
};

QString qstatBinary()
{
    for (const char *name : {"quakestat", "qstat"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

struct CrossCase
{
    const char *name;
    const char *capture;
    const char *request;     // prefix the replay answers
    const char *infoCapture; // answer to "getinfo" (qstat asks it first), or null
    const char *game;        // ours
    const char *qstatType;
};

const CrossCase kCases[] = {
    {"mvdsv", "captures/mvdsv-status.bin", "\xFF\xFF\xFF\xFFstatus", nullptr, "QW", "-qws"},
    {"openarena", "captures/oa-getstatus.bin", "\xFF\xFF\xFF\xFFgetstatus", "captures/oa-getinfo.bin", "Q3",
     "-q3s"},
};

TEST(QstatCrossCheck, SameNameMapAndPlayerCountsAsQstat)
{
    const QString qstat = qstatBinary();
    if (qstat.isEmpty())
        GTEST_SKIP() << "qstat is not installed";
    for (const CrossCase &c : kCases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<QByteArray, QByteArray>> replies{
            {QByteArray(c.request), readData(QString::fromLatin1(c.capture))}};
        if (c.infoCapture)
            replies.append(
                {QByteArray("\xFF\xFF\xFF\xFFgetinfo"), readData(QString::fromLatin1(c.infoCapture))});
        ReplayServer server(replies);
        // qstat -raw: TYPE,ADDRESS,NAME,MAP,MAX,PLAYERS,PING,RETRIES
        const CliResult theirs = runProgram(
            qstat, {QString::fromLatin1(c.qstatType), server.address(), "-raw", ",", "-nh", "-timeout", "3"});
        ASSERT_TRUE(theirs.finished);
        const QList<QByteArray> fields = theirs.out.trimmed().split(',');
        ASSERT_GE(fields.size(), 6) << theirs.out.toStdString();
        const CliResult ours = runCli({"--json", "--game", c.game, server.address()});
        ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
        const QJsonObject s = ours.json().first().toObject();
        // qstat prints the name with its colour codes; ours are stripped in the record.
        QString theirName = QString::fromLatin1(fields[2]);
        theirName.remove(QRegularExpression(QStringLiteral("\\^[0-9]")));
        EXPECT_EQ(s.value("hostname").toString(), theirName);
        EXPECT_EQ(s.value("map").toString(), QString::fromLatin1(fields[3]));
        EXPECT_EQ(s.value("maxplayers").toInt(), fields[4].toInt());
        EXPECT_EQ(s.value("actplayers").toInt(), fields[5].toInt());
    }
}

} // namespace
