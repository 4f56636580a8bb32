#pragma once

#include "app/common/credential_store.h"

#include <QString>

// Items kept in one JSON file, rewritten whole and atomically at each
// change, so that a device process killed and started again finds its
// secrets: the credential store of the sync test devices.
class FileCredentialStore final : public CredentialStore {
public:
    explicit FileCredentialStore(QString path);

    QCoro::Task<Result<void>> store(const QString &name, const QString &value) override;
    QCoro::Task<Result<std::optional<QString>>> read(const QString &name) override;
    QCoro::Task<Result<void>> remove(const QString &name) override;

private:
    Result<void> save();

    QString m_path;
    QHash<QString, QString> m_items;
};
