// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/Settings.h"
#include "platform/SettingsStore.h"
#include "services/SettingNames.h"
#include "services/TbrandingInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

// Exercises Settings, a typed store over a settings directory. Each SettingKey has a table entry
// with a unique name and a default that applies until a value is written, while a few keys report
// absence instead. Raw names and name-builders reach the same values as typed keys, and a text
// value on a numeric key is converted or replaced by the default. A corrupt settings.json gives
// defaults plus one error naming the file. Passwords stay session-only and reach no file, and
// other stores are read only below XDG_CONFIG_HOME.
TEST(Settings, FreshStoreGivesTableDefaults)
{
    QTemporaryDir tmp;
    auto settings = Settings::openDirectory(tmp.path(), true);
    EXPECT_EQ(settings->integer(SettingKey::network_packetrate), 100);
    EXPECT_EQ(settings->integer(SettingKey::network_byterate), 30000);
    EXPECT_TRUE(settings->boolean(SettingKey::network_arms));
    EXPECT_TRUE(settings->boolean(SettingKey::VX_STEAMMODE));
    EXPECT_FALSE(settings->boolean(SettingKey::httpproxy_enable));
    EXPECT_EQ(settings->integer(SettingKey::VX_PINGLOW), 75);
    EXPECT_EQ(settings->string(SettingKey::VX_TOOLBARTHEME), "SentimoX");
    EXPECT_EQ(settings->string(SettingKey::VX_FILTERQUERY), "\\gamedir\\hl2mp\\map\\dm_lockdown");
    EXPECT_EQ(settings->string(SettingKey::mirc_onjoin),
              "/amsg is off playing %gametype% %modtype% at %hostname% %ip%:%port% ");
    EXPECT_EQ(settings->string(SettingKey::mirc_rightclicksendtomIRC),
              QString("//msg $active ") + QChar(3) + "4,0 %hostname% " + QChar(3) +
                  "1,0 %ip%:%port% (%gametype%/%modtype%)" + QChar(3) +
                  "4,0 Players:%currentplayers%/%maxplayers% Map:%map% Ping:%ping% Country:%country%");
    EXPECT_EQ(settings->string(SettingKey::rcon_servertype), "source");
    EXPECT_EQ(settings->string(SettingKey::stats_bytecount), "0");
    // sort_column and formposition_top report absence instead of a default, so callers can tell
    // unset from zero.
    EXPECT_FALSE(settings->exists(SettingKey::sort_column));
    EXPECT_FALSE(settings->integerIfSet(SettingKey::formposition_top).has_value());
    EXPECT_TRUE(settings->errors().isEmpty());
}

TEST(Settings, TableNamesAreUniqueAndMatchEnum)
{
    QSet<QString> seen;
    // Each table entry's name must be new and must map back to its own key through
    // settingKeyFromName.
    for (std::size_t i = 0; i < settingCount(); ++i) {
        const SettingSpec &entry = settingSpecAt(i);
        EXPECT_FALSE(seen.contains(entry.name)) << entry.name;
        seen.insert(entry.name);
        EXPECT_EQ(settingKeyFromName(entry.name), entry.key);
    }
    EXPECT_EQ(settingName(SettingKey::VX_USER), "VX_USER");
    EXPECT_FALSE(settingKeyFromName("no_such_key").has_value());
}

TEST(Settings, TypedRoundTripAcrossReopen)
{
    QTemporaryDir tmp;
    {
        auto settings = Settings::openDirectory(tmp.path(), true);
        // The batch and the settings end together with this scope, and the reopen below must see
        // every value written inside it.
        SettingsBatch batch(*settings);
        settings->setInteger(SettingKey::network_packetrate, 40);
        settings->setBoolean(SettingKey::network_arms, false);
        settings->setString(SettingKey::VX_USER, "nick");
        // serverColumn(3, width) builds the raw name column_3_width, and dock builds
        // dockpanel_debug_visible, as the raw reads after reopening show.
        settings->setRawInteger(SettingNames::serverColumn(3, SettingNames::ColumnField::width), 120);
        settings->setRawBoolean(SettingNames::dock("dockpanel_debug", SettingNames::DockField::visible),
                                true);
        settings->setSubkeyString("lists", "a", "b");
    }
    auto settings = Settings::openDirectory(tmp.path(), true);
    EXPECT_EQ(settings->integer(SettingKey::network_packetrate), 40);
    EXPECT_FALSE(settings->boolean(SettingKey::network_arms));
    EXPECT_EQ(settings->string(SettingKey::VX_USER), "nick");
    EXPECT_EQ(settings->rawInteger("column_3_width"), 120);
    EXPECT_TRUE(settings->rawBoolean("dockpanel_debug_visible"));
    EXPECT_EQ(settings->subkeyString("lists", "a"), QString("b"));
}

