/*
 * Resolves the theme choice to light or dark, hands the result to Pal and stores the choice as
 * text. Loading and changing the mode both set the brightness before the value, because listeners
 * read their colours from Pal when notified.
 */
#include "app/ui/theme/app_theme.h"

#include "app/common/preferences.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/platform_appearance.h"

namespace {

const QString kModeKey = QStringLiteral("app_theme_mode");

Brightness brightnessFor(ThemeMode mode, Brightness platform)
{
    switch (mode) {
    case ThemeMode::Light:
        return Brightness::Light;
    case ThemeMode::Dark:
        return Brightness::Dark;
    case ThemeMode::System:
        break;
    }
    // Only System gets here; the forced modes ignore the platform's brightness.
    return platform;
}

ThemeMode modeFromText(const std::optional<QString> &text)
{
    if (text == QStringLiteral("light"))
        return ThemeMode::Light;
    if (text == QStringLiteral("system"))
        return ThemeMode::System;
    // Has to agree with the fallback in modeText(), so that Dark survives being written and read
    // back.
    return ThemeMode::Dark;
}

QString modeText(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Dark:
        break;
    }
    return QStringLiteral("dark");
}

} // namespace

AppTheme::AppTheme()
    : ValueNotifier<ThemeMode>(ThemeMode::Dark)
{
}

AppTheme &AppTheme::instance()
{
    static AppTheme *theme = new AppTheme;
    return *theme;
}

// The brightness is resolved before listeners are told, so a listener that
// reads Pal already sees the new colours.
void AppTheme::load()
{
    const ThemeMode mode = modeFromText(Preferences::getString(kModeKey));
    syncBrightness(mode);
    setValue(mode);
}

void AppTheme::setMode(ThemeMode mode)
{
    syncBrightness(mode);
    setValue(mode);
    Preferences::setString(kModeKey, modeText(mode));
}

void AppTheme::toggleLightDark()
{
    // Looks at the brightness on screen, not the mode: System on a dark platform goes to Light.
    setMode(Pal::isLight() ? ThemeMode::Dark : ThemeMode::Light);
}

Brightness AppTheme::resolveBrightness(Brightness platform)
{
    // Only computes an answer; Pal keeps its present brightness.
    return brightnessFor(instance().value(), platform);
}

void AppTheme::syncBrightness(ThemeMode mode)
{
    Pal::setBrightness(brightnessFor(mode, PlatformAppearance::instance().brightness()));
}
