/*
 * Loads, saves and clears the endpoint settings, splitting them between two places: the base URL
 * and model in the preferences, the key in the credential store. load also moves a key found in
 * the preferences over to the store before reading it back. The remaining methods derive the
 * request address and tell whether the values are enough to send a request.
 */
#include "app/ai/ai_config.h"

#include "app/common/credential_store.h"
#include "app/common/log_categories.h"
#include "app/common/preferences.h"

using namespace Qt::StringLiterals;

namespace {

// These strings name settings already stored on users' devices; changing one makes the saved value
// unreachable.
const QString baseUrlKey = u"ai_byok_base_url"_s;
const QString modelKey = u"ai_byok_model"_s;
// Where an earlier version kept the key in clear; only ever read to move it.
const QString legacyKeyKey = u"ai_byok_api_key"_s;
// The key's item in the credential store.
const QString keyItem = u"ai_byok_api_key"_s;
const QString completionsPath = u"/chat/completions"_s;

} // namespace

QString AiConfig::chatCompletionsUrl() const
{
    QString url = baseUrl.trimmed();
    // Every trailing slash goes, so a base ending in "/v1//" gives "/v1/chat/completions", and a
    // pasted full endpoint with a final slash is not extended twice.
    while (url.endsWith(u'/'))
        url.chop(1);
    if (!url.endsWith(completionsPath))
        url += completionsPath;
    return url;
}

bool AiConfig::isLocalOllama() const
{
    const QString url = baseUrl.trimmed().toLower();
    return url.startsWith(u"http://127.0.0.1"_s) || url.startsWith(u"http://localhost"_s);
}

bool AiConfig::isConfigured() const
{
    return !baseUrl.trimmed().isEmpty() && !model.trimmed().isEmpty() &&
           (!apiKey.trimmed().isEmpty() || isLocalOllama());
}

QCoro::Task<AiConfig> AiConfig::load()
{
    AiConfig config;
    config.baseUrl = Preferences::getString(baseUrlKey).value_or(QString());
    config.model = Preferences::getString(modelKey).value_or(QString());
    CredentialStore &store = CredentialStore::instance();
    if (const std::optional<QString> legacy = Preferences::getString(legacyKeyKey)) {
        // A blank old value counts as moved: it is removed without being stored. If storing fails,
        // the preference stays and the next load tries again.
        bool moved = true;
        if (!legacy->trimmed().isEmpty()) {
            const Result<void> stored = co_await store.store(keyItem, legacy->trimmed());
            moved = stored.ok();
            if (!moved)
                qCWarning(lcAi) << "the AI key could not move into the credential store:" << stored.error().message;
        }
        // The clear-text copy goes only once the store holds the key.
        if (moved)
            Preferences::remove(legacyKeyKey);
    }
    // Read after the move, so a key just moved is returned by this same call. An absent key is no
    // error and gives empty text without a warning.
    const Result<std::optional<QString>> key = co_await store.read(keyItem);
    if (key)
        config.apiKey = key->value_or(QString());
    else
        qCWarning(lcAi) << "the AI key could not be read:" << key.error().message;
    co_return config;
}

QCoro::Task<Result<void>> AiConfig::save(AiConfig config)
{
    // The preferences are written first, so the address and model are already changed when the
    // credential store reports a failure.
    Preferences::setString(baseUrlKey, config.baseUrl.trimmed());
    Preferences::setString(modelKey, config.model.trimmed());
    const QString key = config.apiKey.trimmed();
    CredentialStore &store = CredentialStore::instance();
    if (key.isEmpty())
        co_return co_await store.remove(keyItem);
    co_return co_await store.store(keyItem, key);
}

QCoro::Task<Result<void>> AiConfig::clear()
{
    // The old key entry must go as well, or the next load would move it back into the store.
    for (const QString &key : {baseUrlKey, modelKey, legacyKeyKey})
        Preferences::remove(key);
    co_return co_await CredentialStore::instance().remove(keyItem);
}
