#pragma once

#include "app/common/value_notifier.h"
#include "app/ui/theme/brightness.h"

// The user's theme choice. Follow the platform, or force one colour set.
enum class ThemeMode { System, Light, Dark };

// The theme mode of the interface (Dark until load() reads the preference).
// Changing it also resolves the brightness that Pal serves. UI thread only.
class AppTheme : public ValueNotifier<ThemeMode> {
public:
    static AppTheme &instance();

    // Reads "app_theme_mode": "light", "system", anything else (or a failed
    // read) gives Dark.
    void load();
    // Applies and stores the mode; listeners hear only of a real change, but
    // the brightness is resolved again and the preference written every time.
    // A failed write is ignored: the mode applies until the program ends.
    void setMode(ThemeMode mode);
    // Switches to the opposite of the brightness shown, leaving System mode.
    void toggleLightDark();

    // The brightness the current mode gives for the given platform brightness.
    static Brightness resolveBrightness(Brightness platform);

private:
    AppTheme();
    static void syncBrightness(ThemeMode mode);
};
