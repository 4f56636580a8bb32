/*
 * Keeps credentials in a map that is loaded from a JSON file once, at construction, and written
 * back whole after each store or remove. Reads are answered from the map alone. A missing or
 * unparsable file gives an empty store.
 */
#include "tests/helpers/file_credential_store.h"

#include "app/common/atomic_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

FileCredentialStore::FileCredentialStore(QString path)
    : m_path(std::move(path))
{
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject items = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = items.begin(); it != items.end(); ++it)
            m_items.insert(it.key(), it.value().toString());
    }
}

Result<void> FileCredentialStore::save()
{
    QJsonObject items;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        items.insert(it.key(), it.value());
    return writeFileAtomically(m_path, QJsonDocument(items).toJson(QJsonDocument::Compact));
}

QCoro::Task<Result<void>> FileCredentialStore::store(const QString &name, const QString &value)
{
    // Checked before the map changes, so a refused write keeps the old value. Every name starts
    // with an empty prefix, which therefore refuses all.
    if (m_refused && name.startsWith(*m_refused))
        co_return Error{QStringLiteral("credential-store"), QStringLiteral("The keyring is locked.")};
    m_items.insert(name, value);
    co_return save();
}

QCoro::Task<Result<std::optional<QString>>> FileCredentialStore::read(const QString &name)
{
    const auto found = m_items.constFind(name);
    // An unknown name is a success holding no value, not an error.
    co_return found == m_items.cend() ? std::optional<QString>() : std::optional<QString>(*found);
}

QCoro::Task<Result<void>> FileCredentialStore::remove(const QString &name)
{
    m_items.remove(name);
    co_return save();
}
