#include "app/common/credential_store.h"
#include "app/common/tr.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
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

    // The message is the interface language's alone.
    EXPECT_EQ(stored.error().message,
              QStringLiteral("无法使用系统钥匙串。密钥只保存在那里：请确认 GNOME Keyring 等 Secret Service "
                             "正在运行并已解锁。"));
    setEnglishShown(true);
    const Result<std::optional<QString>> read = run(store.read(QStringLiteral("probe")));
    setEnglishShown(false);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, QStringLiteral("The system keyring could not be used. Secrets are kept only "
                                                   "there: make sure a Secret Service such as GNOME Keyring is "
                                                   "running and unlocked."));
    EXPECT_FALSE(run(store.remove(QStringLiteral("probe"))).ok());

    QDirIterator files(TestEnvironment::home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
        }
    }
}

// What the store logs while it is the message handler's.
QStringList g_logged;

void keepLogged(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged.append(message);
}

// A locked keyring is the usual failure on a desktop. The message is the
// interface language's alone; the Secret Service's own English ("Cannot
// create an item in a locked collection") goes to the log. The probe runs in
// a child with a D-Bus session and a Secret Service of its own, because it
// locks the keyring, which would fail every other test that uses it.
TEST(KeychainCredentialStore, ALockedKeyringIsReportedInTheInterfaceLanguage)
{
    const QString testName = QStringLiteral("KeychainCredentialStore.ALockedKeyringIsReportedInTheInterfaceLanguage");
    if (qEnvironmentVariable("TESSALINE_KEYCHAIN_PROBE") != QStringLiteral("locked")) {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            GTEST_SKIP() << "no dbus-run-session or gnome-keyring-daemon";
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("TESSALINE_KEYCHAIN_PROBE"), QStringLiteral("locked"));
        // No display: the keyring's unlock prompt must fail, not wait.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A fresh keyring with an empty password, unlocked, as the test run
        // makes one.
        const QString script = QStringLiteral(
            "home=\"$XDG_RUNTIME_DIR/keyring-home\"; mkdir -p \"$home\"\n"
            "eval \"$(printf '\\n' | HOME=\"$home\" XDG_DATA_HOME=\"$home/.local/share\" "
            "gnome-keyring-daemon --unlock --components=secrets)\"\n"
            "\"$1\" \"--gtest_filter=$2\"; status=$?\n"
            "kill \"$GNOME_KEYRING_PID\" 2>/dev/null; exit $status\n");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--"), QStringLiteral("bash"),
                                                          QStringLiteral("-c"), script, QStringLiteral("probe"),
                                                          QCoreApplication::applicationFilePath(), testName});
        ASSERT_TRUE(child.waitForFinished(120'000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
        return;
    }

    KeychainCredentialStore store;
    ASSERT_TRUE(run(store.store(QStringLiteral("probe"), QStringLiteral("before"))).ok()) << "unlocked at first";
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{
        QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
    ASSERT_NE(locked.type(), QDBusMessage::ErrorMessage) << locked.errorMessage().toStdString();

    struct Case {
        bool english;
        QString message;
    };
    const std::vector<Case> cases{
        {false, QStringLiteral("系统钥匙串拒绝了访问。请解锁钥匙串后再试。")},
        {true, QStringLiteral("Access to the system keyring was refused. Unlock the keyring and try again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        setEnglishShown(c.english);
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLogged);
        const Result<void> stored = run(store.store(QStringLiteral("probe"), QStringLiteral("after")));
        qInstallMessageHandler(previous);
        ASSERT_FALSE(stored.ok());
        EXPECT_EQ(stored.error().code, QStringLiteral("credential-store"));
        EXPECT_EQ(stored.error().message, c.message);
        // The keyring's own words are in the log, beside the item's name.
        const QString logged = g_logged.join(u'\n');
        EXPECT_TRUE(logged.contains(QStringLiteral("the system keyring failed to store"))) << logged.toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("probe"))) << logged.toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("locked"), Qt::CaseInsensitive)) << logged.toStdString();
    }
    setEnglishShown(false);
}

} // namespace
