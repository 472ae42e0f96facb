// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SecretStore.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QThread>

namespace vantix {

namespace {

// Index value marking "a password for this name is in the keychain".
constexpr int kInKeychain = 1;

// Keychain jobs talk D-Bus from the main thread only.
bool onMainThread()
{
    // A missing QCoreApplication counts as "not the main thread", so no keychain call is made
    // before the application object exists.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

SecretStore::SecretStore(QString service, SettingsStore &index, Backend backend)
    : m_service(std::move(service)), m_index(index), m_backend(backend)
{
    // When the keychain is requested but none is installed, the store switches to session-only at
    // once and queues a notice naming the reason.
    if (m_backend == Backend::Keychain) {
        m_keychain = KeychainAccess::installed();
        if (!m_keychain)
            fallBack(QStringLiteral("this program has no keychain support"));
    }
    // A caller that asks for session-only storage gets the plain notice; if fallBack already set a
    // notice, that one is kept.
    if (m_backend == Backend::SessionOnly && m_notice.isEmpty())
        m_notice = QStringLiteral("Saved passwords are kept for this session only");
}

SecretStore::Backend SecretStore::backend() const
{
    std::lock_guard lock(m_mutex);
    return m_backend;
}

QString SecretStore::keychainKey(const QString &subkey, const QString &name) const
{
    // Joins the two parts with a slash, so subkey "servers" and name "home" give the keychain
    // entry "servers/home" under m_service.
    return subkey + QLatin1Char('/') + name;
}

// Callers hold m_mutex or are in the constructor, so this does not lock. The switch is one-way:
// nothing in the store sets the backend back to Keychain. Only the first reason is kept in the
// notice.
void SecretStore::fallBack(const QString &why)
{
    m_backend = Backend::SessionOnly;
    if (m_notice.isEmpty())
        m_notice =
            QStringLiteral("No keychain is available (%1); saved passwords are kept for this session only")
                .arg(why);
}

QString SecretStore::takeFallbackNotice()
{
    std::lock_guard lock(m_mutex);
    // The notice is returned once; later calls get an empty string even though m_notice keeps its
    // text.
    if (m_noticeGiven || m_notice.isEmpty())
        return {};
    m_noticeGiven = true;
    return m_notice;
}

std::optional<QString> SecretStore::read(const QString &subkey, const QString &name)
{
    std::lock_guard lock(m_mutex);
    // Session memory is checked first because it holds both session-only passwords and those
    // written off the main thread, which must win over the keychain.
    if (auto s = m_session.find(subkey); s != m_session.end()) {
        if (auto it = s->second.find(name); it != s->second.end())
            return it->second;
    }
    // The index tells whether a keychain entry was ever saved, so names never written cost no
    // keychain call.
    if (m_backend == Backend::SessionOnly || !m_index.exists(name, subkey))
        return std::nullopt;
    // Off the main thread a keychain password cannot be fetched, and the caller gets nullopt as if
    // none existed.
    if (!onMainThread())
        return std::nullopt;
    const KeychainAccess::Reply reply = m_keychain->read(m_service, keychainKey(subkey, name));
    if (reply.outcome == KeychainAccess::Outcome::Done)
        return reply.text;
    if (reply.outcome == KeychainAccess::Outcome::NotFound)
        return std::nullopt;
    // Any outcome other than Done or NotFound switches the whole store to session-only; this read
    // still returns nothing.
    fallBack(reply.errorText);
    return std::nullopt;
}

bool SecretStore::write(const QString &subkey, const QString &name, const QString &secret)
{
    std::lock_guard lock(m_mutex);
    if (m_backend == Backend::Keychain && !onMainThread()) {
        // Keychain jobs run on the main thread only; keep it for this session
        // without giving up the keychain for later writes.
        m_session[subkey][name] = secret;
        return true;
    }
    if (m_backend == Backend::Keychain) {
        const KeychainAccess::Reply reply = m_keychain->write(m_service, keychainKey(subkey, name), secret);
        if (reply.outcome == KeychainAccess::Outcome::Done) {
            // Drops any older session copy so read() does not return it in place of the new
            // keychain value.
            m_session[subkey].erase(name);
            // The result depends on recording the name in the index; the secret itself is already
            // in the keychain.
            return m_index.setValue(name, kInKeychain, subkey);
        }
        fallBack(reply.errorText);
    }
    // Reached for session-only stores and after a failed keychain write; either way the secret
    // ends up in memory only.
    m_backend = Backend::SessionOnly;
    if (m_notice.isEmpty())
        m_notice = QStringLiteral("Saved passwords are kept for this session only");
    m_session[subkey][name] = secret;
    return true;
}

bool SecretStore::remove(const QString &subkey, const QString &name)
{
    std::lock_guard lock(m_mutex);
    // The session copy goes first, so a password kept only in memory is gone even when the index
    // has no entry.
    m_session[subkey].erase(name);
    if (!m_index.exists(name, subkey))
        return true;
    // Off the main thread the keychain entry is left alone, but the index entry below is still
    // removed. NotFound is not treated as a failure.
    if (m_backend == Backend::Keychain && onMainThread()) {
        const KeychainAccess::Reply reply = m_keychain->remove(m_service, keychainKey(subkey, name));
        if (reply.outcome == KeychainAccess::Outcome::Failed)
            fallBack(reply.errorText);
    }
    // The result depends on the index removal, not on the keychain outcome.
    return m_index.remove(name, subkey);
}

QStringList SecretStore::names(const QString &subkey) const
{
    std::lock_guard lock(m_mutex);
    // The index names (keychain passwords) are merged with session-only names; the duplicate check
    // keeps a name that appears in both from being listed twice, and the result is sorted.
    QStringList result = m_index.names(subkey);
    if (auto s = m_session.find(subkey); s != m_session.end()) {
        for (const auto &entry : s->second) {
            if (!result.contains(entry.first))
                result << entry.first;
        }
    }
    result.sort();
    return result;
}

} // namespace vantix
