// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SecretStore.h"
#include "platform/KeychainAccess.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>

using namespace vantix;

namespace {

// A keychain held in memory that can be told to stop answering.
class ScriptedKeychain final : public KeychainAccess
{
public:
    // Entries are keyed by service and key joined with '|', so a test can look up
    // "vantix4|rcon/..." directly. While broken, every call fails with the same text, which the
    // fallback notice must carry.
    Reply read(const QString &service, const QString &key) override
    {
        // The count goes up before the broken check, so calls to a failing keychain are counted as
        // well. The fallback test needs this to prove the keychain is not asked again.
        ++calls;
        if (broken)
            return {Outcome::Failed, {}, QStringLiteral("bus gone")};
        auto it = entries.find(service + '|' + key);
        if (it == entries.end())
            return {Outcome::NotFound, {}, {}};
        return {Outcome::Done, it->second, {}};
    }
    Reply write(const QString &service, const QString &key, const QString &secret) override
    {
        ++calls;
        if (broken)
            return {Outcome::Failed, {}, QStringLiteral("bus gone")};
        entries[service + '|' + key] = secret;
        return {Outcome::Done, {}, {}};
    }
    Reply remove(const QString &service, const QString &key) override
    {
        ++calls;
        if (broken)
            return {Outcome::Failed, {}, QStringLiteral("bus gone")};
        // erase returns how many entries it removed, so a key that was never stored reports
        // NotFound.
        return {entries.erase(service + '|' + key) ? Outcome::Done : Outcome::NotFound, {}, {}};
    }

    std::map<QString, QString> entries;
    bool broken = false;
    int calls = 0;
};

// Installs a keychain for one test and takes it away again.
struct InstalledKeychain
{
    InstalledKeychain() : keychain(std::make_shared<ScriptedKeychain>())
    {
        // install receives a shared pointer, and the fixture keeps its own copy so the test can
        // inspect entries and calls.
        KeychainAccess::install(keychain);
    }
    // Installing nullptr on the way out keeps this keychain from leaking into later tests.
    ~InstalledKeychain() { KeychainAccess::install(nullptr); }
    std::shared_ptr<ScriptedKeychain> keychain;
};

} // namespace

TEST(SecretStore, PasswordsGoToTheInstalledKeychainAndOnlyTheirNamesToTheIndex)
{
    InstalledKeychain installed;
    QTemporaryDir tmp;
    SettingsStore index(tmp.path());
    SecretStore store("vantix4", index);
    // With a keychain installed, the store starts on the Keychain backend and has no notice to
    // hand out.
    EXPECT_EQ(store.backend(), SecretStore::Backend::Keychain);
    EXPECT_TRUE(store.takeFallbackNotice().isEmpty());

    ASSERT_TRUE(store.write("rcon", "10.0.0.1:27015", "hunter2"));
    EXPECT_EQ(installed.keychain->entries.at("vantix4|rcon/10.0.0.1:27015"), "hunter2");
    EXPECT_EQ(store.names("rcon"), QStringList{"10.0.0.1:27015"});
    // The index never holds the secret itself.
    const auto marker = index.value("10.0.0.1:27015", "rcon");
    ASSERT_TRUE(marker.has_value());
    EXPECT_FALSE(std::holds_alternative<QString>(*marker));

    // A second store over the same index finds it in the keychain.
    SecretStore again("vantix4", index);
    // A new store over the same index reads the password back from the keychain, not from memory
    // of the first store.
    EXPECT_EQ(again.read("rcon", "10.0.0.1:27015"), QString("hunter2"));
    EXPECT_FALSE(again.read("rcon", "10.0.0.2:27015").has_value());

    // remove clears both the keychain entry and the name in the index.
    ASSERT_TRUE(again.remove("rcon", "10.0.0.1:27015"));
    EXPECT_TRUE(installed.keychain->entries.empty());
    EXPECT_TRUE(again.names("rcon").isEmpty());
}

TEST(SecretStore, AKeychainThatFailsLeavesPasswordsForTheSessionWithOneNotice)
{
    InstalledKeychain installed;
    // The keychain is broken before the store exists, so the first write is what meets the
    // failure.
    installed.keychain->broken = true;
    QTemporaryDir tmp;
    SettingsStore index(tmp.path());
    SecretStore store("vantix4", index);
    // The write still succeeds: the failure switches the store to SessionOnly and the password is
    // kept in memory.
    ASSERT_TRUE(store.write("servers", "10.0.0.1:27960", "pw"));
    EXPECT_EQ(store.backend(), SecretStore::Backend::SessionOnly);
    EXPECT_EQ(store.read("servers", "10.0.0.1:27960"), QString("pw"));
    const QString notice = store.takeFallbackNotice();
    EXPECT_TRUE(notice.contains("bus gone")) << notice.toStdString();
    // The notice is handed out once; a second take returns empty.
    EXPECT_TRUE(store.takeFallbackNotice().isEmpty());
    // Once fallen back, the keychain is not asked again.
    const int calls = installed.keychain->calls;
    ASSERT_TRUE(store.write("servers", "10.0.0.2:27960", "pw2"));
    EXPECT_EQ(installed.keychain->calls, calls);
}

TEST(SecretStore, WithoutAnInstalledKeychainPasswordsStayInMemory)
{
    // Clearing the installed keychain makes the store start SessionOnly, with a notice ready at
    // once.
    KeychainAccess::install(nullptr);
    QTemporaryDir tmp;
    SettingsStore index(tmp.path());
    SecretStore store("vantix4", index);
    EXPECT_EQ(store.backend(), SecretStore::Backend::SessionOnly);
    EXPECT_FALSE(store.takeFallbackNotice().isEmpty());
    ASSERT_TRUE(store.write("rcon", "10.0.0.1:27015", "pw"));
    EXPECT_EQ(store.read("rcon", "10.0.0.1:27015"), QString("pw"));
    // Passwords kept only for the session leave no names in the index.
    EXPECT_TRUE(index.names("rcon").isEmpty());
}

TEST(SecretStore, AWriteOffTheMainThreadIsKeptForTheSessionWithoutGivingUpTheKeychain)
{
    InstalledKeychain installed;
    QTemporaryDir tmp;
    SettingsStore index(tmp.path());
    SecretStore store("vantix4", index);
    // A write from another thread must not call the keychain (calls stays 0) and must not switch
    // the backend. The password is still readable for the session.
    std::unique_ptr<QThread> worker(QThread::create([&] { store.write("rcon", "10.0.0.1:27015", "pw"); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(installed.keychain->calls, 0);
    EXPECT_EQ(store.backend(), SecretStore::Backend::Keychain);
    EXPECT_EQ(store.read("rcon", "10.0.0.1:27015"), QString("pw"));
}
