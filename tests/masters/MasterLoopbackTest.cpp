// SPDX-License-Identifier: GPL-3.0-or-later
// Whole downloads against small fake masters on 127.0.0.1.
#include "MasterListBytes.h"
#include "masters/MasterCommand.h"
#include "masters/MasterListQuery.h"

#include <QHash>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>

using namespace vantix;
using namespace vantix::test;

namespace {

// Types the master replies the way the packet identifier does.
QByteArray typeOf(const QByteArray &d)
{
    // The backslash form must be tested before the bare one, because every datagram that starts
    // with "getserversResponse\" also starts with "getserversResponse"; in the other order Quake 3
    // lists would be typed as sof2_serverlist.
    if (d.startsWith(oob4() + "getserversResponse\\"))
        return "q3_serverlist";
    if (d.startsWith(oob4() + "getserversResponse"))
        return "sof2_serverlist";
    if (d.startsWith("\xFF\xFFservers"))
        return "d3_serverlist";
    if (d.startsWith(oob4() + "f"))
        return "steam_serverlist";
    if (d.startsWith(oob4() + "d"))
        return "hl_serverlist";
    // An empty type tells Client that the datagram is not a master reply, so it is only checked
    // for a server status answer.
    return {};
}

// A UDP peer on 127.0.0.1 that answers each datagram with what respond()
// returns, and keeps every request it saw.
class FakePeer
{
public:
    // May stay unset, and the peer then only records requests. Each element of the returned list
    // goes back to the sender as its own datagram, in list order.
    std::function<QList<QByteArray>(const QByteArray &request)> respond;
    // Holds every datagram received, answered or not, so tests can count retries and repeats sent
    // to a silent peer.
    QList<QByteArray> requests;

    FakePeer()
    {
        // Port 0 lets the system pick a free port; tests read it back through port() to build the
        // master command.
        EXPECT_TRUE(m_socket.bind(QHostAddress::LocalHost, 0));
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            // One readyRead can cover several datagrams, so the loop drains them all.
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram in = m_socket.receiveDatagram();
                // Recorded before any reply is sent, so a peer that answers nothing still counts
                // every request.
                requests << in.data();
                if (respond)
                    for (const QByteArray &out : respond(in.data()))
                        m_socket.writeDatagram(out, in.senderAddress(), in.senderPort());
            }
        });
    }
    int port() const { return m_socket.localPort(); }

private:
    QUdpSocket m_socket;
};

// The program's side: one socket that sends the master requests and the
// queries, hands master replies to the download and counts server replies.
class Client
{
public:
    // Null until start() runs. The readyRead handler checks it, so master replies that arrive
    // before then fall through to the status check and are dropped.
    std::unique_ptr<MasterListQuery> query;
    // Every batch from the addPlaceholders hook is appended without removing duplicates, so
    // comparing its size with listedAddresses() shows whether an entry was added twice.
    std::vector<ServerPtr> placeholders;
    QHash<QByteArray, int> answers; // "ip:port" -> replies seen

    Client()
    {
        EXPECT_TRUE(m_socket.bind(QHostAddress::LocalHost, 0));
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram in = m_socket.receiveDatagram();
                Tpacket packet;
                packet.data = in.data();
                packet.ip = QHostAddress(in.senderAddress().toIPv4Address()).toString().toLatin1();
                packet.port = in.senderPort();
                // Master-typed datagrams go to the query, datagrams starting with statusResponse
                // are counted per server, and anything else is dropped.
                const QByteArray type = typeOf(packet.data);
                if (!type.isEmpty() && query)
                    query->handleDatagram(type, packet);
                else if (packet.data.startsWith(oob4() + "statusResponse"))
                    ++answers[packet.ip.bytes() + ':' + QByteArray::number(packet.port)];
            }
        });
    }

    void start(const QByteArray &command, MasterListQuery::Options options)
    {
        MasterListQuery::Hooks hooks;
        // Master requests leave from this same socket, so the master's replies come back to this
        // object's readyRead handler.
        hooks.send = [this](const QByteArray &host, int port, const QByteArray &d) {
            m_socket.writeDatagram(d, QHostAddress(QString::fromLatin1(host)), quint16(port));
        };
        hooks.addPlaceholders = [this](std::vector<ServerPtr> batch) {
            for (auto &p : batch)
                placeholders.push_back(std::move(p));
        };
        // The third argument is ignored and a getstatus is sent at once, so each call produces
        // exactly one query datagram to that server.
        hooks.queueQuery = [this](const QByteArray &ip, int port, const QByteArray &) {
            m_socket.writeDatagram(oob4() + "getstatus", QHostAddress(QString::fromLatin1(ip)),
                                   quint16(port));
        };
        // If parsing fails, ASSERT_TRUE returns from start() and query stays null.
        auto request = MasterCommand::parse(command);
        ASSERT_TRUE(request.has_value());
        query = std::make_unique<MasterListQuery>(*request, std::move(hooks), options);
        // Called only after query is assigned, because replies are routed through query as soon as
        // they arrive.
        query->start();
    }

    // The spy is created only while the query is still running; if finished had already been
    // emitted, wait() would block for the full 10 s. The outcome is read even after a timeout, so
    // a hang shows up as a wrong outcome.
    MasterListQuery::Outcome waitForEnd()
    {
        if (query->isRunning()) {
            QSignalSpy spy(query.get(), &MasterListQuery::finished);
            spy.wait(10000);
        }
        return query->outcome();
    }

    // The set collapses duplicates, so its size counts distinct ip:port pairs.
    QSet<QByteArray> listedAddresses() const
    {
        QSet<QByteArray> out;
        for (const auto &p : placeholders)
            out.insert(p->ip.bytes() + ':' + QByteArray::number(p->port));
        return out;
    }

