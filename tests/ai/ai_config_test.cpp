/*
 * Covers the AI settings from two sides: the values derived from them, and where they are kept.
 * Address and model live in the preferences and the key in the credential store, and the tests
 * look into both stores to prove the split. The fixture swaps in memory versions of the two, so a
 * test starts without settings; only the last test puts a real keychain in place of the credential
 * store. Loading also moves a key found in the preferences, which makes it more than a read.
 */
#include "app/ai/ai_config.h"
#include "app/common/credential_store.h"
#include "app/common/preferences.h"
#include "tests/support/coro_wait.h"
#include "tests/ui/ui_fixture.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using TestCoro::wait;

namespace {

class AiConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        Preferences::setBackend(&m_preferences);
        CredentialStore::setInstance(&m_secrets);
    }

    // Detaches both globals while the stores still exist, since gtest destroys the fixture's
    // members only after this has run.
    void TearDown() override
    {
        CredentialStore::setInstance(nullptr);
        Preferences::setBackend(nullptr);
    }

    MemoryPreferences m_preferences;
    MemoryCredentialStore m_secrets;
};

} // namespace

TEST(AiConfigValues, TheCompletionsAddressLocalEndpointsAndCompleteness)
{
    struct Case {
        QString baseUrl;
        QString key;
        QString completions;
        bool local;
        bool configured;
    };
    // Trailing slashes and an already complete path both lead to the same address, so the suffix
    // isn't added twice. The scheme's case is preserved in the result but ignored when deciding
    // what is local. Being local needs plain http on loopback and excuses a missing key; a blank
    // address still yields a path but doesn't count as configured, even with a key.
    const std::vector<Case> cases = {
        {u" https://api.example.com/v1 "_s, u"k"_s, u"https://api.example.com/v1/chat/completions"_s, false, true},
        {u"https://api.example.com/v1///"_s, u"k"_s, u"https://api.example.com/v1/chat/completions"_s, false, true},
        {u"https://api.example.com/v1/chat/completions/"_s, u"k"_s, u"https://api.example.com/v1/chat/completions"_s,
         false, true},
        {u"https://api.example.com/v1"_s, u"  "_s, u"https://api.example.com/v1/chat/completions"_s, false, false},
        {u"HTTP://LocalHost:11434/v1"_s, u""_s, u"HTTP://LocalHost:11434/v1/chat/completions"_s, true, true},
        {u"http://127.0.0.1:11434/v1"_s, u""_s, u"http://127.0.0.1:11434/v1/chat/completions"_s, true, true},
        {u"https://127.0.0.1:11434/v1"_s, u""_s, u"https://127.0.0.1:11434/v1/chat/completions"_s, false, false},
        {u"  "_s, u"k"_s, u"/chat/completions"_s, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.baseUrl.toStdString());
        const AiConfig config{c.baseUrl, c.key, u"m"_s};
        EXPECT_EQ(config.chatCompletionsUrl(), c.completions);
        EXPECT_EQ(config.isLocalOllama(), c.local);
        EXPECT_EQ(config.isConfigured(), c.configured);
    }
    // A model of spaces only is as good as none, even with address and key present.
    EXPECT_FALSE((AiConfig{u"https://a/v1"_s, u"k"_s, u" "_s}.isConfigured()));
}

TEST_F(AiConfigTest, TheKeyLivesOnlyInTheCredentialStore)
{
    const AiConfig empty = wait(AiConfig::load());
    EXPECT_TRUE(empty.baseUrl.isEmpty() && empty.apiKey.isEmpty() && empty.model.isEmpty());

    ASSERT_TRUE(wait(AiConfig::save(AiConfig{u" https://a/v1 "_s, u" sk-1 "_s, u" m "_s})).ok());
    // Comparing the whole map, not single entries, shows that the key wasn't written here under
    // some other name. Values are stored trimmed.
    EXPECT_EQ(m_preferences.values,
              (QHash<QString, QString>{{u"ai_byok_base_url"_s, u"https://a/v1"_s}, {u"ai_byok_model"_s, u"m"_s}}));
    EXPECT_EQ(m_secrets.items().values(), QList<QString>{u"sk-1"_s});
    const AiConfig loaded = wait(AiConfig::load());
    EXPECT_EQ(loaded.baseUrl, u"https://a/v1"_s);
    EXPECT_EQ(loaded.apiKey, u"sk-1"_s);
    EXPECT_EQ(loaded.model, u"m"_s);

    // Saving a blank key deletes the stored one; keeping it would leave a secret behind that the
    // user had cleared.
    ASSERT_TRUE(wait(AiConfig::save(AiConfig{u"https://a/v1"_s, u"  "_s, u"m"_s})).ok());
    EXPECT_TRUE(m_secrets.items().isEmpty());

    ASSERT_TRUE(wait(AiConfig::clear()).ok());
    EXPECT_TRUE(m_preferences.values.isEmpty());
}

TEST_F(AiConfigTest, AKeyLeftInThePreferencesMovesIntoTheCredentialStoreOnce)
{
    m_preferences.values.insert(u"ai_byok_api_key"_s, u" sk-old "_s);
    // While the store fails, loading yields an empty key without throwing, and the old entry must
    // stay because it is the only copy.
    m_secrets.setFailure(Error{u"credential-store"_s, u"locked"_s});
    EXPECT_TRUE(wait(AiConfig::load()).apiKey.isEmpty());
    EXPECT_TRUE(m_preferences.values.contains(u"ai_byok_api_key"_s)); // kept until the store holds it

    m_secrets.setFailure(std::nullopt);
    // With the store working again, the same load moves the key: trimmed, written to the store,
    // then gone from the preferences.
    EXPECT_EQ(wait(AiConfig::load()).apiKey, u"sk-old"_s);
    EXPECT_FALSE(m_preferences.values.contains(u"ai_byok_api_key"_s));
    EXPECT_EQ(m_secrets.items().values(), QList<QString>{u"sk-old"_s});

    // A blank leftover is cleaned up too, but must not overwrite the key already in the store.
    m_preferences.values.insert(u"ai_byok_api_key"_s, u"  "_s);
    EXPECT_EQ(wait(AiConfig::load()).apiKey, u"sk-old"_s);
    EXPECT_FALSE(m_preferences.values.contains(u"ai_byok_api_key"_s));
}

// Against the real Secret Service of the test run (dbus-run-session with an
// unlocked keyring): the key is found there and nowhere in the preferences.
TEST_F(AiConfigTest, TheKeyReachesTheSecretService)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no D-Bus session bus";
    KeychainCredentialStore keychain;
    CredentialStore::setInstance(&keychain);
    // Random per run, so a value left in the keyring by an earlier run can't make the comparison
    // pass.
    const QString key = u"sk-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(wait(AiConfig::save(AiConfig{u"https://a/v1"_s, key, u"m"_s})).ok());
    EXPECT_EQ(wait(AiConfig::load()).apiKey, key);
    // Looks for the key inside each value, so it would also be noticed as part of a longer string.
    for (const QString &value : std::as_const(m_preferences.values))
        EXPECT_FALSE(value.contains(key));
    // Takes the key out of the real keyring again; the empty load afterwards confirms that it is
    // gone.
    ASSERT_TRUE(wait(AiConfig::clear()).ok());
    EXPECT_TRUE(wait(AiConfig::load()).apiKey.isEmpty());
}
