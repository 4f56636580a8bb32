#include "app/data/workspace/confirmed_folders.h"

#include "app/common/log_categories.h"
#include "app/common/preferences.h"
#include "app/common/trim_text.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

QString _key()
{
    return QString::fromLatin1(ConfirmedFolders::preferenceKey);
}

// The folder as the list keeps it, or empty when it cannot be confirmed.
QString _normalised(const QString &folder)
{
    const QString trimmed = trimText(folder);
    if (trimmed.isEmpty() || !QDir::isAbsolutePath(trimmed))
        return {};
    return QDir::cleanPath(trimmed);
}

// Entries of the stored list that are not texts are left out; a value that
// is no list reads as none.
QStringList _stored()
{
    QStringList folders;
    const std::optional<QString> value = Preferences::getString(_key());
    if (!value)
        return folders;
    for (const QJsonValue &entry : QJsonDocument::fromJson(value->toUtf8()).array()) {
        if (entry.isString())
            folders.append(entry.toString());
    }
    return folders;
}

} // namespace

bool ConfirmedFolders::contains(const QString &folder)
{
    const QString normalised = _normalised(folder);
    return !normalised.isEmpty() && _stored().contains(normalised);
}

bool ConfirmedFolders::confirm(const QString &folder)
{
    const QString normalised = _normalised(folder);
    if (normalised.isEmpty()) {
        qCWarning(lcData).noquote() << "Not a folder that can be confirmed:" << folder;
        return false;
    }
    QStringList folders = _stored();
    if (folders.contains(normalised))
        return true;
    folders.append(normalised);
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(folders)).toJson(QJsonDocument::Compact);
    if (!Preferences::setString(_key(), QString::fromUtf8(json))) {
        qCWarning(lcData).noquote() << "Cannot store the confirmed folder" << normalised;
        return false;
    }
    return true;
}