private:
    QUdpSocket m_socket;
};

// Short timers keep loopback runs fast. With attempts = 3, a silent master receives three
// requests, and the flood test below expects 1 + attempts requests.
MasterListQuery::Options loopbackOptions()
{
    MasterListQuery::Options o;
    o.replyTimeoutMs = 150;
    o.settleMs = 100;
    o.idleTimeoutMs = 300;
    o.attempts = 3;
    return o;
}

// A Steam master after the published protocol: "1", region, seed and its
// NUL, filter and its NUL; pages of 231 entries after the seed; 0.0.0.0:0
// after the last. A seed without its NUL is not a seed to a strict master:
// it starts over.
QList<QByteArray> steamMaster(const QByteArray &req, int servers)
{
    // Anything too short or not starting with '1' gets no reply, just as a master would ignore it.
    if (req.size() < 3 || req[0] != '1')
        return {};
    // The seed starts at index 2, after '1' and the region byte; its end is found by searching for
    // a NUL from that index.
    const qsizetype nul = req.indexOf('\0', 2);
    // A seed without its NUL is read as the zero seed, so the list starts over.
    const QByteArray seed = nul < 0 ? QByteArray("0.0.0.0:0") : req.mid(2, nul - 2);
    int start = 0;
    // start ends up one past the entry whose text equals the seed. An unknown seed leaves start at
    // servers, which gives an empty page marked as the last.
    if (seed != "0.0.0.0:0") {
        start = servers;
        for (int i = 0; i < servers; ++i)
            if (MasterListEntry{nthAddress(i), quint16(27015 + i % 5)}.text() == seed)
                start = i + 1;
    }
    // With 512 servers: the zero seed gives entries 0..230; the seed of entry 230 gives 231..461;
    // the seed of entry 461 gives min(231, 50) = 50 entries, and 462 + 50 >= 512 marks that page
    // as the last.
    const int count = std::min(231, servers - start);
    return {steamReply(start, count, start + count >= servers)};
}

TEST(MasterLoopback, SteamListOfThreePages)
{
    FakePeer master;
    master.respond = [](const QByteArray &req) { return steamMaster(req, 512); };
    Client client;
    client.start("steammaster-steamfilter:\\gamedir\\cstrike:3:127.0.0.1:" +
                     QByteArray::number(master.port()),
                 loopbackOptions());
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::Complete);

    ASSERT_EQ(master.requests.size(), 3);
    // The explicit length 30 is 2 + 9 for the seed + 1 NUL + 16 for the filter + 2 NULs. The first
    // request ends with two NULs, while the follow-up pages below end with one.
    EXPECT_EQ(master.requests[0], QByteArray("1\x03"
                                             "0.0.0.0:0\0\\gamedir\\cstrike\0\0",
                                             30));
    // Entries 230 and 461 are the last entries of pages one and two, so their text is the seed of
    // the next request.
    const QByteArray seed1 = MasterListEntry{nthAddress(230), quint16(27015 + 230 % 5)}.text();
    const QByteArray seed2 = MasterListEntry{nthAddress(461), quint16(27015 + 461 % 5)}.text();
    EXPECT_EQ(master.requests[1], QByteArray("1\x03", 2) + seed1 + '\0' + "\\gamedir\\cstrike" + '\0');
    EXPECT_EQ(master.requests[2], QByteArray("1\x03", 2) + seed2 + '\0' + "\\gamedir\\cstrike" + '\0');
    // 512 placeholders and 512 distinct addresses: no entry came twice.
    EXPECT_EQ(client.placeholders.size(), 512u);
    EXPECT_EQ(client.listedAddresses().size(), 512);
}

