#include "app/common/credential_store.h"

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

// The error for the user, with QtKeychain's own text (never the secret) as
// the cause. An unreachable D-Bus session or Secret Service arrives as
// OtherError, so the codes cannot tell "missing" from "broken" reliably:
// there is one code and the message carries the difference.
Error _error(const QKeychain::Job &job)
{
    QString message;
    switch (job.error()) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        message = trPair(QStringLiteral("系统钥匙串拒绝了访问（%1）。"),
                         QStringLiteral("Access to the system keyring was refused (%1)."));
        break;
    default:
        message = trPair(QStringLiteral("无法使用系统钥匙串（%1）。密钥只保存在那里：请确认 GNOME Keyring 等 Secret "
                                        "Service 正在运行并已解锁。"),
                         QStringLiteral("The system keyring could not be used (%1). Secrets are kept only there: "
                                        "make sure a Secret Service such as GNOME Keyring is running and unlocked."));
        break;
    }
    return Error{QStringLiteral("credential-store"), message.arg(job.errorString())};
}

CredentialStore *g_installedStore = nullptr;

} // namespace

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
        co_return _error(*job);
    co_return Result<void>::success();
}

QCoro::Task<Result<std::optional<QString>>> KeychainCredentialStore::read(const QString &name)
{
    const auto job = _newJob<QKeychain::ReadPasswordJob>(name);
    co_await _run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::optional<QString>();
    if (job->error() != QKeychain::NoError)
        co_return _error(*job);
    co_return std::optional<QString>(job->textData());
}

QCoro::Task<Result<void>> KeychainCredentialStore::remove(const QString &name)
{
    const auto job = _newJob<QKeychain::DeletePasswordJob>(name);
    co_await _run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return _error(*job);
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
