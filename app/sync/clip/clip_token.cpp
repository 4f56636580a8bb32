/*
 * Hands out one access token per process, from a cache shared by the coroutines here. On a miss,
 * ensure lets one caller run _load, which tries the credential store, then the legacy file, then a
 * fresh token, while other callers wait for the notifier. A failed store is only logged, so the
 * token still serves from memory. Rotation replaces the cached value directly.
 */
#include "app/sync/clip/clip_token.h"

#include "app/common/credential_store.h"
#include "app/common/log_categories.h"
#include "app/common/value_notifier.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <optional>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

const QString itemName = u"clip-token"_s;

struct Cache {
    std::optional<QString> token;
    bool loading = false;
    ValueNotifierBase loaded;
};

Cache &_cache()
{
    // Never deleted, so a coroutine that resumes while the process exits still finds its cache.
    static Cache *cache = new Cache;
    return *cache;
}

QCoro::Task<> _store(QString token)
{
    const Result<void> stored = co_await CredentialStore::instance().store(itemName, token);
    if (!stored)
        qCWarning(lcSync) << "the clip token stays in memory only:" << stored.error().message;
}

QCoro::Task<QString> _load(QString root)
{
    const Result<std::optional<QString>> read = co_await CredentialStore::instance().read(itemName);
    if (!read)
        qCWarning(lcSync) << "the clip token could not be read:" << read.error().message;
    else if (*read && !(*read)->isEmpty())
        co_return **read;

    QFile legacy(ClipToken::legacyFile(root));
    if (legacy.open(QIODevice::ReadOnly)) {
        const QString token = QString::fromUtf8(legacy.readAll()).trimmed();
        // Closed before the await and the removal, since some platforms refuse to delete an open
        // file.
        legacy.close();
        if (!token.isEmpty()) {
            const Result<void> stored = co_await CredentialStore::instance().store(itemName, token);
            // The file goes only once the store holds its token.
            if (stored && !QFile::remove(legacy.fileName()))
                qCWarning(lcSync) << "the old clip token file could not be removed:" << legacy.errorString();
            if (!stored)
                qCWarning(lcSync) << "the old clip token file stays until the store works:" << stored.error().message;
            co_return token;
        }
    }
    // Reached when neither source gave a token; a blank legacy file counts as none.
    const QString token = ClipToken::generate();
    co_await _store(token);
    co_return token;
}

} // namespace

QCoro::Task<QString> ClipToken::ensure(QString root)
{
    Cache &cache = _cache();
    // Two first requests at once must not make two tokens.
    while (cache.loading)
        co_await qCoro(&cache.loaded, &ValueNotifierBase::changed);
    if (cache.token)
        co_return QString(*cache.token);
    cache.loading = true;
    try {
        cache.token = co_await _load(root);
    } catch (...) {
        // The flag falls before the notification, otherwise woken waiters would go back to sleep.
        // After a failure the first one to wake finds no token and loads again itself.
        cache.loading = false;
        cache.loaded.notifyListeners();
        throw;
    }
    cache.loading = false;
    cache.loaded.notifyListeners();
    co_return QString(*cache.token);
}

QCoro::Task<QString> ClipToken::rotate(QString root)
{
    Q_UNUSED(root);
    const QString token = generate();
    // Cached before the await, so requests see the new token even while the store is still
    // working.
    _cache().token = token;
    co_await _store(token);
    co_return token;
}

QString ClipToken::generate()
{
    // 24 bytes make exactly 32 Base64 characters, so a token has 3 + 32 = 35.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return u"tl_"_s +
           QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString ClipToken::legacyFile(const QString &root)
{
    return QDir(root).filePath(u"clip_token.txt"_s);
}

bool ClipToken::matches(const QByteArray &header, const QString &token)
{
    const QByteArray expected = token.toUtf8();
    // Equal sizes also keep header[i] below in range; an empty token matches nothing.
    if (header.isEmpty() || expected.isEmpty() || header.size() != expected.size())
        return false;
    unsigned char difference = 0;
    // Differing bits pile up without an early exit, so the time does not tell where the first
    // mismatch is.
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(header[i] ^ expected[i]);
    return difference == 0;
}

void ClipToken::forgetForTesting()
{
    _cache().token.reset();
}
