// SPDX-License-Identifier: GPL-3.0-or-later
// Real game servers from the distribution, started on loopback with players
// of our own, queried by vantix4-query (the whole engine and parsers) and by
// qstat: both must see the same server, the same players and the same rules,
// and our rules must be exactly the ones the server sent.
#include "FakeDpClient.h"
#include "FakeQ3Client.h"
#include "FakeQwClient.h"
#include "GameServers.h"
#include "Qstat.h"
#include "RealServer.h"
#include "cli/CliRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

using namespace vantix::test;
using namespace std::chrono_literals;

namespace {

using Pairs = QList<std::pair<QString, QString>>;

const QByteArray kQ3Status("\xFF\xFF\xFF\xFFgetstatus");

// game empty: the program works the protocol out by probing, as for any
// address on a port no game is known by.
QJsonObject queryWithOurs(const QString &game, const QString &address)
{
    const QStringList gameOption =
        game.isEmpty() ? QStringList() : QStringList{QStringLiteral("--game"), game};
    const CliResult r = runCli(QStringList{QStringLiteral("--json")} + gameOption + QStringList{address});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray all = r.json();
    return all.isEmpty() ? QJsonObject() : all.first().toObject();
}

// The fields a player shows (the record's address fields name the sender).
QJsonArray shownPlayers(const QJsonObject &server)
{
    QJsonArray out;
    for (const QJsonValue &v : server.value("players").toArray()) {
        const QJsonObject p = v.toObject();
        out.append(QJsonObject{{"name", p.value("name")},
                               {"score", p.value("score")},
                               {"ping", p.value("ping")},
                               {"team", p.value("team")}});
    }
    return out;
}

// With VANTIX_SAVE_LIVE_REPLIES=DIR the replies the live tests decode are
// kept there (how tests/data/captures/live-*.bin were made).
void keepReply(const char *name, const QByteArray &reply)
{
    const QString dir = qEnvironmentVariable("VANTIX_SAVE_LIVE_REPLIES");
    if (dir.isEmpty())
        return;
    QFile file(dir + QLatin1Char('/') + QString::fromLatin1(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(reply);
}

// The same bytes read back through --decode, as a user filing a capture would.
QJsonObject decodeWithOurs(const QString &game, const QByteArray &datagram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reply.bin"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(datagram) == datagram.size());
    file.close();
    const CliResult r =
        runCli({QStringLiteral("--json"), QStringLiteral("--game"), game, QStringLiteral("--decode"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray all = r.json();
    return all.isEmpty() ? QJsonObject() : all.first().toObject();
}

QString text(const QByteArray &qstatField)
{
    return QString::fromUtf8(qstatField);
}

QString withoutColourCodes(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\^[0-9]")));
}

// QuakeWorld text as players see it: bit 7 only turns a letter red.
QString quakeLetters(const QByteArray &bytes)
{
    QByteArray plain = bytes;
    for (char &c : plain)
        c = char(c & 0x7F);
    return QString::fromLatin1(plain);
}

// "\key\value\key\value" up to the end of the line.
Pairs infoString(const QByteArray &line, QString (*decode)(const QByteArray &))
{
    Pairs pairs;
    const QList<QByteArray> parts = line.split('\\');
    for (qsizetype i = 1; i + 1 < parts.size(); i += 2)
        pairs.append({decode(parts[i]), decode(parts[i + 1])});
    return pairs;
}

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// The info line of a reply: after the first newline for Quake 3 replies
// ("statusResponse\n\..."), after the 'n' for QuakeWorld ("\xFF\xFF\xFF\xFFn\...").
QByteArray infoLine(const QByteArray &reply, qsizetype start)
{
    const qsizetype end = reply.indexOf('\n', start);
    return reply.mid(start, end < 0 ? -1 : end - start);
}

Pairs rulesOf(const QJsonObject &server)
{
    Pairs pairs;
    for (const QJsonValue &v : server.value("rules").toArray())
        pairs.append({v.toObject().value("key").toString(), v.toObject().value("value").toString()});
    return pairs;
}

// Our rules are the server's own, in its order, keys compared without case
// (the record lower-cases Quake 3 keys).
void expectSameRules(const Pairs &ours, const Pairs &server)
{
    ASSERT_EQ(ours.size(), server.size());
    for (qsizetype i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].first, server[i].first.toLower());
        EXPECT_EQ(ours[i].second, server[i].second) << server[i].first.toStdString();
    }
}

const QString *findRule(const Pairs &pairs, const QString &key)
{
    for (const auto &[k, v] : pairs)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// Waits (bounded) until the server's own status shows `count` copies of a player-line marker.
bool waitForPlayers(RealServer &server, const QByteArray &request, const QByteArray &marker, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (server.ask(request, 300ms).count(marker) >= count)
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Probing (no --game) finds the protocol and gives the record the named game gives.
void expectProbedAsTold(const QString &game, const QString &address)
{
    const QJsonObject probed = queryWithOurs(QString(), address);
    const QJsonObject told = queryWithOurs(game, address);
    for (const char *key : {"gametype", "hostname", "map", "maxplayers", "actplayers", "rules"})
        EXPECT_EQ(probed.value(key), told.value(key)) << key;
    EXPECT_EQ(shownPlayers(probed), shownPlayers(told));
}

void expectSameHeader(const QJsonObject &ours, const QstatReport &theirs, const QString &theirHostname)
{
    EXPECT_EQ(ours.value("hostname").toString(), theirHostname);
    EXPECT_EQ(ours.value("map").toString(), text(theirs.map));
    EXPECT_EQ(ours.value("maxplayers").toInt(), theirs.maxPlayers);
    EXPECT_EQ(ours.value("actplayers").toInt(), theirs.players);
}

// A Quake 3 protocol server as qstat -carets shows it: the host name (the
// record drops its colour codes), two players as qstat lists them (name,
// frags, ping: colour codes kept, the status line's quotes not part of the
// name), the first named firstPlayer.
void expectQ3HeaderAndPlayersAsQstat(const QJsonObject &ours, const QstatReport &theirs,
                                     const QString &firstPlayer)
{
    expectSameHeader(ours, theirs, withoutColourCodes(text(theirs.hostname)));
    EXPECT_EQ(ours.value("actplayers").toInt(), 2);
    const QJsonArray players = ours.value("players").toArray();
    ASSERT_EQ(players.size(), theirs.playerRows.size()) << theirs.output.toStdString();
    for (qsizetype i = 0; i < players.size(); ++i) {
        const QList<QByteArray> &row = theirs.playerRows[i];
        ASSERT_GE(row.size(), 3);
        const QJsonObject p = players[i].toObject();
        SCOPED_TRACE(p.value("name").toString().toStdString());
        EXPECT_EQ(p.value("name").toString(), text(row[0]));
        EXPECT_EQ(p.value("score").toInt(), row[1].toInt());
        EXPECT_EQ(p.value("ping").toInt(), row[2].toInt());
    }
    EXPECT_EQ(players[0].toObject().value("name").toString(), firstPlayer);
}

// The server's reply to request, kept as file (see keepReply) and read back
// through --decode, gives the record a live query gives: the keys named,
// and the two players.
void expectSavedReplyDecodesAsLive(RealServer &server, const QByteArray &request, const char *file,
                                   const QString &game, std::initializer_list<const char *> keys)
{
    const QByteArray reply = server.ask(request, 2s);
    ASSERT_FALSE(reply.isEmpty());
    keepReply(file, reply);
    const QJsonObject decoded = decodeWithOurs(game, reply);
    const QJsonObject live = queryWithOurs(game, server.address());
    for (const char *key : keys)
        EXPECT_EQ(decoded.value(key), live.value(key)) << key;
    EXPECT_EQ(shownPlayers(decoded), shownPlayers(live));
    EXPECT_EQ(shownPlayers(live).size(), 2);
}

// Our rules are the info string of the server's own Quake 3 protocol status
// reply, which names the host under hostnameKey.
void expectRulesAreTheStatusInfoString(RealServer &server, const QString &hostnameKey)
{
    const QByteArray reply = server.ask(kQ3Status, 2s);
    ASSERT_TRUE(reply.startsWith("\xFF\xFF\xFF\xFFstatusResponse\n")) << reply.toStdString();
    const Pairs info = infoString(infoLine(reply, reply.indexOf('\n') + 1), latin1);
    ASSERT_NE(findRule(info, hostnameKey), nullptr);
    expectSameRules(rulesOf(queryWithOurs(QStringLiteral("Q3"), server.address())), info);
}

} // namespace

// A real server with fake players of our own, started afresh for every test:
// Quake 3 servers ration the queries of one address, so one test's queries
// must not leave the next short. Game names its server and its players:
//   static QString missing();                  why it cannot run here, or empty
//   static RealServer::Prepare launch();       the server's command
//   static constexpr std::chrono::seconds kStartWait;
//   static void addClients(quint16 port, std::vector<std::unique_ptr<Client>> &clients);
//   static QString waitForClients(RealServer &server);  empty once all are listed
template <typename Game, typename Client> class LiveServerTest : public ::testing::Test
{
protected:
    static void startWithPlayers()
    {
        s_missing = Game::missing();
        if (s_missing.isEmpty() && qstatProgram().isEmpty())
            s_missing = QStringLiteral("qstat is not installed (Debian package qstat)");
        if (!s_missing.isEmpty())
            return;
        s_server = RealServer::start(Game::launch(), Game::kStartWait, &s_error);
        if (!s_server)
            return;
        Game::addClients(s_server->port(), s_clients);
        for (const auto &c : s_clients)
            if (!c->connected())
                s_error = QStringLiteral("fake client %1 was not accepted: %2")
                              .arg(QString::fromLatin1(c->name()), QString::fromLatin1(c->lastReply()));
        if (s_error.isEmpty())
            s_error = Game::waitForClients(*s_server);
    }
    static void stopAll()
    {
        s_clients.clear();
        s_server.reset();
        s_error.clear();
    }
    void SetUp() override
    {
        startWithPlayers();
        if (!s_missing.isEmpty())
            GTEST_SKIP() << s_missing.toStdString();
        ASSERT_TRUE(s_server && s_error.isEmpty()) << s_error.toStdString();
    }
    void TearDown() override { stopAll(); }

    static inline QString s_missing;
    static inline QString s_error;
    static inline std::unique_ptr<RealServer> s_server;
    static inline std::vector<std::unique_ptr<Client>> s_clients;
};

// --------------------------------------------------------------- QuakeWorld

const QByteArray kQwStatus("\xFF\xFF\xFF\xFFstatus\n");

class LiveQuakeWorld : public LiveServerTest<LiveQuakeWorld, FakeQwClient>
{
public:
    static QString missing() { return mvdsvMissing(); }
    // "live" in QuakeWorld's red letters (bit 7 set).
    static RealServer::Prepare launch() { return mvdsvLaunch("Vantix \xEC\xE9\xF6\xE5 qw", 8, 2); }
    static constexpr std::chrono::seconds kStartWait = 10s;
    // A plain name, one in QuakeWorld's high-bit (red) letters, and a spectator.
    static void addClients(quint16 port, std::vector<std::unique_ptr<FakeQwClient>> &clients)
    {
        clients.push_back(std::make_unique<FakeQwClient>(port, "Plain", "blue", false));
        clients.push_back(std::make_unique<FakeQwClient>(port, QByteArray("\xD2\xE5\xE4", 3), "red", false));
        clients.push_back(std::make_unique<FakeQwClient>(port, "Watcher", "blue", true));
    }
    // Spectators show only in "status 23"; wait until all three are listed there.
    static QString waitForClients(RealServer &server)
    {
        return waitForPlayers(server, "\xFF\xFF\xFF\xFFstatus 23\n", "\"base\"", 3)
                   ? QString()
                   : QStringLiteral("the status never listed the three fake clients");
    }
};

TEST_F(LiveQuakeWorld, SameServerPlayersAndRulesAsQstat)
{
    const QstatReport theirs = runQstat(QStringLiteral("-qws"), s_server->address());
    ASSERT_TRUE(theirs.answered) << theirs.output.toStdString();
    const QJsonObject ours = queryWithOurs(QStringLiteral("QW"), s_server->address());
    // qstat prints QuakeWorld host names as raw bytes (player names it shows in plain letters).
    expectSameHeader(ours, theirs, quakeLetters(theirs.hostname));
    EXPECT_EQ(ours.value("hostname").toString(), QStringLiteral("Vantix live qw"));
    EXPECT_EQ(ours.value("actplayers").toInt(), 2);

    // qstat asks "status 23" and lists spectators too (frags -9999); the
    // program asks "status", which lists players only.
    QList<QList<QByteArray>> playerRows;
    int spectators = 0;
    for (const QList<QByteArray> &row : theirs.playerRows) {
        ASSERT_GE(row.size(), 8) << theirs.output.toStdString();
        if (row[2].toInt() == -9999)
            ++spectators;
        else
            playerRows.append(row);
    }
    EXPECT_EQ(spectators, 1) << theirs.output.toStdString();
    const QJsonArray players = ours.value("players").toArray();
    ASSERT_EQ(players.size(), playerRows.size()) << theirs.output.toStdString();
    for (qsizetype i = 0; i < players.size(); ++i) {
        // qstat: number, name, frags, time, top colour, bottom colour, ping, skin, team
        const QList<QByteArray> &row = playerRows[i];
        const QJsonObject p = players[i].toObject();
        SCOPED_TRACE(p.value("name").toString().toStdString());
        // Both show high-bit letters as the plain ones ("Red", not "Òåä").
        EXPECT_EQ(p.value("name").toString(), text(row[1]));
        EXPECT_EQ(p.value("score").toInt(), row[2].toInt());
        EXPECT_EQ(p.value("ping").toInt(), row[6].toInt());
        // The plain status line carries the skin in the place of a team.
        EXPECT_EQ(p.value("team").toString(), text(row[7]));
    }
    EXPECT_EQ(players[1].toObject().value("name").toString(), QStringLiteral("Red"));

    // qstat leaves out the keys it shows as columns (hostname, map, maxclients...).
    const Pairs ourRules = rulesOf(ours);
    ASSERT_FALSE(theirs.rules.isEmpty()) << theirs.output.toStdString();
    for (const auto &[key, value] : theirs.rules) {
        const QString *mine = findRule(ourRules, text(key));
        ASSERT_NE(mine, nullptr) << "rule " << key.toStdString();
        EXPECT_EQ(*mine, text(value)) << "rule " << key.toStdString();
    }
}

TEST_F(LiveQuakeWorld, RulesAreTheServersInfoString)
{
    const QByteArray reply = s_server->ask(kQwStatus, 2s);
    ASSERT_TRUE(reply.startsWith("\xFF\xFF\xFF\xFFn\\")) << reply.toStdString();
    const Pairs server = infoString(infoLine(reply, 5), quakeLetters);
    ASSERT_NE(findRule(server, QStringLiteral("hostname")), nullptr);
    expectSameRules(rulesOf(queryWithOurs(QStringLiteral("QW"), s_server->address())), server);
}

TEST_F(LiveQuakeWorld, ProbedWithoutGameGivesTheSameRecord)
{
    expectProbedAsTold(QStringLiteral("QW"), s_server->address());
}

TEST_F(LiveQuakeWorld, SavedReplyDecodesToTheLiveRecord)
{
    expectSavedReplyDecodesAsLive(
        *s_server, kQwStatus, "live-mvdsv-status.bin", QStringLiteral("QW"),
        {"hostname", "map", "maxplayers", "actplayers", "modtype", "serverver", "rules"});
}

// ------------------------------------------------------------------ Quake 3

class LiveQuake3 : public LiveServerTest<LiveQuake3, FakeQ3Client>
{
public:
    static QString missing() { return ioq3Missing(); }
    static RealServer::Prepare launch() { return ioq3Launch(QStringLiteral("^1Vantix ^7live q3"), 12); }
    static constexpr std::chrono::seconds kStartWait = 15s;
    // A name with colour codes and a plain one.
    static void addClients(quint16 port, std::vector<std::unique_ptr<FakeQ3Client>> &clients)
    {
        clients.push_back(std::make_unique<FakeQ3Client>(port, "^1Red^7Bot"));
        clients.push_back(std::make_unique<FakeQ3Client>(port, "Plain"));
    }
    // Clients that have not entered the game show ping 999.
    static QString waitForClients(RealServer &server)
    {
        return waitForPlayers(server, kQ3Status, " 999 \"", 2)
                   ? QString()
                   : QStringLiteral("the status never listed the two fake clients");
    }
};

TEST_F(LiveQuake3, SameServerPlayersAndRulesAsQstat)
{
    const QstatReport theirs =
        runQstat(QStringLiteral("-q3s"), s_server->address(), {QStringLiteral("-carets")});
    ASSERT_TRUE(theirs.answered) << theirs.output.toStdString();
    const QJsonObject ours = queryWithOurs(QStringLiteral("Q3"), s_server->address());
    ASSERT_NO_FATAL_FAILURE(expectQ3HeaderAndPlayersAsQstat(ours, theirs, QStringLiteral("^1Red^7Bot")));

    // qstat also asks "getinfo" and merges its keys (voip, pure, protocol...)
    // into the rules, its values winning (gamename: "Quake3Arena" there,
    // "baseq3" in the status); the program asks "getstatus" only. Every rule
    // qstat shows is ours with the same value, or comes from the info reply.
    const Pairs ourRules = rulesOf(ours);
    const QByteArray info = s_server->ask("\xFF\xFF\xFF\xFFgetinfo vantix", 2s);
    ASSERT_TRUE(info.startsWith("\xFF\xFF\xFF\xFFinfoResponse\n")) << info.toStdString();
    const Pairs infoRules = infoString(infoLine(info, info.indexOf('\n') + 1), latin1);
    ASSERT_FALSE(theirs.rules.isEmpty()) << theirs.output.toStdString();
    int compared = 0;
    for (const auto &[key, value] : theirs.rules) {
        SCOPED_TRACE(key.toStdString());
        const QString *mine = findRule(ourRules, text(key));
        const QString *fromInfo = findRule(infoRules, text(key));
        if (mine && *mine == text(value)) {
            ++compared;
            continue;
        }
        ASSERT_NE(fromInfo, nullptr) << "qstat shows " << value.toStdString() << ", ours "
                                     << (mine ? mine->toStdString() : std::string("nothing"));
        EXPECT_EQ(*fromInfo, text(value));
    }
    EXPECT_GE(compared, 15);
}

TEST_F(LiveQuake3, RulesAreTheServersInfoString)
{
    expectRulesAreTheStatusInfoString(*s_server, QStringLiteral("sv_hostname"));
}

TEST_F(LiveQuake3, ProbedWithoutGameGivesTheSameRecord)
{
    expectProbedAsTold(QStringLiteral("Q3"), s_server->address());
}

TEST_F(LiveQuake3, SavedReplyDecodesToTheLiveRecord)
{
    expectSavedReplyDecodesAsLive(
        *s_server, kQ3Status, "live-ioq3-getstatus.bin", QStringLiteral("Q3"),
        {"hostname", "map", "maxplayers", "actplayers", "modtype", "serverver", "rules"});
}

// --------------------------------------------------------------- DarkPlaces

class LiveDarkPlaces : public LiveServerTest<LiveDarkPlaces, FakeDpClient>
{
public:
    static QString missing() { return darkplacesMissing(); }
    static RealServer::Prepare launch() { return darkplacesLaunch(QStringLiteral("^2Vantix ^7live dp"), 10); }
    static constexpr std::chrono::seconds kStartWait = 15s;
    static void addClients(quint16 port, std::vector<std::unique_ptr<FakeDpClient>> &clients)
    {
        clients.push_back(std::make_unique<FakeDpClient>(port, "^1Red^7Dp"));
        clients.push_back(std::make_unique<FakeDpClient>(port, "Plain"));
    }
    static QString waitForClients(RealServer &server)
    {
        return waitForPlayers(server, kQ3Status, "\"Plain\"", 1)
                   ? QString()
                   : QStringLiteral("the status never listed the fake clients by name");
    }
};

TEST_F(LiveDarkPlaces, SameServerPlayersAndRulesAsQstat)
{
    const QstatReport theirs =
        runQstat(QStringLiteral("-nexuizs"), s_server->address(), {QStringLiteral("-carets")});
    ASSERT_TRUE(theirs.answered) << theirs.output.toStdString();
    const QJsonObject ours = queryWithOurs(QStringLiteral("Q3"), s_server->address());
    // DarkPlaces sends "hostname" (no "sv_hostname").
    ASSERT_NO_FATAL_FAILURE(expectQ3HeaderAndPlayersAsQstat(ours, theirs, QStringLiteral("^1Red^7Dp")));
    const Pairs ourRules = rulesOf(ours);
    ASSERT_FALSE(theirs.rules.isEmpty()) << theirs.output.toStdString();
    for (const auto &[key, value] : theirs.rules) {
        SCOPED_TRACE(key.toStdString());
        const QString *mine = findRule(ourRules, text(key));
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(*mine, text(value));
    }
}

TEST_F(LiveDarkPlaces, RulesAreTheServersInfoString)
{
    expectRulesAreTheStatusInfoString(*s_server, QStringLiteral("hostname"));
}

TEST_F(LiveDarkPlaces, ProbedWithoutGameGivesTheSameRecord)
{
    expectProbedAsTold(QStringLiteral("Q3"), s_server->address());
}

TEST_F(LiveDarkPlaces, SavedReplyDecodesToTheLiveRecord)
{
    expectSavedReplyDecodesAsLive(*s_server, kQ3Status, "live-darkplaces-getstatus.bin", QStringLiteral("Q3"),
                                  {"hostname", "map", "maxplayers", "actplayers", "modtype", "rules"});
}
