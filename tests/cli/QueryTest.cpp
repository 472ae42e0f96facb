// SPDX-License-Identifier: GPL-3.0-or-later
// vantix4-query against servers and a master faked on loopback, list files
// with bad lines, filters and usage errors.
#include "CliRunner.h"
#include "support/TestData.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSet>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace vantix::test;

namespace {

// A server on 127.0.0.1 with a port of its own, answering each request
// through the reply function (nothing when it returns empty).
class LoopbackServer
{
public:
    using Reply = std::function<QList<QByteArray>(const QByteArray &request)>;

    // With the default empty Reply the server only records what reaches it and never answers,
    // which is how the silent servers below are made.
    explicit LoopbackServer(Reply reply = {}) : m_reply(std::move(reply))
    {
        // receivedAtMs counts from here, so the tests compare only differences between its
        // entries, never absolute times.
        m_clock.start();
        // Port 0 lets the system pick a free port, so several servers can run side by side; port()
        // reads back the one chosen.
        m_socket.bind(QHostAddress::LocalHost, 0);
        // readyRead is delivered through the Qt event loop of this thread, so datagrams are only
        // seen while that loop runs.
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            // One readyRead can stand for several datagrams, so all pending ones are drained here.
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_socket.receiveDatagram();
                // Both lists grow together, so index i of received and receivedAtMs describe the
                // same datagram, whether or not it is answered.
                received.append(d.data());
                receivedAtMs.append(m_clock.elapsed());
                // Each datagram the function returns goes back to the sender's address and port;
                // an empty list leaves the request unanswered.
                if (m_reply)
                    for (const QByteArray &answer : m_reply(d.data()))
                        m_socket.writeDatagram(answer, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    int port() const { return m_socket.localPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    // Public so tests can count the requests and read their content after the run.
    QList<QByteArray> received;
    QList<qint64> receivedAtMs;

private:
    QElapsedTimer m_clock;
    QUdpSocket m_socket;
    Reply m_reply;
};

// Four 0xFF bytes plus the nine letters of getstatus give the explicit length 13.
const QByteArray kGetStatus("\xFF\xFF\xFF\xFFgetstatus", 13);

// A Quake 3 server answering getstatus with the OpenArena capture.
LoopbackServer::Reply quake3Server()
{
    return [](const QByteArray &request) -> QList<QByteArray> {
        // Any request not starting with getstatus gets no answer; the capture is read again for
        // each request.
        if (request.startsWith(kGetStatus))
            return {readData("captures/oa-getstatus.bin")};
        return {};
    };
}

// Output order is not relied on, so a record is found by its port; with no match the empty object
// yields default values for every key.
QJsonObject serverAt(const QJsonArray &all, int port)
{
    for (const QJsonValue &v : all)
        if (v.toObject().value("port").toInt() == port)
            return v.toObject();
    return {};
}

TEST(Query, AnswersFromALoopbackServerAndSilenceFromAnother)
{
    LoopbackServer server(quake3Server());
    LoopbackServer silent; // receives, never answers
    // Two retries after a 300 ms timeout bound how long the silent server keeps the run going.
    const CliResult r = runCli(
        {"--json", "--game", "Q3", "--timeout", "300", "--retries", "2", server.address(), silent.address()});
    ASSERT_TRUE(r.finished);
    // Exit code 1 marks a run in which at least one server never answered.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString(); // one did not answer
    const QJsonArray all = r.json();
    ASSERT_EQ(all.size(), 2) << r.out.toStdString();
    const QJsonObject answered = serverAt(all, server.port());
    EXPECT_EQ(answered.value("hostname").toString(), QStringLiteral("Peer OA 27960"));
    EXPECT_EQ(answered.value("ip").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(answered.value("map").toString(), QStringLiteral("oasago2"));
    EXPECT_EQ(answered.value("players").toArray().size(), 3);
    // A zero replytime is what an unanswered server gets, so the answered one must differ from it.
    EXPECT_NE(answered.value("replytime").toDouble(), 0.0);
    const QJsonObject missing = serverAt(all, silent.port());
    EXPECT_EQ(missing.value("replytime").toDouble(), 0.0);
    // First try and both retries, and not one more.
    EXPECT_EQ(silent.received.size(), 3);
    EXPECT_TRUE(silent.received.first().startsWith(kGetStatus));
    // A server that answered the first request is not asked again.
    EXPECT_EQ(server.received.size(), 1);
}

TEST(Query, EachRetryOfASilentServerWaitsLongerThanTheOneBefore)
{
    // The answering server sets the round trip (a few milliseconds, so
    // about the shortest retry delay, 20 ms); the silent one is then asked
    // again after about 20, 40 and 80 ms. Without the back-off the three
    // gaps took 60; asked before the first answer came, the silent one
    // slept out the first guess (500 ms) before its first retry.
    LoopbackServer server(quake3Server());
    LoopbackServer silent;
    const CliResult r =
        runCli({"--csv", "--game", "Q3", "--retries", "3", server.address(), silent.address()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // --retries 3 means the first request plus three retries, four datagrams in all.
    ASSERT_EQ(silent.receivedAtMs.size(), 4);
    EXPECT_LT(silent.receivedAtMs[1] - silent.receivedAtMs[0], 250);
    // Gaps of about 20, 40 and 80 ms add up to about 140; 120 leaves room for timer slack.
    EXPECT_GE(silent.receivedAtMs.last() - silent.receivedAtMs.first(), 120);
    // The back-off shows as the last gap being longer than the first.
    EXPECT_GT(silent.receivedAtMs[3] - silent.receivedAtMs[2],
              silent.receivedAtMs[1] - silent.receivedAtMs[0]);
}

TEST(Query, EveryServerAnsweredExitsZero)
{
    LoopbackServer a(quake3Server());
    LoopbackServer b(quake3Server());
    // The game code is accepted in lower case.
    const CliResult r = runCli({"--csv", "--game", "q3", "--rate", "500", a.address(), b.address()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("Peer OA 27960"), 2);
}

TEST(Query, CsvRowsQuoteAndDecodeNamesAndListSilentServers)
{
    // A name with a comma, a quote, colour codes and a Latin-1 byte; a map with a comma.
    const auto named = [](const QByteArray &name, const QByteArray &map) -> LoopbackServer::Reply {
        return [name, map](const QByteArray &request) -> QList<QByteArray> {
            if (!request.startsWith(kGetStatus))
                return {};
            // The one player line gives players 1, and sv_maxclients 8 gives maxplayers 8 in the
            // rows checked below.
            return {"\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\" + name + "\\mapname\\" + map +
                    "\\sv_maxclients\\8\n0 5 \"a\"\n"};
        };
    };
    // Colour codes are dropped, the quotes are doubled and the comma forces the whole field into
    // quotes.
    LoopbackServer quoted(named("^1Big, \"Bad\"^7 one", "q3dm1"));
    // 0xE9 is a Latin-1 byte; the row carries its UTF-8 form C3 A9.
    LoopbackServer latin(named("Caf\xE9^2 server", "dm,2"));
    LoopbackServer silent;
    // --retries 0 asks the silent server once, and the 200 ms timeout keeps the wait short.
    const CliResult r = runCli({"--csv", "--game", "Q3", "--timeout", "200", "--retries", "0",
                                quoted.address(), latin.address(), silent.address()});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // Rows end in CRLF, so each piece split at '\n' keeps its trailing '\r'.
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_GE(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[0], "address,ping,players,maxplayers,map,gametype,hostname,answered\r");
    const auto fieldsAfterPing = [](const QByteArray &line) {
        return line.mid(line.indexOf(',', line.indexOf(',') + 1));
    };
    // Rows follow the order of the addresses on the command line.
    EXPECT_TRUE(lines[1].startsWith(quoted.address().toLatin1() + ','));
    EXPECT_EQ(fieldsAfterPing(lines[1]), ",1,8,q3dm1,Q3,\"Big, \"\"Bad\"\" one\",1\r");
    EXPECT_EQ(fieldsAfterPing(lines[2]), ",1,8,\"dm,2\",Q3,Caf\xC3\xA9 server,1\r");
    // A silent server still gets a row: -1 for ping and both counts, empty map, game type and
    // name, and answered 0.
    EXPECT_EQ(lines[3], silent.address().toLatin1() + ",-1,-1,-1,,,,0\r");
}

TEST(Query, ListFileBadLineIsNamedAndTheRestIsQueried)
{
    LoopbackServer a(quake3Server());
    LoopbackServer b(quake3Server());
    QTemporaryDir dir;
    const QString path = dir.filePath("servers.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CRLF line endings; the second line has a port that is not a number.
    f.write(a.address().toLatin1() + "\r\n127.0.0.1:notaport\r\n" + b.address().toLatin1() + "\r\n");
    f.close();
    const CliResult r = runCli({"--json", "--game", "Q3", "--file", path});
    // A bad line is reported but does not make the run incomplete on its own.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("line 2")) << r.err.toStdString();
    EXPECT_EQ(r.json().size(), 2);
    EXPECT_EQ(a.received.size(), 1);
    EXPECT_EQ(b.received.size(), 1);
}

TEST(Query, ListFileFromStandardInputListOnly)
{
    // "-" reads the list from standard input, given here as the second argument.
    const CliResult r = runCli({"--file", "-", "--list-only"}, "127.0.0.1:27960\r\n127.0.0.2:27961\r\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The carriage returns of the input are not carried into the printed list.
    EXPECT_EQ(r.out, QByteArray("127.0.0.1:27960\n127.0.0.2:27961\n"));
}

TEST(Query, ListFileFromANamedPipe)
{
    // What a shell's process substitution hands over: a path with no size.
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("servers"));
    // A named pipe reports no size, unlike the regular files used above.
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    QProcess writer;
    // sh sets $0 to the pipe path; opening a FIFO for writing blocks until the tool opens it for
    // reading.
    writer.start(
        "sh", {"-c", "printf '127.0.0.1:27960\\n127.0.0.2:27961\\n' > \"$0\"", QString::fromLocal8Bit(fifo)});
    const CliResult r = runCli({"--file", QString::fromLocal8Bit(fifo), "--list-only"});
    // Waited for only after the tool has read the pipe, with a 5 s limit.
    writer.waitForFinished(5000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("127.0.0.1:27960\n127.0.0.2:27961\n"));
}

TEST(Query, FilterPrintsOnlyPassingServers)
{
    LoopbackServer a(quake3Server());
    LoopbackServer b([](const QByteArray &request) -> QList<QByteArray> {
        if (!request.startsWith(kGetStatus))
            return {};
        QByteArray reply = readData("captures/oa-getstatus.bin");
        // Both map names have seven characters, so the reply keeps its length and only the filter
        // tells the two servers apart.
        reply.replace("oasago2", "oa_dm1X");
        return {reply};
    });
    QTemporaryDir dir;
    const QString path = dir.filePath("maps.flt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("unit U;\nfunction DoFilter: boolean;\nbegin\n  result := map = 'oasago2';\nend;\nend.\n");
    f.close();
    const CliResult r = runCli({"--json", "--game", "Q3", "--filter", path, a.address(), b.address()});
    // A server dropped by the filter still answered, so the exit code stays 0.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray all = r.json();
    ASSERT_EQ(all.size(), 1) << r.out.toStdString();
    EXPECT_EQ(all.first().toObject().value("port").toInt(), a.port());
}

TEST(Query, FilterThatDoesNotCompileIsAUsageErrorWithItsPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.flt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("unit U;\nfunction DoFilter: boolean;\nbegin\n  result := 'abc;\nend;\nend.");
    f.close();
    const CliResult r = runCli({"--filter", path, "127.0.0.1:27960"});
    // A filter that does not compile ends the run with exit code 2 before any server is queried.
    EXPECT_EQ(r.exitCode, 2);
    // "  result := 'abc;" has its opening quote at column 13: two spaces, six letters, a space,
    // ":=" and a space come before it.
    EXPECT_TRUE(r.err.contains("Line 4, column 13: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(path.toUtf8()));
}

// ".invalid" never resolves. The name is reported, the other server is still
// queried, and the run counts as incomplete; a master that does not resolve
// ends the run at once instead of waiting out its tries.
TEST(Query, AHostThatDoesNotResolveIsNamedAndTheOthersAreQueried)
{
    LoopbackServer server(quake3Server());
    const CliResult r = runCli({"--csv", "--game", "Q3", "no-such-host.invalid:27960", server.address()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no-such-host.invalid: host not found")) << r.err.toStdString();
    EXPECT_EQ(r.out.count("Peer OA 27960"), 1) << r.out.toStdString();
    // A name that does not resolve gets no row, unlike a silent server, which does.
    EXPECT_FALSE(r.out.contains("no-such-host")) << r.out.toStdString();

    // An address written short is the server's all the same.
    const CliResult shortForm =
        runCli({"--csv", "--game", "Q3", QStringLiteral("127.1:%1").arg(server.port())});
    EXPECT_EQ(shortForm.exitCode, 0) << shortForm.err.toStdString();
    EXPECT_TRUE(shortForm.out.contains(QStringLiteral("127.0.0.1:%1,").arg(server.port()).toUtf8()))
        << shortForm.out.toStdString();

    const CliResult m = runCli({"--master", "Q3", "no-such-host.invalid", "--list-only"});
    // For a master the failure ends the run with exit code 1.
    EXPECT_EQ(m.exitCode, 1);
    EXPECT_TRUE(m.err.contains("the master no-such-host.invalid: host not found")) << m.err.toStdString();
}

TEST(Query, UsageErrorsExitTwoAndSayWhatWasWrong)
{
    const struct
    {
        QStringList args;
        const char *says;
    } cases[] = {
        {{}, "no servers given"},
        {{"127.0.0.1:99999"}, "bad port"},
        {{"[::1]:27960"}, "only IPv4"},
        {{"::1"}, "only IPv4"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--json", "--csv", "127.0.0.1"}, "cannot be used together"},
        {{"--rate", "fast", "127.0.0.1"}, "--rate"},
        {{"--retries"}, "needs a value"},
        {{"--list-only", "127.0.0.1"}, "--list-only needs"},
        {{"--game", "NOPE", "127.0.0.1"}, "unknown protocol code"},
        {{"--master", "XX", "127.0.0.1"}, "unknown master code"},
        {{"--decode"}, "--decode needs"},
        {{"--file", "/nonexistent/list.txt"}, "/nonexistent/list.txt: no such file"},
        {{"--file", "/"}, "/: is a folder"},
    };
    // Every usage error must give exit code 2, say what was wrong on standard error and print
    // nothing on standard output.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// 6-byte entries of a getserversResponse.
QByteArray entry(int a, int b, int c, int d, int port)
{
    // A backslash, then the four address bytes, then the port high byte first: 27960 is 0x6D38,
    // written as 0x6D then 0x38.
    QByteArray e("\\");
    e += char(a);
    e += char(b);
    e += char(c);
    e += char(d);
    e += char(port >> 8);
    e += char(port & 0xFF);
    return e;
}

TEST(Query, QuakeThreeMasterListOnlyPrintsEveryEntryOfEveryDatagram)
{
    LoopbackServer master([](const QByteArray &request) -> QList<QByteArray> {
        // Only a request starting with getservers and " 68" is answered.
        if (!request.startsWith("\xFF\xFF\xFF\xFFgetservers 68"))
            return {};
        // Four 0xFF bytes plus the 18 letters of getserversResponse make 22.
        const QByteArray head("\xFF\xFF\xFF\xFFgetserversResponse", 22);
        // The list comes in two datagrams; only the second ends with "\EOT" and three zero bytes.
        return {head + entry(10, 0, 0, 1, 27960) + entry(10, 0, 0, 2, 27961),
                head + entry(10, 0, 0, 3, 27960) + "\\EOT" + QByteArray(3, '\0')};
    });
    const CliResult r = runCli({"--master", "Q3", master.address(), "--list-only"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("10.0.0.1:27960\n10.0.0.2:27961\n10.0.0.3:27960\n"));
    // Asked once more to be sure nothing was lost; that pass brought nothing new.
    ASSERT_EQ(master.received.size(), 2);
}

TEST(Query, QuakeThreeMasterDatagramLostOnceIsAskedForAgain)
{
    // 30 datagrams of 100 entries, only the last with "\EOT"; the first
    // answer loses the middle one.
    int requests = 0;
    // requests is shared by reference so the reply can differ between the first request and later
    // ones.
    LoopbackServer master([&requests](const QByteArray &request) -> QList<QByteArray> {
        if (!request.startsWith("\xFF\xFF\xFF\xFFgetservers 68"))
            return {};
        QList<QByteArray> out;
        for (int d = 0; d < 30; ++d) {
            if (requests == 0 && d == 15)
                continue;
            QByteArray datagram("\xFF\xFF\xFF\xFFgetserversResponse", 22);
            for (int i = 0; i < 100; ++i) {
                const int n = d * 100 + i;
                // n runs from 0 to 2999; the third byte is n / 250 and the fourth n % 250 + 1, so
                // every address is different, and n = 1500 gives 10.1.6.1.
                datagram += entry(10, 1, quint8(n / 250), quint8(n % 250 + 1), 27960);
            }
            if (d == 29)
                datagram += "\\EOT" + QByteArray(3, '\0');
            out << datagram;
        }
        // Counted after the datagrams are built, so the first reply is the one with requests == 0.
        ++requests;
        return out;
    });
    const CliResult r = runCli({"--master", "Q3", master.address(), "--list-only"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    EXPECT_EQ(lines.size(), 3000);
    // Converting to a set shows that none of the 3000 entries was printed twice.
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), 3000);
    EXPECT_TRUE(lines.contains("10.1.6.1:27960")); // entry 1500, first of the lost datagram
    // The first request misses a datagram, the second brings it, and a third is expected before
    // the list is taken as complete.
    EXPECT_EQ(master.received.size(), 3);
}

TEST(Query, MasterListedServersAreQueried)
{
    LoopbackServer server(quake3Server());
    // The port is copied first so that the master's entry points at this server.
    const int port = server.port();
    LoopbackServer master([port](const QByteArray &request) -> QList<QByteArray> {
        // Any getservers request is answered here, whatever follows the keyword.
        if (!request.startsWith("\xFF\xFF\xFF\xFFgetservers"))
            return {};
        return {QByteArray("\xFF\xFF\xFF\xFFgetserversResponse", 22) + entry(127, 0, 0, 1, port) + "\\EOT" +
                QByteArray(3, '\0')};
    });
    // --game Q3 sets the protocol used for the servers taken from the master's list.
    const CliResult r = runCli({"--json", "--game", "Q3", "--master", "Q3", master.address()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray all = r.json();
    ASSERT_EQ(all.size(), 1) << r.out.toStdString();
    EXPECT_EQ(all.first().toObject().value("hostname").toString(), QStringLiteral("Peer OA 27960"));
}

} // namespace
