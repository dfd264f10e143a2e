#include "platform/keychain.h"

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

int g_timeoutMs = kKeychainTimeoutMs;  // GUI thread only, like every call

// Starts job and waits for its answer, at most CKeychain::timeout(). True when it answered; the
// caller then reads and deletes the job. A job that did not answer deletes itself whenever its
// answer comes: it is never destroyed while the secret service may still call back into it.
bool RunJob(QKeychain::Job* job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(g_timeoutMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) job->setAutoDelete(true);
    return finished;
}

CKeychain::Result ResultOf(const QKeychain::Job* job)
{
    switch (job->error()) {
        case QKeychain::NoError:
            return CKeychain::Ok;
        case QKeychain::EntryNotFound:
            return CKeychain::NotFound;
        default:
            return CKeychain::Unavailable;
    }
}

template <typename JobT>
JobT* NewJob(const QString& service, const QString& key)
{
    auto* job = new JobT(service);
    job->setAutoDelete(false);
    // Never store a secret in a clear-text settings file when no keychain answers.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// A call that got no answer in time: no later call waits again.
CKeychain::Result GiveUp(bool& available)
{
    available = false;
    return CKeychain::Unavailable;
}

}  // namespace

void CKeychain::setTimeout(int ms)
{
    g_timeoutMs = ms;
}

int CKeychain::timeout()
{
    return g_timeoutMs;
}

CKeychain::CKeychain(const QString& service) : m_strService(service)
{
    if (!QCoreApplication::instance()) m_bAvailable = false;
}

CKeychain::Result CKeychain::read(const QString& key, QString* secret)
{
    if (secret) secret->clear();
    if (!m_bAvailable) return Unavailable;
    auto* job = NewJob<QKeychain::ReadPasswordJob>(m_strService, key);
    if (!RunJob(job)) return GiveUp(m_bAvailable);
    const Result result = ResultOf(job);
    if (result == Ok && secret) *secret = job->textData();
    delete job;
    if (result == Unavailable) m_bAvailable = false;
    return result;
}

CKeychain::Result CKeychain::write(const QString& key, const QString& secret)
{
    if (!m_bAvailable) return Unavailable;
    auto* job = NewJob<QKeychain::WritePasswordJob>(m_strService, key);
    job->setTextData(secret);
    if (!RunJob(job)) return GiveUp(m_bAvailable);
    const Result result = ResultOf(job);
    delete job;
    if (result != Ok) m_bAvailable = false;
    return result == Ok ? Ok : Unavailable;
}

CKeychain::Result CKeychain::remove(const QString& key)
{
    if (!m_bAvailable) return Unavailable;
    auto* job = NewJob<QKeychain::DeletePasswordJob>(m_strService, key);
    if (!RunJob(job)) return GiveUp(m_bAvailable);
    const Result result = ResultOf(job);
    delete job;
    if (result == Unavailable) m_bAvailable = false;
    return result == Unavailable ? Unavailable : Ok;
}