TEST(MasterLoopback, SteamMasterLoopingBackEnds)
{
    FakePeer master;
    int served = 0;
    // Ignores the seed: pages one, two, one, two, ...
    master.respond = [&served](const QByteArray &) {
        // served alternates the pages at 0 and 231, so the third reply repeats page one.
        return QList<QByteArray>{steamReply((served++ % 2) * 231, 231, false)};
    };
    Client client;
    client.start("steammaster-0:127.0.0.1:" + QByteArray::number(master.port()), loopbackOptions());
    // The repeated page ends the download as Looping after three requests, keeping the 2 x 231 =
    // 462 distinct entries.
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::Looping);
    EXPECT_EQ(master.requests.size(), 3);
    EXPECT_EQ(client.listedAddresses().size(), 462);
}

TEST(MasterLoopback, SteamMasterThatNeverEndsIsCapped)
{
    FakePeer master;
    int next = 0;
    // Every reply is a fresh page that is never marked as the last.
    master.respond = [&next](const QByteArray &) {
        const QByteArray page = steamReply(next, 231, false);
        next += 231;
        return QList<QByteArray>{page};
    };
    Client client;
    auto options = loopbackOptions();
    // Four pages give 924 entries, still under the cap. The fifth would reach 1155, so it is cut
    // to 1000 and no sixth request is sent.
    options.maxEntries = 1000;
    client.start("steammaster-0:127.0.0.1:" + QByteArray::number(master.port()), options);
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::Capped);
    EXPECT_EQ(client.placeholders.size(), 1000u);
    EXPECT_EQ(master.requests.size(), 5);
}

TEST(MasterLoopback, Quake3MasterWithoutEndMarkerTimesOut)
{
    FakePeer master;
    master.respond = [](const QByteArray &req) {
        if (!req.startsWith(oob4() + "getservers "))
            return QList<QByteArray>{};
        // 112 + 112 + 30 = 254 entries, with no datagram marked as the end.
        return QList<QByteArray>{q3Reply(0, 112, false), q3Reply(112, 112, false), q3Reply(224, 30, false)};
    };
    Client client;
    client.start("idmaster-127.0.0.1:" + QByteArray::number(master.port()) + "-68", loopbackOptions());
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::NoEndMarker);
    // Asked once more in case the last datagram was lost; the same list
    // again brings nothing new, so it ends there.
    EXPECT_EQ(master.requests.size(), 2);
    EXPECT_EQ(client.listedAddresses().size(), 254);
    // passes() counts both requests sent to the master.
    EXPECT_EQ(client.query->passes(), 2);
}

// A Quake 3 master of 1,000 servers in datagrams of 112 entries, only the last
// ending with "\EOT"; on the first request it loses datagram `lost`.
QList<QByteArray> quake3MasterLosingOnce(const QByteArray &req, int *requests, int lost)
{
    if (!req.startsWith(oob4() + "getservers "))
        return {};
    QList<QByteArray> out;
    // Datagrams n = 0..8 start at 0, 112, ..., 896. The last holds 1000 - 896 = 104 entries and is
    // the only one with the end flag, since 896 + 112 >= 1000. A lost value of -1 drops nothing.
    for (int first = 0, n = 0; first < 1000; first += 112, ++n)
        if (*requests > 0 || n != lost)
            out << q3Reply(first, std::min(112, 1000 - first), first + 112 >= 1000);
    // Counted after building the reply, so only the first request loses a datagram.
    ++*requests;
    return out;
}

TEST(MasterLoopback, Quake3DatagramLostFromTheMiddleIsAskedForAgain)
{
    FakePeer master;
    int requests = 0;
    master.respond = [&requests](const QByteArray &req) { return quake3MasterLosingOnce(req, &requests, 4); };
    Client client;
    auto options = loopbackOptions();
    // Lost datagram 4 holds entries 448..559. With confirmList on, the expectations below show the
    // download ending after three requests, under the passes limit of 4.
    options.confirmList = true;
    options.passes = 4;
    client.start("idmaster-127.0.0.1:" + QByteArray::number(master.port()) + "-68", options);
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(client.listedAddresses().size(), 1000);
    EXPECT_EQ(client.placeholders.size(), 1000u); // each once
    // The second pass brought the lost entries, the third nothing new.
    EXPECT_EQ(master.requests.size(), 3);
}

TEST(MasterLoopback, Quake3LostEndMarkerDatagramIsAskedForAgain)
{
    FakePeer master;
    int requests = 0;
    // Datagram 8 carries the end flag, so the first reply has no end marker; a single repeat
    // brings the whole list.
    master.respond = [&requests](const QByteArray &req) { return quake3MasterLosingOnce(req, &requests, 8); };
    Client client; // the program's settings: no confirming pass
    client.start("idmaster-127.0.0.1:" + QByteArray::number(master.port()) + "-68", loopbackOptions());
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(client.listedAddresses().size(), 1000);
    EXPECT_EQ(master.requests.size(), 2);
}

