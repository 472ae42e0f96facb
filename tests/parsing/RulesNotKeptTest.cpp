// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ServerJson.h"
#include "parsing/ParsingTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vantix;

// A caller that shows only the list's columns has the status reply's rules
// read but not kept; every field they fill must come out as when they are kept.
TEST(RulesNotKept, StatusRepliesFillTheSameFieldsWithoutKeepingTheirRules)
{
    const char *files[] = {
        "reference/quake3-getstatus-1.bin",  "reference/cod-getstatus-1.bin",
        "reference/cod-getstatus-2.bin",     "reference/cod-getstatus-coduo-1.bin",
        "reference/cod-getstatus-coduo-2.bin", "reference/warsow-getstatus-1.bin",
        "captures/oa-getstatus.bin",         "captures/oa-empty-getstatus.bin",
        "captures/nexuiz-getstatus.bin",     "captures/nexuiz-empty-getstatus.bin",
        "captures/q3p68-getstatus.bin",      "captures/live-ioq3-getstatus.bin",
        "captures/live-darkplaces-getstatus.bin",
    };
    ParseContext lean;
    lean.keepRules = false;
    for (const char *file : files) {
        SCOPED_TRACE(file);
        // One packet for both, so that its arrival time is the same.
        const Tpacket packet = test::packetOf(test::readData(file));
        const ParserRow *row = ParserRegistry::find("q3");
        ASSERT_NE(row, nullptr);
        const ParseResult kept = ParserRegistry::parse(*row, packet, {});
        const ParseResult notKept = ParserRegistry::parse(*row, packet, lean);
        ASSERT_TRUE(kept.record && notKept.record) << kept.error.toStdString();
        EXPECT_FALSE(kept.record->rules.empty());
        EXPECT_TRUE(notKept.record->rules.empty());
        QJsonObject expected = ServerJson::toJson(*kept.record);
        QJsonObject actual = ServerJson::toJson(*notKept.record);
        expected.remove(QStringLiteral("rules"));
        actual.remove(QStringLiteral("rules"));
        EXPECT_EQ(QJsonDocument(actual).toJson().toStdString(), QJsonDocument(expected).toJson().toStdString());
    }
}
