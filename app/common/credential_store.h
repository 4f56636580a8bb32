#pragma once

#include "app/common/result.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

// The platform's protected store for secrets (API keys, sync secrets, the
// clip token): one text value per item name, kept on this device only.
// Values never go to logs, files or preferences; there is no clear-text
// fallback when the store cannot be reached; the calls report an Error with
// a message for the user instead.
//
// The calls are asynchronous (the keychain answers over D-Bus); start them on
// the main thread.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Creates or replaces the item.
    virtual QCoro::Task<Result<void>> store(const QString &name, const QString &value) = 0;
    // The item's value; nothing when there is no such item (not an error).
    virtual QCoro::Task<Result<std::optional<QString>>> read(const QString &name) = 0;
    // Deletes the item; deleting a missing item succeeds.
    virtual QCoro::Task<Result<void>> remove(const QString &name) = 0;

    // The process-wide store: the system keychain unless a test installed
    // another.
    static CredentialStore &instance();
    // Installs store as the process-wide one (not owned); null restores the
    // system keychain.
    static void setInstance(CredentialStore *store);
};

// The message for the user when the system keyring failed, in the
// interface's language: refused names a refusal of access, else the keyring
// could not be used at all. The keyring's own words are only logged.
QString keyringFailureMessage(bool refused);

// The system keychain through QtKeychain (Secret Service on Linux), items
// under the service name "Tessaline". Every failure (no D-Bus session, no
// Secret Service, a locked keyring, refused access) is an Error with code
// "credential-store" and keyringFailureMessage; the keyring's own text goes
// to the log.
class KeychainCredentialStore final : public CredentialStore {
public:
    QCoro::Task<Result<void>> store(const QString &name, const QString &value) override;
    QCoro::Task<Result<std::optional<QString>>> read(const QString &name) override;
    QCoro::Task<Result<void>> remove(const QString &name) override;
};

// Items in memory, for tests. setFailure makes every later call fail with
// that error until it is cleared with nothing.
class MemoryCredentialStore final : public CredentialStore {
public:
    QCoro::Task<Result<void>> store(const QString &name, const QString &value) override;
    QCoro::Task<Result<std::optional<QString>>> read(const QString &name) override;
    QCoro::Task<Result<void>> remove(const QString &name) override;

    void setFailure(std::optional<Error> failure) { m_failure = std::move(failure); }
    const QHash<QString, QString> &items() const { return m_items; }

private:
    QHash<QString, QString> m_items;
    std::optional<Error> m_failure;
};
