// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterTestUtil.h"

#include "filters/FilterRuleNames.h"
#include "support/TestData.h"

using namespace vantix;
using vantix::test::filterUnit;

namespace {

// The record a Quake 3 status reply from the capture gives: the server info
// pairs become rules (keys lower-cased), the well-known ones fields.
Tserverdata recordFromCapture()
{
    const QByteArray reply = test::readData(QStringLiteral("captures/oa-getstatus.bin"));
    // The first line of the reply is skipped, and the line after it is taken as the
    // backslash-separated info string.
    const QByteArray info = reply.mid(reply.indexOf('\n') + 1).split('\n').value(0);
    Tpacket packet;
    packet.ip = "127.0.0.1";
    packet.port = 27960;
    packet.ping = 17;
    packet.time = QDateTime::currentDateTime();
    Tserverdata s = Tserverdata::fromPacket(packet);
    // The info string starts with a backslash, so parts[0] is empty and pairs begin at index 1.
    // For "\a\1\b\2", the pairs are (a,1) and (b,2). The check i + 1 < size drops a key that has
    // no value.
    const QList<QByteArray> parts = info.split('\\');
    for (qsizetype i = 1; i + 1 < parts.size(); i += 2)
        s.addRule(parts[i].toLower(), parts[i + 1]);
    // These fields are copied from the lower-cased rule keys. Fields not set here keep whatever
    // fromPacket gave them.
    s.hostname = s.findRule("sv_hostname")->value.bytes();
    s.map = s.findRule("mapname")->value.bytes();
    s.modtype = s.findRule("gamename")->value.bytes();
    s.maxplayers = s.findRule("sv_maxclients")->value.bytes().toInt();
    s.gametype = "Q3";
    s.actplayers = 3;
    s.resplayers = 0;
    s.passworded = 0;
    s.servertype = 'd';
    s.ostype = 'l';
    return s;
}

bool passes(const QString &body, const Tserverdata &server)
{
    // A run fault is reported with the body that caused it. Only the pass flag is returned to the
    // caller.
    const auto outcome = test::runFilter(filterUnit(body), server);
    EXPECT_TRUE(outcome.ok()) << outcome.error.toString().toStdString() << " in " << body.toStdString();
    return outcome.passed;
}

} // namespace

TEST(FilterRecord, FieldsOfARealReply)
{
    const Tserverdata s = recordFromCapture();
    // This assertion guards the parsing: if the capture did not parse, every body below would fail
    // for the wrong reason.
    ASSERT_EQ(s.map, "oasago2");
    // The hostname keeps its colour codes, so LowerCase and Pos still find "peer" after the "^1".
    // Fields never filled read back as shown (country '', serverver ' ', anticheat '-1'). Rule
    // lookups ignore key case ('G_GAMETYPE'), and a missing rule gives '' and 0.
    const char *trueBodies[] = {
        "result := (hostname = '^1Peer ^3OA ^727960') and (ip = '127.0.0.1') and (port = 27960) and "
        "(gameport = 27960);",
        "result := (ping = 17) and (country = '') and (map = 'oasago2') and (servertype = 'd') and (ostype = "
        "'l');",
        "result := (gametype = 'Q3') and (modtype = 'baseoa') and (modname = '') and (serverver = ' ');",
        "result := (passworded = 0) and (actplayers = 3) and (maxplayers = 12) and (resplayers = 0) and "
        "(botplayers = 0);",
        "result := (anticheat = '-1') and (anticheatver = '-1');",
        "result := Length(servertype) = 1;",
        "result := (ping < 100) and (actplayers > 0) and (actplayers <> maxplayers - resplayers) "
        "and (Pos('peer', LowerCase(hostname)) > 0) and (getRuleInteger('sv_maxclients') = 12);",
        "result := (getRuleString('G_GAMETYPE') = '0') and getRuleExist('capturelimit') and not "
        "getRuleExist('nope') "
        "and (getRuleString('nope') = '') and (getRuleInteger('nope') = 0);",
    };
    for (const char *body : trueBodies) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(passes(QString::fromLatin1(body), s));
    }
}

TEST(FilterRecord, RuleFunctionsFollowTheirRules)
{
    Tserverdata s = test::sampleServer();
    s.rules.clear();
    s.addRule("Mode", "first");
    // "Mode" and "mode" are the same key in different case. The three "count" values mix numbers
    // and text in one key.
    s.addRule("mode", "second");
    s.addRule("count", "12");
    s.addRule("count", "abc");
    s.addRule("count", "40");
    s.addRule("Letters", "xyz");
    // The later of two rules with the same key, in any case, wins.
    EXPECT_TRUE(passes(QStringLiteral("result := getRuleString('MODE') = 'second';"), s));
    // A value that is no number ends the search with 0, even if a later one is.
    EXPECT_TRUE(passes(QStringLiteral("result := getRuleInteger('count') = 0;"), s));
    // The key 'letters' finds "Letters", but "xyz" is not a number, so the result is 0.
    EXPECT_TRUE(passes(QStringLiteral("result := getRuleInteger('letters') = 0;"), s));
    s.rules.clear();
    // After clearing, a missing rule reads as empty text and does not exist.
    EXPECT_TRUE(
        passes(QStringLiteral("result := (getRuleString('mode') = '') and not getRuleExist('mode');"), s));
}

