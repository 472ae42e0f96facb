// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/KeychainAccess.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vantix {

class SettingsStore;

// Saved passwords. They live in the desktop keychain (the KeychainAccess the
// program installed), never in a settings file: the settings only keep which
// names have a password. When no keychain service answers, or the program has
// none, passwords are kept in memory for this session only, and the caller is
// told once.
class SecretStore
{
public:
    enum class Backend { Keychain, SessionOnly };

    // index: where the names of saved passwords are kept (subkey per kind).
    SecretStore(QString service, SettingsStore &index, Backend backend = Backend::Keychain);

    Backend backend() const;
    std::optional<QString> read(const QString &subkey, const QString &name);
    bool write(const QString &subkey, const QString &name, const QString &secret);
    bool remove(const QString &subkey, const QString &name);
    QStringList names(const QString &subkey) const;

    // The one-time notice that passwords are kept for this session only;
    // empty after the first call or when the keychain works.
    QString takeFallbackNotice();

private:
    void fallBack(const QString &why);
    QString keychainKey(const QString &subkey, const QString &name) const;

    QString m_service;
    SettingsStore &m_index;
    mutable std::recursive_mutex m_mutex;
    Backend m_backend;
    std::shared_ptr<KeychainAccess> m_keychain; // set while the backend is Keychain
    QString m_notice;
    bool m_noticeGiven = false;
    std::map<QString, std::map<QString, QString>> m_session; // subkey -> name -> secret
};

} // namespace vantix
