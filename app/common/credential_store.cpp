#include "app/common/credential_store.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

QString _service()
{
    return QStringLiteral("Tessaline");
}

// QtKeychain jobs touch themselves after emitting finished, so they are
// deleted from the event loop, never from inside the signal.
struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename Job>
using JobPointer = std::unique_ptr<Job, LaterDeleter>;

template <typename Job>
JobPointer<Job> _newJob(const QString &name)
{
    JobPointer<Job> job(new Job(_service()));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(name);
    return job;
}

// Starts job and waits until it has finished.
QCoro::Task<void> _run(QKeychain::Job *job)
{
    // Listen before starting, in case a backend answers at once.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

// The error for the user, in the interface's language. QtKeychain's own text
// (the Secret Service's, in English, never the secret) goes to the log: it
// helps whoever reads the log and means nothing inside a Chinese sentence.
// An unreachable D-Bus session or Secret Service arrives as OtherError, so
// the codes cannot tell "missing" from "broken" reliably: the message names
// only a refusal apart, and the log tells the rest.
Error _error(const QKeychain::Job &job, const char *what)
{
    qCWarning(lcCommon) << "the system keyring failed to" << what << job.key() << "-" << job.errorString();
    const bool refused = job.error() == QKeychain::AccessDenied || job.error() == QKeychain::AccessDeniedByUser;
    return Error{QStringLiteral("credential-store"), keyringFailureMessage(refused)};
}

CredentialStore *g_installedStore = nullptr;

} // namespace

QString keyringFailureMessage(bool refused)
{
    if (refused)
        return trPair(QStringLiteral("系统钥匙串拒绝了访问。请解锁钥匙串后再试。"),
                      QStringLiteral("Access to the system keyring was refused. Unlock the keyring and try again."));
    return trPair(QStringLiteral("无法使用系统钥匙串。密钥只保存在那里：请确认 GNOME Keyring 等 Secret Service "
                                 "正在运行并已解锁。"),
                  QStringLiteral("The system keyring could not be used. Secrets are kept only there: make sure a "
                                 "Secret Service such as GNOME Keyring is running and unlocked."));
}

CredentialStore &CredentialStore::instance()
{
    static KeychainCredentialStore keychain;
    return g_installedStore ? *g_installedStore : keychain;
}

void CredentialStore::setInstance(CredentialStore *store)
{
    g_installedStore = store;
}

QCoro::Task<Result<void>> KeychainCredentialStore::store(const QString &name, const QString &value)
{
    const auto job = _newJob<QKeychain::WritePasswordJob>(name);
    job->setTextData(value);
    co_await _run(job.get());
    if (job->error() != QKeychain::NoError)
        co_return _error(*job, "store");
    co_return Result<void>::success();
}

QCoro::Task<Result<std::optional<QString>>> KeychainCredentialStore::read(const QString &name)
{
    const auto job = _newJob<QKeychain::ReadPasswordJob>(name);
    co_await _run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::optional<QString>();
    if (job->error() != QKeychain::NoError)
        co_return _error(*job, "read");
    co_return std::optional<QString>(job->textData());
}

QCoro::Task<Result<void>> KeychainCredentialStore::remove(const QString &name)
{
    const auto job = _newJob<QKeychain::DeletePasswordJob>(name);
    co_await _run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return _error(*job, "delete");
    co_return Result<void>::success();
}

QCoro::Task<Result<void>> MemoryCredentialStore::store(const QString &name, const QString &value)
{
    if (m_failure)
        co_return *m_failure;
    m_items.insert(name, value);
    co_return Result<void>::success();
}

QCoro::Task<Result<std::optional<QString>>> MemoryCredentialStore::read(const QString &name)
{
    if (m_failure)
        co_return *m_failure;
    const auto found = m_items.constFind(name);
    if (found == m_items.constEnd())
        co_return std::optional<QString>();
    co_return std::optional<QString>(*found);
}

QCoro::Task<Result<void>> MemoryCredentialStore::remove(const QString &name)
{
    if (m_failure)
        co_return *m_failure;
    m_items.remove(name);
    co_return Result<void>::success();
}