TEST(Settings, TextValuesOfNumericKeysConvertOrFallBack)
{
    QTemporaryDir tmp;
    auto settings = Settings::openDirectory(tmp.path(), true);
    // " 42 " is trimmed to 42, "lots" falls back to the default 200, and "0" reads as false for a
    // boolean key.
    settings->setRawString("VX_PINGLOW", " 42 ");
    settings->setRawString("VX_PINGMEDIUM", "lots");
    settings->setRawString("VX_STEAMMODE", "0");
    EXPECT_EQ(settings->integer(SettingKey::VX_PINGLOW), 42);
    EXPECT_EQ(settings->integer(SettingKey::VX_PINGMEDIUM), 200);
    EXPECT_FALSE(settings->boolean(SettingKey::VX_STEAMMODE));
    settings->setInteger(SettingKey::httpproxy_port, 8080);
    // An integer is stored as its decimal text, so reading it back raw gives "8080".
    EXPECT_EQ(settings->rawString("httpproxy_port"), "8080");
}

TEST(Settings, CorruptFileGivesDefaultsAndClearError)
{
    QTemporaryDir tmp;
    {
        QFile f(tmp.path() + "/settings.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The nine bytes start with NUL and 0x01, so the file cannot be parsed.
        f.write("\x00\x01garbage", 9);
    }
    auto settings = Settings::openDirectory(tmp.path(), true);
    EXPECT_EQ(settings->integer(SettingKey::network_packetrate), 100);
    ASSERT_EQ(settings->errors().size(), 1);
    EXPECT_TRUE(settings->errors()[0].contains("settings.json"));
    EXPECT_TRUE(settings->errors()[0].contains("defaults are used"));
}

TEST(Settings, PasswordsNeverReachSettingsFiles)
{
    QTemporaryDir tmp;
    const QString secret = "hunter2-very-secret";
    {
        auto settings = Settings::openDirectory(tmp.path(), true);
        // setPassword reports success even though nothing goes to disk; passwordsSessionOnly below
        // confirms this mode.
        EXPECT_TRUE(settings->setPassword(PasswordKind::Rcon, "10.0.0.1:27015", secret));
        EXPECT_TRUE(settings->setPassword(PasswordKind::Servers, "10.0.0.2:27960", secret));
        EXPECT_TRUE(settings->setString(SettingKey::httpproxy_pass, secret));
        // The proxy password is accepted through both the typed and the raw setter and is still
        // kept out of files.
        EXPECT_TRUE(settings->setRawString("httpproxy_pass", secret));
        EXPECT_EQ(settings->password(PasswordKind::Rcon, "10.0.0.1:27015"), secret);
        EXPECT_EQ(settings->string(SettingKey::httpproxy_pass), secret);
        EXPECT_EQ(settings->passwordServers(PasswordKind::Servers), QStringList{"10.0.0.2:27960"});
        // A subkey write into the password_rcon section is refused, so that route cannot store a
        // password either.
        EXPECT_FALSE(settings->setSubkeyString("password_rcon", "x", secret));
        EXPECT_TRUE(settings->passwordsSessionOnly());
        EXPECT_TRUE(settings->errors().isEmpty());
        settings->setInteger(SettingKey::network_packetrate, 5);
    }
    // Every file in the directory is searched, hidden ones and subfolders included, for the
    // secret's UTF-8 bytes.
    QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(secret.toUtf8())) << f.fileName().toStdString();
    }
    // Session-only passwords are gone with the session.
    auto again = Settings::openDirectory(tmp.path(), true);
    // Session-only storage means a fresh instance on the same directory has no password for that
    // server.
    EXPECT_FALSE(again->password(PasswordKind::Rcon, "10.0.0.1:27015").has_value());
}

TEST(Settings, BrandingDecidesTheFolder)
{
    // An empty branding gives the default folder name, while a named branding gives its own.
    EXPECT_EQ(vBrandingDefinitions("").configName(), "vantix4");
    EXPECT_EQ(vBrandingDefinitions("ORVANE").configName(), "playdock");
    auto settings = Settings::openForBranding(vBrandingDefinitions("ORVANE"));
    EXPECT_TRUE(settings->directory().endsWith("/playdock"));
    // This expects XDG_CONFIG_HOME to be set in the test environment.
    EXPECT_TRUE(settings->directory().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

TEST(Settings, OtherKeysAreReadOnlyAndStayInsideTheHive)
{
    const QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    {
        SettingsStore game(base + "/software/somegame");
        game.setValue("InstallPath", QString("/opt/somegame"));
    }
    // A registry-style path in different case, with a trailing separator, finds the store written
    // under base/software/somegame.
    EXPECT_EQ(Settings::readOtherKey(SettingsHive::CurrentUser, "\\SOFTWARE\\SomeGame\\", "InstallPath"),
              QString("/opt/somegame"));
    // A path whose .. parts would climb out of the base gives no value.
    EXPECT_FALSE(Settings::readOtherKey(SettingsHive::CurrentUser, "\\software\\..\\..", "x").has_value());
    EXPECT_FALSE(Settings::readOtherKey(SettingsHive::CurrentUser, "\\software\\missing", "x").has_value());
    // Looking up a missing key creates no folder for it.
    EXPECT_FALSE(QDir(base + "/software/missing").exists());
}
