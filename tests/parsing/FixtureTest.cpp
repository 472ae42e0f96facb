// SPDX-License-Identifier: GPL-3.0-or-later
// Every captured or published reply our parsers handle, decoded to the values
// the capture notes and the reference expectations name.
#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantix;
using namespace vantix::test;

namespace {

// These are the values DecodesToTheNamedValues compares for every case. playerCount is checked
// against the size of the decoded player list, not against actplayers. The q3_infostring and
// hl_details rows expect 3 or 23 active players with a playerCount of 0, because those replies
// yield no player entries.
struct Expect
{
    const char *hostname;
    const char *map;
    int actplayers;
    int maxplayers;
    const char *gametype;
    const char *modtype;
    int playerCount;
};

// Each row is one test. name labels the failure trace and becomes the generated test name, and
// type is the parser key handed to parseAs. bytes produces the reply only when the test body runs,
// so no file is read while the table is built at registration. more holds extra checks and may be
// nullptr.
struct FixtureCase
{
    const char *name;
    const char *type;
    std::function<QByteArray()> bytes;
    Expect expect;
    std::function<void(const Tserverdata &)> more;
};

// The lambda copies the pointer. Every caller passes a string literal, which lives for the whole
// program, so the pointer is still valid when the test later calls it.
std::function<QByteArray()> file(const char *path)
{
    return [path] { return readData(QString::fromLatin1(path)); };
}

// An index past the end returns a default-constructed player kept in a function-local static. A
// short player list then shows up as mismatched values in checkPlayer instead of an out-of-bounds
// read.
const Tplayerdata &player(const Tserverdata &s, size_t i)
{
    static const Tplayerdata none;
    return i < s.players.size() ? s.players[i] : none;
}

// SCOPED_TRACE(i) adds the player index to every failure message, so a mismatch in player 17 of
// cod-getstatus-1 names that player. Names are compared as raw bytes, so quotes, colour codes and
// high bytes must match exactly.
void checkPlayer(const Tserverdata &s, size_t i, const char *name, int score, int ping)
{
    SCOPED_TRACE(i);
    EXPECT_EQ(player(s, i).name.bytes(), QByteArray(name));
    EXPECT_EQ(player(s, i).score, score);
    EXPECT_EQ(player(s, i).ping, ping);
}

// A null result marks an absent key, as ruleValue relies on. The gamespy-ut-1 row uses this to
// check that player keys are stored as rules.
const Truledata *rule(const Tserverdata &s, const char *key)
{
    return s.findRule(key);
}

// The "<missing>" marker keeps an absent rule apart from one whose value is empty. An expectation
// of "", as for "final" below, passes only when the rule exists.
QByteArray ruleValue(const Tserverdata &s, const char *key)
{
    const Truledata *r = rule(s, key);
    return r ? r->value.bytes() : QByteArray("<missing>");
}

// clang-format off
const std::vector<FixtureCase> &cases()
{
    // The table is built once, on the first call. Both the parameter range and the name generator
    // read it, so row order fixes each parameter index, while test names follow the name field
    // alone.
    static const std::vector<FixtureCase> all = {
    // --- Quake 3 statusResponse, real servers on loopback
    {"oa-getstatus", "q3", file("captures/oa-getstatus.bin"),
     {"Peer OA 27960", "oasago2", 3, 12, "Q3", "baseoa", 3},
     [](const Tserverdata &s) {
         // Status-line names are stored with their surrounding double quotes and colour codes. The
         // Expect row above gives the hostname without colour codes.
         checkPlayer(s, 0, "\"^1Red^7Sarge\"", 0, 0);
         checkPlayer(s, 2, "\"Beret\"", 0, 0);
         // This pins a 50-byte version text that ends mid-word, so any change to how long a stored
         // version may be breaks this case.
         EXPECT_EQ(s.serverver.bytes(), QByteArray("ioq3 1.36+u20221123.70d07d9+dfsg-1/Debian linux-x8"));
         EXPECT_EQ(s.passworded, 0);
         EXPECT_EQ(s.resplayers, 0);
         // This counts every rule stored from the reply, so a parser change that adds, merges or
         // drops keys shows up here.
         EXPECT_EQ(s.rules.size(), 43u);
         EXPECT_EQ(ruleValue(s, "sv_hostname"), "^1Peer ^3OA ^727960"); // the rule keeps the colours
         EXPECT_EQ(ruleValue(s, "sv_privateclients"), "0");             // keys lower-cased
     }},
    {"oa-empty-getstatus", "q3", file("captures/oa-empty-getstatus.bin"),
     {"peer oa 27961", "oasago2", 0, 12, "Q3", "baseoa", 0}, nullptr},
    {"q3p68-getstatus", "q3", file("captures/q3p68-getstatus.bin"),
     {"peer q3 27860", "oasago2", 2, 12, "Q3", "baseoa", 2},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "\"Angelyss\"", 0, 0);
         checkPlayer(s, 1, "\"Arachna\"", 0, 0);
         EXPECT_EQ(ruleValue(s, "com_protocol"), "68");
     }},
    {"nexuiz-getstatus", "q3", file("captures/nexuiz-getstatus.bin"),
     {"Peer Nexuiz 26000", "bloodprison", 3, 12, "Q3", "Nexuiz", 3},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "\"[BOT]Lion\"", 0, 0);
         // Negative scores are kept, so the score is read as a signed number.
         checkPlayer(s, 2, "\"[BOT]Necrotic\"", -1, 0);
     }},
    {"nexuiz-empty-getstatus", "q3", file("captures/nexuiz-empty-getstatus.bin"),
     {"peer nexuiz 26001", "bloodprison", 0, 12, "Q3", "Nexuiz", 0}, nullptr},
    {"quake3-getstatus-1", "q3", file("reference/quake3-getstatus-1.bin"),
     {"XXXADULTS*ONLYXXX", "q3tourney4", 10, 64, "Q3", "baseq3", 10},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "\"^w*ES*^3Bro^7chillin\"", 0, 46);
         checkPlayer(s, 9, "\"^w*ES*^7Hmmmmmm\"", 0, 68);
         // The double space inside the version text is kept as sent.
         EXPECT_EQ(s.serverver.bytes(), QByteArray("Q3 1.32c linux-i386 May  8 2009"));
     }},
    {"cod-getstatus-1", "q3", file("reference/cod-getstatus-1.bin"),
     // Leading 0x01 padding trimmed, colour digits stripped from the host name.
     {"neXus#TDM", "mp_railyard", 18, 64, "Q3", "main", 18},
     [](const Tserverdata &s) {
         // Only the hostname loses its colour digits. Player names keep every caret and digit
         // exactly as received.
         checkPlayer(s, 0, "\"^^00East^^22|^^00wood^^11.     \"", 44, 168);
         checkPlayer(s, 17, "\"MACHETERO<,\"", 5, 237);
     }},
    {"cod-getstatus-2", "q3", file("reference/cod-getstatus-2.bin"),
     {"neXus#Harbor [1SK]", "mp_harbor", 0, 64, "Q3", "main", 0}, nullptr},
    {"cod-getstatus-coduo-1", "q3", file("reference/cod-getstatus-coduo-1.bin"),
     {"Historians|Base|^twitch.tv/7LoveLess", "mp_ponyri", 27, 64, "CoD:United Offensive", "BAS", 27},
     [](const Tserverdata &s) {
         EXPECT_EQ(s.serverver.bytes(), QByteArray("CoD:United Offensive"));
         checkPlayer(s, 0, "\"{OTS}RuggadOne\"", 124, 20);
         // A player whose name is just the two quotes is still counted and keeps its score and
         // ping.
         checkPlayer(s, 2, "\"\"", 0, 50);
         checkPlayer(s, 26, "\"Tweedledee\"", 16, 50);
         // Here anticheat is expected empty, while the hl_details and sq_details rows below expect
         // "-1" when the value is unknown.
         EXPECT_EQ(s.anticheat.bytes(), QByteArray(""));
     }},
    {"cod-getstatus-coduo-2", "q3", file("reference/cod-getstatus-coduo-2.bin"),
     {"{RA}The Real One", "mp_cassino", 17, 32, "CoD:United Offensive", "CTF", 17},
     [](const Tserverdata &s) { checkPlayer(s, 0, "\"^7{^1RA^7}^1SkyWalker\"", 29, 131); }},
    {"warsow-getstatus-1", "q3", file("reference/warsow-getstatus-1.bin"),
     {"___ gibcity-|-insta ___ #1 /// bb2", "bipbeta2", 17, 17, "Q3", "Warsow", 17},
     [](const Tserverdata &s) {
         // A status line's name runs to the end of the line, Warsow's team included.
         checkPlayer(s, 0, "\"^7Stylo^1.\" 2", 1, 34);
         // A score of -9999 is stored unchanged, so no clamping applies to scores.
         checkPlayer(s, 6, "\"H I P P\" 0", -9999, 0);
     }},

    // --- Quake 3 infoResponse
    {"oa-getinfo", "q3_infostring", file("captures/oa-getinfo.bin"),
     {"^1Peer ^3OA ^727960", "oasago2", 3, 12, "Q3", "Quake3Arena", 0},
     [](const Tserverdata &s) {
         // The q3_infostring rows give a different modtype and serverver than the status rows of
         // the same server, and they build no player list. Each query type is therefore checked on
         // its own terms.
         EXPECT_EQ(s.serverver.bytes(), QByteArray("71"));
         // Keys the reply carries, such as the challenge, are stored as rules with their values.
         EXPECT_EQ(ruleValue(s, "challenge"), "xxx");
     }},
    {"oa-empty-getinfo", "q3_infostring", file("captures/oa-empty-getinfo.bin"),
     {"peer oa 27961", "oasago2", 0, 12, "Q3", "Quake3Arena", 0}, nullptr},
    {"q3p68-getinfo", "q3_infostring", file("captures/q3p68-getinfo.bin"),
     {"peer q3 27860", "oasago2", 2, 12, "Q3", "Quake3Arena", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.serverver.bytes(), QByteArray("68")); }},
    {"nexuiz-getinfo", "q3_infostring", file("captures/nexuiz-getinfo.bin"),
     {"^1Peer ^3Nexuiz ^726000", "bloodprison", 3, 12, "Q3", "Nexuiz", 0}, nullptr},

    // --- QuakeWorld
    {"mvdsv-status", "qw", file("captures/mvdsv-status.bin"),
     {"peer qw 27500", "start", 2, 8, "QW", "ktx", 2},
     [](const Tserverdata &s) {
         // Quake charset bytes are kept as they came.
         checkPlayer(s, 0, "\xe6\xe1\xeb\xe5", 0, 999);
         // qw player names carry no surrounding quotes, unlike the q3 rows.
         checkPlayer(s, 1, "fake0", 0, 999);
         // Each qw player keeps its own team text.
         EXPECT_EQ(player(s, 1).team.bytes(), QByteArray("base"));
         EXPECT_EQ(s.serverver.bytes(), QByteArray("MVDSV 0.35"));
     }},
    {"mvdsv-status-q2nl", "qw", file("captures/mvdsv-status-q2nl.bin"),
     {"peer qw 27500", "start", 2, 8, "QW", "ktx", 2}, nullptr},
    {"mvdsv-status23", "qw", file("captures/mvdsv-status23.bin"),
     {"peer qw 27500", "start", 3, 8, "QW", "ktx", 3},
     [](const Tserverdata &s) { checkPlayer(s, 2, "\\s\\watcher", -9999, -999); }},
    {"mvdsv-status87", "qw", file("captures/mvdsv-status87.bin"),
     {"peer qw 27500", "start", 3, 8, "QW", "ktx", 3}, nullptr},
    {"mvdsv-empty-status", "qw", file("captures/mvdsv-empty-status.bin"),
     {"peer qw 27501", "start", 0, 8, "QW", "ktx", 0}, nullptr},
    {"quakeworld-status-megatf", "qw", file("reference/quakeworld-status-megatf.bin"),
     {"tastyspleen.net::MegaTF Co-Op", "rock2a_coop", 3, 26, "QW", "fortress", 3},
     [](const Tserverdata &s) {
         // Real scores and pings come through for qw as well, and the team text is kept in full,
         // underscore included.
         checkPlayer(s, 0, "TempesT", 247, 54);
         EXPECT_EQ(player(s, 0).team.bytes(), QByteArray("tf_sold"));
     }},

    // --- Quake 2
    {"quake2-status-1", "q2", file("reference/quake2-status-1.bin"),
     {"tastyspleen.net::dm", "q2dm6", 11, 17, "Q2", "baseq2", 11},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "\"WallFly[BZZZ]\"", 0, 2);
         // A name made only of digits and a colon stays a name and is not read as a number.
         checkPlayer(s, 8, "\"0:0\"", 26, 40);
         // modname is checked apart from modtype. The quake2-status-3 row below shows they can
         // differ, there only in letter case.
         EXPECT_EQ(s.modname.bytes(), QByteArray("baseq2"));
     }},
    {"quake2-status-2", "q2", file("reference/quake2-status-2.bin"),
     {"Clanworld's Lithium-DM #1", "q2dm1", 10, 32, "Q2", "ospl2", 10},
     [](const Tserverdata &s) { checkPlayer(s, 9, "\"Player\"", 0, 66); }},
    {"quake2-status-3", "q2", file("reference/quake2-status-3.bin"),
     {"PlayGround.ru - Teamplay", "q2dm1", 0, 12, "Q2", "opentdm", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.modname.bytes(), QByteArray("OpenTDM")); }},
    {"quake2-status-kingpin-1", "q2", file("reference/quake2-status-kingpin-1.bin"),
     {"Luschen Botmatch", "kpdm3", 1, 20, "Q2", "baseq2", 1},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "\"Thuggy\"", 17, 59);
         EXPECT_EQ(s.modname.bytes(), QByteArray("Botmatch.v39.2"));
         // Rule keys may contain spaces and values may contain colons, and both are kept whole.
         EXPECT_EQ(ruleValue(s, "last map request"), "Thuggy: 13.04.20 23:26:01 GMT+1");
     }},

    // --- Doom 3 / Quake 4
    {"doom3-getinfo-1", "d3", file("reference/doom3-getinfo-1.bin"),
     {"^1ETS^9|^0Eur^1ope^0an Tour^1nam^0ent ^1Squ^0ad^1!", "game/mp/d3dm3", 0, 4, "D3", "baseDOOM-1", 0},
     [](const Tserverdata &s) {
         EXPECT_EQ(s.passworded, 0);
         // This row stores 27 rules, including one whose key starts with a dot, which is kept as
         // sent.
         EXPECT_EQ(s.rules.size(), 27u);
         EXPECT_EQ(ruleValue(s, ".location"), "Germany");
     }},
    {"quake4-getinfo-1", "d3", file("reference/quake4-getinfo-1.bin"),
     {"^3Funhouse Test ^1Try It --- ^2Mikey Likes it", "mp/q4dm10", 7, 12, "Q4", "q4mp", 7},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "spaniard", 0, 123);
         // Player time is compared as text, exactly as it was stored.
         EXPECT_EQ(player(s, 0).time.bytes(), QByteArray("25600"));
         // Team text may hold any punctuation and is kept as sent.
         EXPECT_EQ(player(s, 2).team.bytes(), QByteArray("<'}}}-<"));
         checkPlayer(s, 3, "^1Quagmire", 0, 56);
         EXPECT_EQ(player(s, 3).time.bytes(), QByteArray("16500"));
         checkPlayer(s, 6, "keith", 0, 57);
     }},

    // --- Half-Life details ('m')
    {"goldsrc-cs16-2-info-m", "hl_details", file("reference/goldsrc-cs16-2-info-m.bin"),
     {"Renegade Army `NoN-SteaM` [ragaming.org] [1000FPS]", "de_dust2", 23, 32, "HL", "cstrike", 0},
     [](const Tserverdata &s) {
         // modname and modtype carry different text here. servertype and ostype are single
         // characters compared as char values.
         EXPECT_EQ(s.modname.bytes(), QByteArray("www.ragaming.org"));
         EXPECT_EQ(s.serverver.bytes(), QByteArray("47"));
         EXPECT_EQ(s.servertype, 'd');
         EXPECT_EQ(s.ostype, 'w');
         EXPECT_EQ(s.passworded, 0);
         EXPECT_EQ(s.anticheat.bytes(), QByteArray("VAC"));
         EXPECT_EQ(s.anticheatver.bytes(), QByteArray(""));
         // botplayers is counted on its own. It is 0 here, and 26 of 26 active players in the next
         // row.
         EXPECT_EQ(s.botplayers, 0);
     }},
    {"goldsrc-hl1-1-info-m", "hl_details", file("reference/goldsrc-hl1-1-info-m.bin"),
     {"-=Bloody Game - [Half-Life] [1000FPS]=-", "bounce", 26, 32, "HL", "valve", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.botplayers, 26); EXPECT_EQ(s.ostype, 'l'); }},
    {"goldsrc-won-cs15-1-info-m", "hl_details", file("reference/goldsrc-won-cs15-1-info-m.bin"),
     {"~UnconscionabLe~ l", "de_inferno", 7, 30, "HL", "cstrike", 0},
     [](const Tserverdata &s) {
         EXPECT_EQ(s.serverver.bytes(), QByteArray("46"));
         EXPECT_EQ(s.anticheat.bytes(), QByteArray("-1")); // not secure: unknown stays
         // modname is compared in full, while modtype stays the short "cstrike" from the Expect
         // row.
         EXPECT_EQ(s.modname.bytes(), QByteArray("CounterStrike"));
     }},
    {"goldsrc-won-cs15-2-info-m", "hl_details", file("reference/goldsrc-won-cs15-2-info-m.bin"),
     {"[YLK] Pro Public*", "fy_iceworld", 5, 30, "HL", "cstrike", 0}, nullptr},
    {"goldsrc-info-m-hltv", "hl_details", file("reference/goldsrc-info-m-hltv.bin"),
     {"Castle Mortimus:0", "op4_kbase", 0, 1, "HL", "gearbox", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.servertype, 'p'); EXPECT_EQ(s.modname.bytes(), QByteArray("HLTV")); }},
    {"goldsrc-info-m-svencoop", "hl_details", file("reference/goldsrc-info-m-svencoop.bin"),
     {"ClanSC #3 - Engage [Logros]", "sc_doc", 0, 16, "HL", "svencoop", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.passworded, 1); }},

    // --- Source details ('I'), Steam-era Half-Life too
    {"source-info-csgo", "sq_details", file("reference/source-info-csgo.bin"),
     {"BombGame by xPaw & Co.", "de_dust2", 0, 16, "Source", "csgo", 0},
     [](const Tserverdata &s) {
         // For sq_details rows serverver holds the short value shown, and modname holds a full
         // title with spaces and punctuation.
         EXPECT_EQ(s.serverver.bytes(), QByteArray("17"));
         EXPECT_EQ(s.modname.bytes(), QByteArray("Counter-Strike: Global Offensive"));
         EXPECT_EQ(s.anticheat.bytes(), QByteArray("VAC"));
         EXPECT_EQ(s.gameport, 27036); // extra-data game port
         EXPECT_EQ(s.servertype, 'd');
         EXPECT_EQ(s.ostype, 'l');
     }},
    {"source-info-tf2", "sq_details", file("reference/source-info-tf2.bin"),
     // Fixed texts are stored as sent (leading space kept), maps cut to 20.
     {" FirePowered.org | Unusual Trade | !jackpot", "trade_unusual_center", 32, 32, "Source", "tf", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.gameport, 27045); }},
    {"source-info-theship", "sq_details", file("reference/source-info-theship.bin"),
     {"RKSzone.com | US Chicago | The Ship | Hunt", "atalanta", 27, 32, "Source", "ship", 0},
     [](const Tserverdata &s) {
         // 16 of the 27 active players are bots, so actplayers is not reduced by botplayers.
         EXPECT_EQ(s.botplayers, 16);
         EXPECT_EQ(s.serverver.bytes(), QByteArray("7"));
         EXPECT_EQ(s.gameport, 27015); // no extra data: the query port
     }},
    {"source-info-wiki-css", "sq_details", file("reference/source-info-wiki-css.bin"),
     {"game2xs.com Counter-Strike Source #1", "de_dust", 5, 16, "Source", "cstrike", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.botplayers, 4); EXPECT_EQ(s.anticheat.bytes(), QByteArray("-1")); }},
    {"source-info-wiki-theship", "sq_details", file("reference/source-info-wiki-theship.bin"),
     {"Ship Server", "batavier", 1, 5, "Source", "ship", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.servertype, 'l'); EXPECT_EQ(s.ostype, 'w'); }},
    {"source-info-wiki-sin1", "sq_details", file("reference/source-info-wiki-sin1.bin"),
     {"Sensemann SiN DM", "paradox", 0, 16, "Source", "sin 1", 0}, nullptr},
    {"source-info-wiki-ragdollkungfu", "sq_details", file("reference/source-info-wiki-ragdollkungfu.bin"),
     {"The Dude's dojo", "Soccer", 1, 4, "Source", "rdkfsoccer", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.serverver.bytes(), QByteArray("252")); EXPECT_EQ(s.servertype, '\0'); }},
    {"goldsrc-cs16-1-info-I", "sq_details", file("reference/goldsrc-cs16-1-info-I.bin"),
     {"|SgK| CLASSIC 1000 FPS #1USA sgkclan.org  ", "de_inferno", 23, 32, "Source", "cstrike", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.botplayers, 2); EXPECT_EQ(s.serverver.bytes(), QByteArray("48")); }},
    {"goldsrc-cs16-2-info-I", "sq_details", file("reference/goldsrc-cs16-2-info-I.bin"),
     {"Renegade Army `NoN-SteaM` [ragaming.org] [1000FPS]", "de_dust2", 23, 32, "Source", "cstrike", 0}, nullptr},
    {"goldsrc-hl1-1-info-I", "sq_details", file("reference/goldsrc-hl1-1-info-I.bin"),
     {"-=Bloody Game - [Half-Life] [1000FPS]=-", "bounce", 26, 32, "Source", "valve", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.gameport, 27222); }},

    // --- GameSpy, reassembled parts
    {"gamespy-ut-1", "gamespy",
     [] { return joinGameSpy({"reference/gamespy-ut-1-part1.bin", "reference/gamespy-ut-1-part2.bin", "reference/gamespy-ut-1-part3.bin"}); },
     {"zp|    [=======]    [PURE]    [INSTAGIB]    [US]    [=======] by www.unrealkillers.com", "CTF-w00tabulousFixed", 11, 13, "UT", "ACLCTFGame", 11},
     [](const Tserverdata &s) {
         // Player fields are taken from numbered keys such as player_0. id is the number from the
         // key, as player 16 having id 16 in the next group shows, and team stays text.
         checkPlayer(s, 0, "akatotosh<3", 1, 152);
         EXPECT_EQ(player(s, 0).id, 0);
         EXPECT_EQ(player(s, 0).team.bytes(), QByteArray("1"));
         checkPlayer(s, 10, "KindBud", 1439, 39);
         EXPECT_EQ(s.gameport, 7777);
         EXPECT_EQ(s.passworded, -1); // "False" leaves it unknown
         EXPECT_NE(rule(s, "player_0"), nullptr); // player keys are rules too
         EXPECT_EQ(ruleValue(s, "final"), ""); // the completion mark is no data
     }},
    {"gamespy-ut-3", "gamespy", file("reference/gamespy-ut-3-part1.bin"),
     {"* * *  UTzone.de  * * *  iCTF #1     [ P U R E NN INSTAGIB ] by DNW", "CTF-Klondike_LE15", 0, 10, "UT", "CTFGame", 0}, nullptr},
    {"gamespy-bf1942-1", "gamespy",
     [] { return joinGameSpy({"reference/gamespy-bf1942-1-part1.bin", "reference/gamespy-bf1942-1-part2.bin", "reference/gamespy-bf1942-1-part3.bin"}); },
     // 17 players reported; keys of player 17 end the reply.
     {"SiMPLE | BF1942 [USA]", "berlin", 17, 36, "BFIELD1942", "bf1942", 17},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "FEDIYMAX", 7, 187);
         EXPECT_EQ(player(s, 0).team.bytes(), QByteArray("2"));
         EXPECT_EQ(player(s, 16).id, 16);
         // Rules keep their arrival order. The keys numbered 17 are stored as rules but add no
         // entry to the player list of 17, indices 0 to 16.
         EXPECT_EQ(s.rules.back().key.bytes(), QByteArray("ping_17"));
         // servertype is a single character here too: 'l' in this row and 'd' in the next.
         EXPECT_EQ(s.servertype, 'l');
     }},
    {"gamespy-bf1942-2", "gamespy", file("reference/gamespy-bf1942-2-part1.bin"),
     {"HKHP CTF Guadal Canal CD&ORIGIN", "guadalcanal", 0, 50, "BFIELD1942", "bf1942", 0},
     [](const Tserverdata &s) { EXPECT_EQ(s.servertype, 'd'); }},
    {"gamespy-bf1942-3", "gamespy",
     [] { return joinGameSpy({"reference/gamespy-bf1942-3-part1.bin", "reference/gamespy-bf1942-3-part2.bin"}); },
     {"SiMPLE | RtR+SW [FRA]", "telemark", 14, 36, "BFIELD1942", "xpack2", 14},
     [](const Tserverdata &s) { checkPlayer(s, 0, "John Gult", 0, 51); checkPlayer(s, 13, "Bear Cat", 0, 0); }},
    {"gamespy-mohaa-1", "gamespy",
     [] { return joinGameSpy({"reference/gamespy-mohaa-1-part1.bin", "reference/gamespy-mohaa-1-part2.bin"}); },
     {"<MLS> STONER SERVER", "m5l1b", 20, 45, "MOHAA", "Team-Match", 20},
     [](const Tserverdata &s) { checkPlayer(s, 0, "** JO **", 27, 200); checkPlayer(s, 19, "YOUROLEMAN", 0, 116); }},
    {"gamespy-mohaa-3", "gamespy", file("reference/gamespy-mohaa-3-part1.bin"),
     {"^3=|LuV|= Team-Deathmatch Server @ www.luvclan.eu", "dm/mohdm4", 2, 32, "MOHAA", "Team-Match", 2},
     [](const Tserverdata &s) { checkPlayer(s, 0, "=|LuV|= Face |SA|", 0, 64); checkPlayer(s, 1, "=|LUV|=grazy", 0, 10); }},

    // --- GameSpy 2, details and players as one reply
    {"gamespy2-halo-1", "gamespy2",
     [] { return gameSpy2Reply("reference/gamespy2-halo-1-details.bin", "reference/gamespy2-halo-1-players.bin"); },
     // The 0x01 padding is trimmed off the host name.
     {"!", "bloodgulch", 13, 16, "HALO", "CTF", 13},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "hooded_claw", 1, 79); // values arrive lower-cased
         // Player ids start at 0 in gamespy2 replies as they do in gamespy ones.
         EXPECT_EQ(player(s, 0).id, 0);
         EXPECT_EQ(player(s, 0).team.bytes(), QByteArray("1"));
         checkPlayer(s, 12, "tibiri", 2, 68);
         EXPECT_EQ(s.servertype, 'd');
         // gameport comes from the reply itself here, not from the 27015 the packet came from.
         EXPECT_EQ(s.gameport, 2302);
     }},
    {"gamespy2-halo-2", "gamespy2",
     [] { return gameSpy2Reply("reference/gamespy2-halo-2-details.bin", "reference/gamespy2-halo-2-players.bin"); },
     {"\xab\xabHLNRACE-[CLASSIC R\xb7O\xb7" "C\xb7K\xb7S U.S.A.!]", "putput", 10, 16, "HALO", "Oddball", 10},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "puto gas", 0, 0); // score " :00" is no number
         checkPlayer(s, 9, "lopez", 0, 143);
     }},
    {"gamespy2-swat4-1", "gamespy2",
     [] { return gameSpy2Reply("reference/gamespy2-swat4-1-details.bin", "reference/gamespy2-swat4-1-players.bin"); },
     {"-==MYT Team Svr==-", "Victory Imports Auto", 16, 16, "GS", "VIP Escort", 16},
     [](const Tserverdata &s) {
         checkPlayer(s, 0, "{ufs}deathblooms", 2, 31);
         checkPlayer(s, 15, "x", 0, 47); // "-1" does not begin with a digit
     }},
    };
    // The reference stays valid for the whole run, because the vector is a function-local static.
    return all;
}
// clang-format on

