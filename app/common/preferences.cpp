/*
 * Passes preference reads and writes to one backend: the one installed through setBackend(), or
 * else a built-in one on QSettings. The built-in one opens a settings object anew for each call
 * and turns its status into the result.
 */
#include "app/common/preferences.h"

#include <QSettings>

namespace {

class SettingsBackend final : public PreferencesBackend {
public:
    std::optional<QString> readString(const QString &key) override
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessaline"),
                           QStringLiteral("Tessaline"));
        if (settings.status() != QSettings::NoError)
            return std::nullopt;
        // An invalid QVariant means the key is absent, which keeps a missing key apart from a
        // stored empty string.
        const QVariant value = settings.value(key);
        if (!value.isValid())
            return std::nullopt;
        return value.toString();
    }

    bool writeString(const QString &key, const QString &value) override
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessaline"),
                           QStringLiteral("Tessaline"));
        settings.setValue(key, value);
        // setValue() by itself does not wait for the write; sync() does it now, so the status
        // below covers it.
        settings.sync();
        return settings.status() == QSettings::NoError;
    }

    bool remove(const QString &key) override
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessaline"),
                           QStringLiteral("Tessaline"));
        // Also removes the keys grouped under this one: "a" takes "a/b" along.
        settings.remove(key);
        settings.sync();
        return settings.status() == QSettings::NoError;
    }
};

// Not owned: whoever installs it keeps it alive until another, or null, replaces it.
PreferencesBackend *g_backend = nullptr;

PreferencesBackend &backend()
{
    static SettingsBackend settings;
    return g_backend ? *g_backend : settings;
}

} // namespace

namespace Preferences {

std::optional<QString> getString(const QString &key)
{
    return backend().readString(key);
}

bool setString(const QString &key, const QString &value)
{
    return backend().writeString(key, value);
}

bool remove(const QString &key)
{
    return backend().remove(key);
}

void setBackend(PreferencesBackend *replacement)
{
    g_backend = replacement;
}

} // namespace Preferences