TEST(MasterLoopback, Quake3WholeListIsNotAskedAgainWithoutConfirming)
{
    FakePeer master;
    int requests = 0;
    master.respond = [&requests](const QByteArray &req) {
        return quake3MasterLosingOnce(req, &requests, -1);
    };
    Client client;
    client.start("idmaster-127.0.0.1:" + QByteArray::number(master.port()) + "-68", loopbackOptions());
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(client.listedAddresses().size(), 1000);
    // The wait gives any extra request time to reach the peer before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(master.requests.size(), 1);
}

TEST(MasterLoopback, Quake3MasterIgnoringTheRepeatKeepsTheList)
{
    // Flood protection: a master that answers one request only.
    FakePeer master;
    int requests = 0;
    master.respond = [&requests](const QByteArray &req) {
        // The comma expression counts every later request but returns an empty list. The first
        // reply lacks datagram 2, entries 224..335.
        return requests > 0 ? (++requests, QList<QByteArray>{}) : quake3MasterLosingOnce(req, &requests, 2);
    };
    Client client;
    auto options = loopbackOptions();
    options.confirmList = true;
    options.passes = 4;
    client.start("idmaster-127.0.0.1:" + QByteArray::number(master.port()) + "-68", options);
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::Complete);
    // 1000 - 112 = 888 entries survive from the only answered request.
    EXPECT_EQ(client.listedAddresses().size(), 1000 - 112);
    QTest::qWait(50);
    // The repeat is sent attempts times without an answer, and the outcome is still Complete with
    // the partial list.
    EXPECT_EQ(master.requests.size(), 1 + options.attempts);
}

TEST(MasterLoopback, SilentMasterIsRetriedThenReported)
{
    FakePeer master; // answers nothing
    Client client;
    auto options = loopbackOptions();
    // A short reply timeout lets all three attempts run out well within the wait.
    options.replyTimeoutMs = 40;
    client.start("idmaster-127.0.0.1:" + QByteArray::number(master.port()) + "-68", options);
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::NoAnswer);
    QTest::qWait(50); // let the last datagram arrive
    // One request per attempt.
    EXPECT_EQ(master.requests.size(), 3);
}

// Master request -> reply -> placeholders -> queries -> every listed server answers.
TEST(MasterLoopback, WholeRoadFromMasterToServerReplies)
{
    // Each fake server listens on its own loopback port, so servers are told apart by port alone.
    constexpr int kServers = 12;
    std::vector<std::unique_ptr<FakePeer>> servers;
    QByteArray first = oob4() + "getserversResponse";
    QByteArray second = oob4() + "getserversResponse";
    // The first six addresses go into the first datagram and the other six into the second; only
    // the second ends the list.
    for (int i = 0; i < kServers; ++i) {
        servers.push_back(std::make_unique<FakePeer>());
        servers.back()->respond = [](const QByteArray &req) {
            return req == oob4() + "getstatus"
                       ? QList<QByteArray>{oob4() + "statusResponse\n\\sv_hostname\\x\n"}
                       : QList<QByteArray>{};
        };
        (i < kServers / 2 ? first : second) +=
            '\\' + entry(addr(127, 0, 0, 1), quint16(servers.back()->port()));
    }
    // Not servers: an empty address, and the end marker.
    first += '\\' + entry(0, 27960);
    // The explicit length 7 keeps the three NULs after "\EOT".
    second += QByteArray("\\EOT\0\0\0", 7);

    FakePeer master;
    master.respond = [&](const QByteArray &req) {
        // Only this exact request is answered. The "*Q3*" hint must be removed from the command,
        // and " empty full" appended to the query field "68".
        return req == oob4() + "getservers 68 empty full" ? QList<QByteArray>{first, second}
                                                          : QList<QByteArray>{};
    };
    Client client;
    client.start("idmaster-127.0.0.1:" + QByteArray::number(master.port()) + "-68*Q3*", loopbackOptions());
    EXPECT_EQ(client.waitForEnd(), MasterListQuery::Outcome::Complete);
    // Status replies can arrive after the download has finished, so the count is polled for up to
    // 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.answers.size() == kServers; }, 5000));

    // Twelve placeholders: the zero-address entry is not listed.
    EXPECT_EQ(client.placeholders.size(), size_t(kServers));
    EXPECT_EQ(client.listedAddresses().size(), kServers);
    for (const auto &server : servers) {
        const QByteArray key = "127.0.0.1:" + QByteArray::number(server->port());
        // Each server answered exactly once, so queueQuery ran once per listed address.
        EXPECT_EQ(client.answers.value(key), 1) << key.toStdString();
        EXPECT_EQ(server->requests.size(), 1);
    }
}

} // namespace
