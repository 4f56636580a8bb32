#pragma once

#include "app/common/credential_store.h"

#include <QString>
#include <optional>

// Items kept in one JSON file, rewritten whole and atomically at each
// change, so that a device process killed and started again finds its
// secrets: the credential store of the sync test devices.
class FileCredentialStore final : public CredentialStore {
public:
    explicit FileCredentialStore(QString path);

    QCoro::Task<Result<void>> store(const QString &name, const QString &value) override;
    QCoro::Task<Result<std::optional<QString>>> read(const QString &name) override;
    QCoro::Task<Result<void>> remove(const QString &name) override;

    // From now on refuses to store items whose names start with namePrefix
    // (every item for an empty prefix), as a locked keyring does; none takes
    // them all again.
    void refuseWrites(std::optional<QString> namePrefix) { m_refused = std::move(namePrefix); }

private:
    Result<void> save();

    QString m_path;
    QHash<QString, QString> m_items;
    std::optional<QString> m_refused;
};
