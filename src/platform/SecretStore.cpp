// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SecretStore.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>

#ifdef VANTIX_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace vantix {

namespace {

// Index value marking "a password for this name is in the keychain".
constexpr int kInKeychain = 1;

#ifdef VANTIX_HAVE_KEYCHAIN
constexpr int kKeychainTimeoutMs = 5000;

struct JobResult
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString text;
};

// Runs one keychain job to completion. The job deletes itself when it ends,
// so one that outlives the timeout cannot touch freed memory.
template <class Job, class Setup> JobResult runJob(const QString &service, Setup setup)
{
    auto result = std::make_shared<JobResult>();
    auto *job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    setup(*job);
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [result, loopGuard](QKeychain::Job *done) {
        result->finished = true;
        result->error = done->error();
        result->errorText = done->errorString();
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            result->text = reader->textData();
        if (loopGuard)
            loopGuard->quit();
    });
    QTimer::singleShot(kKeychainTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!result->finished)
        loop.exec();
    if (!result->finished)
        result->errorText = QStringLiteral("the keychain service did not answer");
    return *result;
}
#endif

} // namespace

SecretStore::SecretStore(QString service, SettingsStore &index, Backend backend)
    : m_service(std::move(service)), m_index(index), m_backend(backend)
{
#ifndef VANTIX_HAVE_KEYCHAIN
    if (m_backend == Backend::Keychain)
        fallBack(QStringLiteral("this build has no keychain support"));
#endif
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
    return subkey + QLatin1Char('/') + name;
}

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
    if (m_noticeGiven || m_notice.isEmpty())
        return {};
    m_noticeGiven = true;
    return m_notice;
}

std::optional<QString> SecretStore::read(const QString &subkey, const QString &name)
{
    std::lock_guard lock(m_mutex);
    if (auto s = m_session.find(subkey); s != m_session.end()) {
        if (auto it = s->second.find(name); it != s->second.end())
            return it->second;
    }
    if (m_backend == Backend::SessionOnly || !m_index.exists(name, subkey))
        return std::nullopt;
#ifdef VANTIX_HAVE_KEYCHAIN
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // Keychain jobs talk D-Bus from the main thread only.
        return std::nullopt;
    }
    const JobResult result = runJob<QKeychain::ReadPasswordJob>(
        m_service, [&](QKeychain::ReadPasswordJob &job) { job.setKey(keychainKey(subkey, name)); });
    if (result.finished && result.error == QKeychain::NoError)
        return result.text;
    if (result.finished && result.error == QKeychain::EntryNotFound)
        return std::nullopt;
    fallBack(result.errorText);
#endif
    return std::nullopt;
}

bool SecretStore::write(const QString &subkey, const QString &name, const QString &secret)
{
    std::lock_guard lock(m_mutex);
#ifdef VANTIX_HAVE_KEYCHAIN
    if (m_backend == Backend::Keychain && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        const JobResult result =
            runJob<QKeychain::WritePasswordJob>(m_service, [&](QKeychain::WritePasswordJob &job) {
                job.setKey(keychainKey(subkey, name));
                job.setTextData(secret);
            });
        if (result.finished && result.error == QKeychain::NoError) {
            m_session[subkey].erase(name);
            return m_index.setValue(name, kInKeychain, subkey);
        }
        fallBack(result.errorText);
    }
#endif
    m_backend = Backend::SessionOnly;
    if (m_notice.isEmpty())
        m_notice = QStringLiteral("Saved passwords are kept for this session only");
    m_session[subkey][name] = secret;
    return true;
}

bool SecretStore::remove(const QString &subkey, const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_session[subkey].erase(name);
    if (!m_index.exists(name, subkey))
        return true;
#ifdef VANTIX_HAVE_KEYCHAIN
    if (m_backend == Backend::Keychain && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        const JobResult result = runJob<QKeychain::DeletePasswordJob>(
            m_service, [&](QKeychain::DeletePasswordJob &job) { job.setKey(keychainKey(subkey, name)); });
        if (!result.finished ||
            (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound))
            fallBack(result.errorText);
    }
#endif
    return m_index.remove(name, subkey);
}

QStringList SecretStore::names(const QString &subkey) const
{
    std::lock_guard lock(m_mutex);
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
