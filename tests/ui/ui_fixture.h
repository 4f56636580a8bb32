/*
 * Puts UI tests on state they control. SetUp points the preferences, the platform appearance and
 * the platform locale at members of the fixture, and only then writes start-up values into the
 * theme and language singletons. TearDown removes the three hooks while those members still exist,
 * so the hooks are not left pointing into a finished test. A derived fixture that overrides either
 * method has to call this one's as well.
 */
#pragma once

#include "app/common/preferences.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/platform_appearance.h"

#include <QHash>
#include <gtest/gtest.h>

class MemoryPreferences final : public PreferencesBackend {
public:
    std::optional<QString> readString(const QString &key) override
    {
        // A forced failure and a missing key look alike to the caller: both give nullopt.
        if (failReads || !values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    bool writeString(const QString &key, const QString &value) override
    {
        if (failWrites)
            return false;
        values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override { return values.remove(key) > 0; }

    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
};

class FakeAppearance final : public PlatformAppearance {
public:
    Brightness brightness() const override { return value; }
    void set(Brightness next)
    {
        value = next;
        Q_EMIT brightnessChanged();
    }

    Brightness value = Brightness::Dark;
};

// Fresh preferences, a fake platform (dark, no locale) and the theme and
// language singletons back at their start-up values.
class UiFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Preferences::setBackend(&prefs);
        PlatformAppearance::setInstanceForTesting(&appearance);
        AppLocale::setPlatformLocaleSource([this] { return platformLocale; });
        AppTheme::instance().setValue(ThemeMode::Dark);
        Pal::setBrightness(Brightness::Dark);
        AppLocale::instance().setValue(AppLanguage::Zh);
        AppLocale::instance().syncWithPlatform();
    }

    void TearDown() override
    {
        Preferences::setBackend(nullptr);
        PlatformAppearance::setInstanceForTesting(nullptr);
        AppLocale::setPlatformLocaleSource({});
    }

    MemoryPreferences prefs;
    FakeAppearance appearance;
    // The locale source reads this at each call, so a test can change it midway.
    std::optional<QLocale> platformLocale;
};
