// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtKeychainAccess.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#ifdef VANTIX_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace vantix {

#ifdef VANTIX_HAVE_KEYCHAIN
namespace {

// How long runJob's event loop waits for the job's finished signal.
constexpr int kKeychainTimeoutMs = 5000;

// Runs one keychain job to completion. The job deletes itself when it ends,
// so one that outlives the timeout cannot touch freed memory.
template <class Job, class Setup> KeychainAccess::Reply runJob(const QString &service, Setup setup)
{
    // Shared with the finished handler, so a job that ends after the timeout still writes into
    // memory that is alive.
    struct Result
    {
        bool finished = false;
        QKeychain::Error error = QKeychain::OtherError;
        QString errorText;
        QString text;
    };
    auto result = std::make_shared<Result>();
    auto *job = new Job(service);
    job->setAutoDelete(true);
    // With the insecure fallback off, the job uses only the keychain service.
    job->setInsecureFallback(false);
    setup(*job);
    QEventLoop loop;
    // The QPointer becomes null once the loop is destroyed, so a late finished signal does not
    // quit a loop that no longer exists.
    QPointer<QEventLoop> loopGuard(&loop);
    // The handler's context object is the job, so the connection ends when the job deletes itself.
    QObject::connect(job, &QKeychain::Job::finished, job, [result, loopGuard](QKeychain::Job *done) {
        result->finished = true;
        result->error = done->error();
        result->errorText = done->errorString();
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            result->text = reader->textData();
        if (loopGuard)
            loopGuard->quit();
    });
    // The timer belongs to the loop, so it goes away when runJob returns. It ends the wait after
    // five seconds.
    QTimer::singleShot(kKeychainTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // Skips exec when finished was already emitted during start.
    if (!result->finished)
        loop.exec();

    KeychainAccess::Reply reply;
    // No answer in time leaves outcome at Failed with this text. The job keeps running and deletes
    // itself when it ends.
    if (!result->finished) {
        reply.errorText = QStringLiteral("the keychain service did not answer");
        return reply;
    }
    reply.text = result->text;
    reply.errorText = result->errorText;
    // NoError maps to Done, EntryNotFound to NotFound, and every other error to Failed.
    reply.outcome = result->error == QKeychain::NoError         ? KeychainAccess::Outcome::Done
                    : result->error == QKeychain::EntryNotFound ? KeychainAccess::Outcome::NotFound
                                                                : KeychainAccess::Outcome::Failed;
    return reply;
}

} // namespace

KeychainAccess::Reply QtKeychainAccess::read(const QString &service, const QString &key)
{
    return runJob<QKeychain::ReadPasswordJob>(service,
                                              [&](QKeychain::ReadPasswordJob &job) { job.setKey(key); });
}

KeychainAccess::Reply QtKeychainAccess::write(const QString &service, const QString &key,
                                              const QString &secret)
{
    return runJob<QKeychain::WritePasswordJob>(service, [&](QKeychain::WritePasswordJob &job) {
        job.setKey(key);
        job.setTextData(secret);
    });
}

KeychainAccess::Reply QtKeychainAccess::remove(const QString &service, const QString &key)
{
    return runJob<QKeychain::DeletePasswordJob>(service,
                                                [&](QKeychain::DeletePasswordJob &job) { job.setKey(key); });
}

bool QtKeychainAccess::installForProgram()
{
    // Replaces whatever was installed before.
    KeychainAccess::install(std::make_shared<QtKeychainAccess>());
    return true;
}

#else

// Without VANTIX_HAVE_KEYCHAIN, every call fails with the same text and installForProgram installs
// nothing.
KeychainAccess::Reply QtKeychainAccess::read(const QString &, const QString &)
{
    return {Outcome::Failed, {}, QStringLiteral("this build has no keychain support")};
}

KeychainAccess::Reply QtKeychainAccess::write(const QString &, const QString &, const QString &)
{
    return {Outcome::Failed, {}, QStringLiteral("this build has no keychain support")};
}

KeychainAccess::Reply QtKeychainAccess::remove(const QString &, const QString &)
{
    return {Outcome::Failed, {}, QStringLiteral("this build has no keychain support")};
}

bool QtKeychainAccess::installForProgram()
{
    return false;
}

#endif

} // namespace vantix
