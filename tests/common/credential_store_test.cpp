#include "app/common/credential_store.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// QCoro::waitFor needs a default-constructible result, which Result is not.
template <typename T>
QCoro::Task<std::optional<Result<T>>> wrap(QCoro::Task<Result<T>> task)
{
    co_return co_await std::move(task);
}

template <typename T>
Result<T> run(QCoro::Task<Result<T>> task)
{
    return *QCoro::waitFor(wrap(std::move(task)));
}

// The behaviour every store must share: not-found is a value, not an error.
void exerciseStore(CredentialStore &store, const QString &name)
{
    const Result<std::optional<QString>> missing = run(store.read(name));
    ASSERT_TRUE(missing.ok()) << missing.error().message.toStdString();
    EXPECT_FALSE(missing.value().has_value());

    const QString secret = QStringLiteral("sk-秘密-\U0001F511-") + QString(QChar(0xFEFF));
    ASSERT_TRUE(run(store.store(name, secret)).ok());
    const Result<std::optional<QString>> stored = run(store.read(name));
    ASSERT_TRUE(stored.ok()) << stored.error().message.toStdString();
    EXPECT_EQ(stored.value(), std::optional<QString>(secret));

    ASSERT_TRUE(run(store.store(name, QStringLiteral("rotated"))).ok());
    EXPECT_EQ(run(store.read(name)).value(), std::optional<QString>(QStringLiteral("rotated")));

    ASSERT_TRUE(run(store.remove(name)).ok());
    EXPECT_FALSE(run(store.read(name)).value().has_value());
    // Deleting again is not an error.
    EXPECT_TRUE(run(store.remove(name)).ok());
}

TEST(MemoryCredentialStore, StoresReadsAndDeletes)
{
    MemoryCredentialStore store;
    exerciseStore(store, QStringLiteral("ai_key"));
    ASSERT_TRUE(run(store.store(QStringLiteral("a"), QStringLiteral("1"))).ok());
    ASSERT_TRUE(run(store.store(QStringLiteral("b"), QStringLiteral("2"))).ok());
    ASSERT_TRUE(run(store.remove(QStringLiteral("a"))).ok());
    EXPECT_EQ(run(store.read(QStringLiteral("b"))).value(), std::optional<QString>(QStringLiteral("2")));
}

TEST(MemoryCredentialStore, ReportsAnInstalledFailure)
{
    MemoryCredentialStore store;
    ASSERT_TRUE(run(store.store(QStringLiteral("k"), QStringLiteral("v"))).ok());
    store.setFailure(Error{QStringLiteral("credential-store"), QStringLiteral("no keyring")});

    const Result<std::optional<QString>> read = run(store.read(QStringLiteral("k")));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, QStringLiteral("credential-store"));
    EXPECT_FALSE(run(store.store(QStringLiteral("k"), QStringLiteral("w"))).ok());
    EXPECT_FALSE(run(store.remove(QStringLiteral("k"))).ok());

    store.setFailure(std::nullopt);
    EXPECT_EQ(run(store.read(QStringLiteral("k"))).value(), std::optional<QString>(QStringLiteral("v")));
}

TEST(CredentialStore, InstanceCanBeReplaced)
{
    MemoryCredentialStore memory;
    CredentialStore &system = CredentialStore::instance();
    EXPECT_NE(dynamic_cast<KeychainCredentialStore *>(&system), nullptr);

    CredentialStore::setInstance(&memory);
    EXPECT_EQ(&CredentialStore::instance(), &memory);
    CredentialStore::setInstance(nullptr);
    EXPECT_EQ(&CredentialStore::instance(), &system);
}

// Runs against the real Secret Service; the test run provides one through
// dbus-run-session and an unlocked gnome-keyring-daemon.
TEST(KeychainCredentialStore, RoundTripsThroughTheSecretService)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no D-Bus session bus";
    KeychainCredentialStore store;
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    exerciseStore(store, name);
}

// Without a reachable Secret Service every call is an error (a read too: it
// must not look like "no such item"), and the secret lands in no file. The
// check runs in a child process of this binary whose session bus address
// leads nowhere, because the bus connection of this process is already made.
TEST(KeychainCredentialStore, FailsWithoutSecretServiceAndKeepsNoCopy)
{
    const QString testName = QStringLiteral("KeychainCredentialStore.FailsWithoutSecretServiceAndKeepsNoCopy");
    if (qEnvironmentVariable("TESSALINE_KEYCHAIN_PROBE") != QStringLiteral("1")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        environment.insert(QStringLiteral("TESSALINE_KEYCHAIN_PROBE"), QStringLiteral("1"));
        environment.remove(QStringLiteral("DISPLAY"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testName});
        ASSERT_TRUE(child.waitForFinished(120'000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
        return;
    }

    KeychainCredentialStore store;
    const QString secret = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    const Result<void> stored = run(store.store(QStringLiteral("probe"), secret));
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().code.toStdString(), "credential-store");
    EXPECT_FALSE(stored.error().message.isEmpty());
    EXPECT_FALSE(stored.error().message.contains(secret));

    const Result<std::optional<QString>> read = run(store.read(QStringLiteral("probe")));
    ASSERT_FALSE(read.ok());
    EXPECT_FALSE(run(store.remove(QStringLiteral("probe"))).ok());

    QDirIterator files(TestEnvironment::home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
        }
    }
}

} // namespace
