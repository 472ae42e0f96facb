// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/Settings.h"

#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "platform/XdgPaths.h"
#include "services/DebugLog.h"
#include "services/SettingNames.h"
#include "services/TbrandingInfo.h"

#include <QFileInfo>

namespace vantix {

namespace {

// Subkey of the secret store index for secret values of the main key.
const QString kSecretValues = QStringLiteral("secrets");

// Guards the shared instance slot in both instance() and installInstance().
std::mutex g_instanceMutex;
// A function-local static gives one slot shared by every caller.
std::unique_ptr<Settings> &instanceSlot()
{
    static std::unique_ptr<Settings> slot;
    return slot;
}

// An int is returned as is; otherwise the value is read as text, trimmed and parsed in base 10: "
// 42 " gives 42, while "4x" or "0x10" give nullopt so callers fall back to their default.
std::optional<int> toInteger(const SettingsValue &value)
{
    if (const int *number = std::get_if<int>(&value))
        return *number;
    bool ok = false;
    const int parsed = std::get<QString>(value).trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

QString subkeyOf(PasswordKind kind)
{
    return kind == PasswordKind::Servers ? SettingSubkeys::password_servers : SettingSubkeys::password_rcon;
}

// The two password subkeys and the secrets index are held by the secret store; the generic subkey
// methods refuse these names so they cannot read or overwrite them.
bool isPasswordSubkey(const QString &subkey)
{
    return subkey == SettingSubkeys::password_servers || subkey == SettingSubkeys::password_rcon ||
           subkey == kSecretValues;
}

} // namespace

// Creates the settings on first use from the active branding, under the mutex; the returned
// reference stays valid until installInstance() replaces the slot.
Settings &Settings::instance()
{
    std::lock_guard lock(g_instanceMutex);
    auto &slot = instanceSlot();
    if (!slot)
        slot = openForBranding(Branding::active());
    return *slot;
}

void Settings::installInstance(std::unique_ptr<Settings> settings)
{
    std::lock_guard lock(g_instanceMutex);
    instanceSlot() = std::move(settings);
}

std::unique_ptr<Settings> Settings::openForBranding(const TbrandingInfo &branding)
{
    QString name = branding.configName();
    // An empty config name falls back to the config name of the default branding definitions.
    if (name.isEmpty())
        name = vBrandingDefinitions(QString()).configName();
    // Example: configHome "/home/u/.config" and name "vantix" open "/home/u/.config/vantix";
    // passwords use the keychain backend here.
    return openDirectory(XdgPaths::configHome() + QLatin1Char('/') + name, false);
}

std::unique_ptr<Settings> Settings::openDirectory(const QString &directory, bool sessionOnlyPasswords)
{
    return std::make_unique<Settings>(std::make_unique<SettingsStore>(directory), sessionOnlyPasswords);
}

Settings::Settings(std::unique_ptr<SettingsStore> store, bool sessionOnlyPasswords)
    : m_store(std::move(store))
{
    // The secret store is built on m_store, so m_store must already be set; this is why the store
    // is moved in the initializer list.
    m_secrets = std::make_unique<SecretStore>(QStringLiteral("vantix4"), *m_store,
                                              sessionOnlyPasswords ? SecretStore::Backend::SessionOnly
                                                                   : SecretStore::Backend::Keychain);
    // Load the main key now so a corrupt file is reported at startup.
    m_store->names();
    // Logs and keeps any load errors raised by names() above.
    collectErrors();
}

Settings::~Settings() = default;

QString Settings::directory() const
{
    return m_store->directory();
}

// Drains pending errors from the store into m_errors and logs each at alert level. A fallback
// notice from the secret store is logged but not kept. The null check covers m_secrets not yet
// being assigned.
void Settings::collectErrors() const
{
    const QString notice = m_secrets ? m_secrets->takeFallbackNotice() : QString();
    if (!notice.isEmpty())
        debugLog(LevelAlert, notice);
    const QStringList fresh = m_store->takeErrors();
    if (fresh.isEmpty())
        return;
    {
        std::lock_guard lock(m_errorMutex);
        m_errors << fresh;
    }
    // Logging happens after the lock is released, so the mutex is held only while the list is
    // appended.
    for (const QString &message : fresh)
        debugLog(LevelAlert, message);
}

// Pulls in any pending store errors first, then returns a copy of every error collected since
// construction.
QStringList Settings::errors() const
{
    collectErrors();
    std::lock_guard lock(m_errorMutex);
    return m_errors;
}

std::optional<int> Settings::integerValue(const QString &name) const
{
    const auto value = m_store->value(name);
    collectErrors();
    // A stored value that does not parse as an integer gives nullopt, the same as a missing one.
    return value ? toInteger(*value) : std::nullopt;
}

std::optional<QString> Settings::stringValue(const QString &name) const
{
    const auto value = m_store->value(name);
    collectErrors();
    if (!value)
        return std::nullopt;
    // Integers are returned as decimal text, so string readers also accept numeric settings.
    if (const int *number = std::get_if<int>(&*value))
        return QString::number(*number);
    return std::get<QString>(*value);
}

bool Settings::exists(SettingKey key) const
{
    const SettingSpec &entry = settingSpec(key);
    // Secret keys are looked up in the secret store index, not in the settings file.
    if (entry.type == SettingType::Secret)
        return m_secrets->names(kSecretValues).contains(QLatin1String(entry.name));
    return m_store->exists(QLatin1String(entry.name));
}

std::optional<int> Settings::integerIfSet(SettingKey key) const
{
    return integerValue(settingName(key));
}

std::optional<bool> Settings::booleanIfSet(SettingKey key) const
{
    const auto value = integerValue(settingName(key));
    // Any nonzero integer is true; text such as "yes" does not parse, so it counts as unset and
    // boolean() uses the default.
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

std::optional<QString> Settings::stringIfSet(SettingKey key) const
{
    const SettingSpec &entry = settingSpec(key);
    // Secret values are read from the secret store under the secrets index, with the setting name
    // as entry name.
    if (entry.type == SettingType::Secret) {
        auto secret = m_secrets->read(kSecretValues, QLatin1String(entry.name));
        collectErrors();
        return secret;
    }
    return stringValue(QLatin1String(entry.name));
}

int Settings::integer(SettingKey key) const
{
    return integerIfSet(key).value_or(settingSpec(key).integerDefault);
}

bool Settings::boolean(SettingKey key) const
{
    return booleanIfSet(key).value_or(settingSpec(key).integerDefault != 0);
}

QString Settings::string(SettingKey key) const
{
    if (auto value = stringIfSet(key))
        return *value;
    // The text default is stored as UTF-8 in the setting spec.
    return QString::fromUtf8(settingSpec(key).textDefault);
}

bool Settings::setInteger(SettingKey key, int value)
{
    return setRawInteger(settingName(key), value);
}

bool Settings::setBoolean(SettingKey key, bool value)
{
    return setRawBoolean(settingName(key), value);
}

// Secret settings are written to the secret store; all others go to the settings file through
// setRawString().
bool Settings::setString(SettingKey key, const QString &value)
{
    const SettingSpec &entry = settingSpec(key);
    if (entry.type == SettingType::Secret) {
        const bool ok = m_secrets->write(kSecretValues, QLatin1String(entry.name), value);
        collectErrors();
        return ok;
    }
    return setRawString(QLatin1String(entry.name), value);
}

// Secret settings are removed from the secret store, all others from the settings file.
bool Settings::remove(SettingKey key)
{
    const SettingSpec &entry = settingSpec(key);
    if (entry.type == SettingType::Secret) {
        const bool ok = m_secrets->remove(kSecretValues, QLatin1String(entry.name));
        collectErrors();
        return ok;
    }
    return rawRemove(QLatin1String(entry.name));
}

bool Settings::rawExists(const QString &name) const
{
    return m_store->exists(name);
}

int Settings::rawInteger(const QString &name, int fallback) const
{
    return integerValue(name).value_or(fallback);
}

bool Settings::rawBoolean(const QString &name, bool fallback) const
{
    const auto value = integerValue(name);
    return value ? *value != 0 : fallback;
}

QString Settings::rawString(const QString &name, const QString &fallback) const
{
    return stringValue(name).value_or(fallback);
}

bool Settings::setRawInteger(const QString &name, int value)
{
    const bool ok = m_store->setValue(name, value);
    collectErrors();
    return ok;
}

bool Settings::setRawBoolean(const QString &name, bool value)
{
    return setRawInteger(name, value ? 1 : 0);
}

// Routes a name that belongs to a known setting through the typed path; unknown names are stored
// as given.
bool Settings::setRawString(const QString &name, const QString &value)
{
    // A secret key written by name (a theme file can name any key) still
    // goes to the keychain, never into the settings file.
    if (auto key = settingKeyFromName(name); key && settingSpec(*key).type == SettingType::Secret)
        return setString(*key, value);
    const bool ok = m_store->setValue(name, value);
    collectErrors();
    return ok;
}

bool Settings::rawRemove(const QString &name)
{
    const bool ok = m_store->remove(name);
    collectErrors();
    return ok;
}

// Empty and password subkeys give nullopt, so only ordinary named subkeys can be read here.
std::optional<QString> Settings::subkeyString(const QString &subkey, const QString &name) const
{
    if (subkey.isEmpty() || isPasswordSubkey(subkey))
        return std::nullopt;
    const auto value = m_store->value(name, subkey);
    collectErrors();
    if (!value)
        return std::nullopt;
    if (const int *number = std::get_if<int>(&*value))
        return QString::number(*number);
    return std::get<QString>(*value);
}

bool Settings::setSubkeyString(const QString &subkey, const QString &name, const QString &value)
{
    // Refuses empty and password subkeys and returns false without touching the store.
    if (subkey.isEmpty() || isPasswordSubkey(subkey))
        return false;
    const bool ok = m_store->setValue(name, value, subkey);
    collectErrors();
    return ok;
}

bool Settings::removeSubkeyValue(const QString &subkey, const QString &name)
{
    if (subkey.isEmpty() || isPasswordSubkey(subkey))
        return false;
    const bool ok = m_store->remove(name, subkey);
    collectErrors();
    return ok;
}

// Returns an empty list for refused subkeys instead of exposing password entry names.
QStringList Settings::subkeyNames(const QString &subkey) const
{
    if (subkey.isEmpty() || isPasswordSubkey(subkey))
        return {};
    return m_store->names(subkey);
}

// server is the entry name inside the servers or rcon password subkey chosen by kind.
std::optional<QString> Settings::password(PasswordKind kind, const QString &server)
{
    auto secret = m_secrets->read(subkeyOf(kind), server);
    collectErrors();
    return secret;
}

bool Settings::setPassword(PasswordKind kind, const QString &server, const QString &password)
{
    const bool ok = m_secrets->write(subkeyOf(kind), server, password);
    collectErrors();
    return ok;
}

bool Settings::removePassword(PasswordKind kind, const QString &server)
{
    const bool ok = m_secrets->remove(subkeyOf(kind), server);
    collectErrors();
    return ok;
}

// Lists the server names that have a stored password of this kind.
QStringList Settings::passwordServers(PasswordKind kind) const
{
    return m_secrets->names(subkeyOf(kind));
}

bool Settings::passwordsSessionOnly() const
{
    return m_secrets->backend() == SecretStore::Backend::SessionOnly;
}

void Settings::beginBatch()
{
    m_store->beginBatch();
}

// Store errors from writing the batch are collected here.
bool Settings::endBatch()
{
    const bool ok = m_store->endBatch();
    collectErrors();
    return ok;
}

// Reads one value from another program's settings folder, addressed by a backslash-separated key
// path, and returns it as text, or nullopt when no folder holds it.
std::optional<QString> Settings::readOtherKey(SettingsHive hive, const QString &keyPath, const QString &name)
{
    // The key path may come from a game definition file: it must stay a
    // plain relative path below the hive's folder.
    QStringList parts;
    // Empty parts are skipped, so "Games\\\\Foo" and "Games\\Foo" both give "games/foo".
    for (const QString &part : keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        // Rejecting ".", ".." and slashes keeps the path inside the root folder; one bad part
        // rejects the whole path.
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('/')))
            return std::nullopt;
        parts << part.toLower();
    }
    // A path made only of backslashes has no parts and is refused.
    if (parts.isEmpty())
        return std::nullopt;
    const QString relative = parts.join(QLatin1Char('/'));
    QStringList roots;
    // The current user hive searches only configHome; other hives search every entry of configDirs
    // in order.
    if (hive == SettingsHive::CurrentUser)
        roots << XdgPaths::configHome();
    else
        roots = XdgPaths::configDirs();
    for (const QString &root : roots) {
        const QString dir = root + QLatin1Char('/') + relative;
        // Roots without a settings.json are skipped, and the first root whose file holds the name
        // wins.
        if (!QFileInfo::exists(dir + QStringLiteral("/settings.json")))
            continue;
        // Opened read-only, so reading another program's settings never writes to them.
        SettingsStore store(dir, SettingsStore::Access::ReadOnly);
        if (auto value = store.value(name)) {
            if (const int *number = std::get_if<int>(&*value))
                return QString::number(*number);
            return std::get<QString>(*value);
        }
    }
    // Reached when no root exists or none holds the name.
    return std::nullopt;
}

} // namespace vantix
