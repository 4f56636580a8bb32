#pragma once

#include <QString>
#include <optional>

// The key-value preferences store (one QSettings file of the application).
// Reads that fail give nothing; writes report whether they reached the store.
// Tests may install another backend through setBackend.
class PreferencesBackend {
public:
    virtual ~PreferencesBackend() = default;
    virtual std::optional<QString> readString(const QString &key) = 0;
    virtual bool writeString(const QString &key, const QString &value) = 0;
    virtual bool remove(const QString &key) = 0;
};

namespace Preferences {

std::optional<QString> getString(const QString &key);
bool setString(const QString &key, const QString &value);
bool remove(const QString &key);

// Replaces the process-wide backend (null restores the QSettings one).
void setBackend(PreferencesBackend *backend);

} // namespace Preferences
