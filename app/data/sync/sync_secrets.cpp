/*
 * Keeps the sync secrets as items of the credential store, one for the group and one per peer id.
 * Every call goes to the shared store instance and turns a failed result into a thrown
 * SecretStoreError. write hands an empty value to remove, and read gives an empty string for a
 * missing item, so callers treat empty and missing alike.
 */
#include "app/data/sync/sync_secrets.h"

#include "app/common/credential_store.h"
#include "app/data/store/ids.h"

using namespace Qt::StringLiterals;

namespace SyncSecrets {

QString groupSecretItem()
{
    return u"sync.group_secret"_s;
}

QString peerSecretItem(const QString &peerId)
{
    return u"sync.peer_secret."_s + peerId;
}

QCoro::Task<QString> read(QString item)
{
    const Result<std::optional<QString>> value = co_await CredentialStore::instance().read(item);
    if (!value)
        throw SecretStoreError(value.error().message);
    co_return value.value().value_or(QString());
}

QCoro::Task<> write(QString item, QString value)
{
    if (value.isEmpty()) {
        co_await remove(item);
        co_return;
    }
    const Result<void> stored = co_await CredentialStore::instance().store(item, value);
    if (!stored)
        throw SecretStoreError(stored.error().message);
}

QCoro::Task<> checkWritable()
{
    const QString item = u"sync.write_check"_s;
    // The value must not be empty: write would then only delete, and nothing would be stored.
    co_await write(item, newSecret());
    co_await remove(item);
}

QCoro::Task<> remove(QString item)
{
    const Result<void> removed = co_await CredentialStore::instance().remove(item);
    if (!removed)
        throw SecretStoreError(removed.error().message);
}

} // namespace SyncSecrets
