// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/SettingKey.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

namespace vantix {

class SettingsStore;
class SecretStore;
struct TbrandingInfo;

enum class PasswordKind { Servers, Rcon }; // subkeys "password_servers", "password_rcon"
enum class SettingsHive { CurrentUser, LocalMachine };

// The program's settings: the typed values of the settings key (every key and
// its default is listed in SettingKey.h), names composed at run time
// (SettingNames.h), and the saved passwords, which go to the keychain.
// Thread-safe. A value stored with another type than the key's (a theme file
// writes text) is converted when it reads as a number, else the default is used.
class Settings
{
public:
    // The process-wide settings of the active branding; opened on first use.
    static Settings &instance();
    // Replaces the process-wide settings (startup with another branding, tests).
    static void installInstance(std::unique_ptr<Settings> settings);
    // Settings under $XDG_CONFIG_HOME/<branding config name>.
    static std::unique_ptr<Settings> openForBranding(const TbrandingInfo &branding);
    // Settings kept in a given folder (tests, tools).
    static std::unique_ptr<Settings> openDirectory(const QString &directory, bool sessionOnlyPasswords);

    Settings(std::unique_ptr<SettingsStore> store, bool sessionOnlyPasswords);
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    QString directory() const;

    bool exists(SettingKey key) const;
    int integer(SettingKey key) const;
    bool boolean(SettingKey key) const;
    QString string(SettingKey key) const;
    std::optional<int> integerIfSet(SettingKey key) const;
    std::optional<bool> booleanIfSet(SettingKey key) const;
    std::optional<QString> stringIfSet(SettingKey key) const;

    bool setInteger(SettingKey key, int value);
    bool setBoolean(SettingKey key, bool value);
    bool setString(SettingKey key, const QString &value);
    bool remove(SettingKey key);

    // Names composed at run time (SettingNames.h), keys named by game
    // definitions, and theme import. Missing values give the fallback.
    bool rawExists(const QString &name) const;
    int rawInteger(const QString &name, int fallback = 0) const;
    bool rawBoolean(const QString &name, bool fallback = false) const;
    QString rawString(const QString &name, const QString &fallback = {}) const;
    bool setRawInteger(const QString &name, int value);
    bool setRawBoolean(const QString &name, bool value);
    bool setRawString(const QString &name, const QString &value);
    bool rawRemove(const QString &name);

    // Plain subkeys of the settings key (not the password subkeys).
    std::optional<QString> subkeyString(const QString &subkey, const QString &name) const;
    bool setSubkeyString(const QString &subkey, const QString &name, const QString &value);
    bool removeSubkeyValue(const QString &subkey, const QString &name);
    QStringList subkeyNames(const QString &subkey) const;

    // Saved join and remote-console passwords per server address. Kept in
    // the keychain; never logged, never written to a settings file.
    std::optional<QString> password(PasswordKind kind, const QString &server);
    bool setPassword(PasswordKind kind, const QString &server, const QString &password);
    bool removePassword(PasswordKind kind, const QString &server);
    QStringList passwordServers(PasswordKind kind) const;
    bool passwordsSessionOnly() const;

    // Writes between begin and end go to disk once, at the end.
    void beginBatch();
    bool endBatch();

    // Every problem met so far (corrupt file set aside, failed write); each is
    // also written to the debug log as an alert line.
    QStringList errors() const;

    // Reads a value of another key (installation records of games) without
    // creating anything; the key path uses "\" as separator.
    static std::optional<QString> readOtherKey(SettingsHive hive, const QString &keyPath,
                                               const QString &name);

    SettingsStore &store() { return *m_store; }

private:
    std::optional<int> integerValue(const QString &name) const;
    std::optional<QString> stringValue(const QString &name) const;
    void collectErrors() const;

    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<SecretStore> m_secrets;
    mutable std::mutex m_errorMutex;
    mutable QStringList m_errors;
};

// Holds a settings batch open for its lifetime.
class SettingsBatch
{
public:
    explicit SettingsBatch(Settings &settings) : m_settings(settings) { m_settings.beginBatch(); }
    ~SettingsBatch() { m_settings.endBatch(); }
    SettingsBatch(const SettingsBatch &) = delete;
    SettingsBatch &operator=(const SettingsBatch &) = delete;

private:
    Settings &m_settings;
};

} // namespace vantix