class Fixture : public testing::TestWithParam<size_t>
{
};

// Runs one row: it builds the reply, parses it with the row's parser and checks the common fields,
// then runs the row's own checks.
TEST_P(Fixture, DecodesToTheNamedValues)
{
    // GetParam indexes cases() and is always in range, because the instantiation uses exactly 0 up
    // to its size.
    const FixtureCase &c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    const ParseResult r = parseAs(c.type, c.bytes());
    // ASSERT ends the test before the record is dereferenced when parsing fails, and the parser's
    // error text goes into the message.
    ASSERT_EQ(r.verdict, ParseVerdict::Parsed) << r.error.toStdString();
    const Tserverdata &s = *r.record;
    EXPECT_EQ(s.hostname.bytes(), QByteArray(c.expect.hostname));
    EXPECT_EQ(s.map.bytes(), QByteArray(c.expect.map));
    EXPECT_EQ(s.actplayers, c.expect.actplayers);
    EXPECT_EQ(s.maxplayers, c.expect.maxplayers);
    EXPECT_EQ(s.gametype.bytes(), QByteArray(c.expect.gametype));
    EXPECT_EQ(s.modtype.bytes(), QByteArray(c.expect.modtype));
    EXPECT_EQ(int(s.players.size()), c.expect.playerCount);
    EXPECT_EQ(s.ip.bytes(), QByteArray("127.0.0.1"));
    EXPECT_TRUE(s.answered());
    for (size_t i = 0; i < s.players.size(); ++i) {
        EXPECT_EQ(s.players[i].serverip.bytes(), QByteArray("127.0.0.1"));
        EXPECT_EQ(s.players[i].serverport, 27015);
        // buddymatch must be -1 on every player the parsers produce.
        EXPECT_EQ(s.players[i].buddymatch, -1);
    }
    // Rows with nullptr for more stop after the common checks.
    if (c.more)
        c.more(s);
}

// The range is half-open, so it covers each row once. The generator turns every character that is
// not a letter or digit into '_', so "oa-getstatus" becomes "oa_getstatus". Two names differing
// only in such characters would produce the same test name.
INSTANTIATE_TEST_SUITE_P(Replies, Fixture, testing::Range<size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<size_t> &info) {
                             std::string name = cases()[info.param].name;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