TEST(FilterRecord, PrefixedRuleIdentifiers)
{
    Tserverdata s = test::sampleServer();
    s.rules.clear();
    s.addRule("sv_maxrate", "20000");
    s.addRule("Motd", "Hello World");
    s.addRule("version", "1.2.3");
    s.addRule("pct", "50%");
    s.addRule("num", "10000");
    const struct
    {
        const char *test;
        bool expected;
    } cases[] = {
        {"rulematch_sv_maxrate__20000", true},
        {"rulematch_sv_maxrate__25000", false},
        {"rulematch_SV_MAXRATE__20000", true}, // key and value compare lower-cased
        {"rulematch_motd__hello_space_world", true},
        {"rulematch_motd__HELLO_SPACE_WORLD", true},
        {"rulematch_version__1_fullstop_2_fullstop_3", true},
        {"rulematch_pct__50_percent", true},
        {"ruleexist_motd", true},
        {"ruleexist_nothere", false},
        {"rulemorethan_num__9", false}, // text order: "10000" sorts before "9"
        {"rulelessthan_num__9", true},
        {"rulemorethan_num__09", true},
        {"not rulematch_motd__bye", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.test);
        // Builds "result := <name>;", and each result is compared with the expected flag.
        EXPECT_EQ(passes(QStringLiteral("result := %1;").arg(QLatin1String(c.test)), s), c.expected);
    }
    s.rules.clear();
    s.addRule("num", "9500");
    // "9500" shares its first character with "9" and is longer, so as text it sorts after "9".
    EXPECT_TRUE(passes(QStringLiteral("result := rulemorethan_num__9;"), s));
    s.rules.clear();
    // With no rules at all, each of the three rule identifiers reads as false rather than failing
    // the run.
    EXPECT_FALSE(
        passes(QStringLiteral("result := ruleexist_num or rulematch_num__1 or rulelessthan_num__z;"), s));
}

TEST(FilterRecord, PrefixIsCaseSensitive)
{
    // "RuleMatch_" is no rule identifier, just an unknown name: the run fails.
    const auto outcome = test::runFilter(filterUnit(QStringLiteral("result := RuleMatch_sv_maxrate__20000;")),
                                         test::sampleServer());
    EXPECT_FALSE(outcome.passed);
    EXPECT_TRUE(outcome.error.message.contains(QLatin1String("Unknown identifier")));
}

TEST(FilterRecord, LocalsShadowRecordNames)
{
    // Record fields are read-only ...
    const auto denied = test::runFilter(filterUnit(QStringLiteral("ping := 5000; result := ping = 5000;")),
                                        test::sampleServer());
    EXPECT_FALSE(denied.passed);
    EXPECT_TRUE(denied.error.message.contains(QLatin1String("Cannot assign to 'ping'")));
    // ... but a variable of the same name hides the field.
    const auto outcome = test::runFilter(filterUnit(QStringLiteral("ping := 5000; result := ping = 5000;"),
                                                    QStringLiteral("  var ping: integer;\n")),
                                         test::sampleServer());
    EXPECT_TRUE(outcome.passed);
}

TEST(FilterRecord, RulesUsedFlag)
{
    // usesRules scans the raw text, not the parse, so a match inside a comment counts.
    // getRuleString calls and an upper-case prefix do not count.
    EXPECT_TRUE(FilterRuleNames::usesRules(QStringLiteral("if rulematch_a__b then")));
    EXPECT_TRUE(FilterRuleNames::usesRules(QStringLiteral("{ ruleexist_x in a comment still counts }")));
    EXPECT_FALSE(FilterRuleNames::usesRules(QStringLiteral("getRuleString('x') = 'y'")));
    EXPECT_FALSE(FilterRuleNames::usesRules(QStringLiteral("RULEMATCH_a__b")));
    // Encoding turns '%', ' ' and '.' into _percent_, _space_ and _fullstop_. Decoding accepts
    // those words in any case.
    EXPECT_EQ(FilterRuleNames::encode(QStringLiteral("50% a.b")),
              QStringLiteral("50_percent_space_a_fullstop_b"));
    EXPECT_EQ(FilterRuleNames::decode(QStringLiteral("50_PERCENT_Space_a_FULLSTOP_b")),
              QStringLiteral("50% a.b"));
}

TEST(FilterRecord, WritableCommandLineIdentifiers)
{
    const auto outcome = test::runFilter(
        filterUnit(QStringLiteral(
            "VX_commandline := '+set fs_game ' + modtype; vx_COMMANDLINE_append := 42; result := true;")),
        test::sampleServer());
    EXPECT_TRUE(outcome.passed);
    ASSERT_TRUE(outcome.commandline);
    EXPECT_EQ(*outcome.commandline, QStringLiteral("+set fs_game baseoa"));
    ASSERT_TRUE(outcome.commandlineAppend);
    EXPECT_EQ(*outcome.commandlineAppend, QStringLiteral("42"));
}

#include "filters/ActiveFilter.h"

TEST(FilterRecord, ActiveFilterFlagFollowsTestCompiles)
{
    ActiveFilter active;
    // A new ActiveFilter starts as the no-filter and counts as using rules until
    // recomputeRulesUsed first runs.
    EXPECT_TRUE(active.isNoFilter());
    EXPECT_TRUE(active.rulesUsed()); // until the first test compile
    // The flag follows the same text scan as usesRules, so a getRuleString call alone clears it
    // and a ruleexist_ identifier sets it again.
    active.recomputeRulesUsed(filterUnit(QStringLiteral("  result := getRuleString('x') = 'y';")));
    EXPECT_FALSE(active.rulesUsed());
    active.recomputeRulesUsed(filterUnit(QStringLiteral("  result := ruleexist_x;")));
    EXPECT_TRUE(active.rulesUsed());
}
