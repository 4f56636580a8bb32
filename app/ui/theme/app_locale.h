#pragma once

#include "app/common/value_notifier.h"

#include <QLocale>
#include <functional>
#include <optional>

// The user's interface language choice.
enum class AppLanguage { System, Zh, En };

// The interface language (Zh until load() reads the preference) and the one
// flag derived from it that trPair reads: English or not. UI thread only.
class AppLocale : public ValueNotifier<AppLanguage> {
public:
    // Gives the platform's preferred locale, or nothing when it is unknown.
    using LocaleSource = std::function<std::optional<QLocale>()>;

    static AppLocale &instance();
    // The English flag.
    static bool isEn();

    // Reads "app_language": "zh", "en", anything else (or a failed read) gives
    // System; then recomputes the flag.
    void load();
    // Recomputes the flag from the value: En sets it, Zh clears it; System
    // sets it unless the locale's language is Chinese. Without a locale the
    // platform's current one is used; with none at all (or the C locale) the
    // flag is cleared. Notifies nobody.
    void syncWithPlatform(std::optional<QLocale> locale = std::nullopt);
    // The locale for Qt's own texts: English or Chinese, nothing for System.
    std::optional<QLocale> materialLocale() const;
    // Applies and stores the choice; listeners are told even when the value
    // did not change, so choosing System again re-reads the platform. A failed
    // write is ignored.
    void setLanguage(AppLanguage language);

    // The platform's preferred locale as the installed source reports it.
    static std::optional<QLocale> platformLocale();
    // Replaces where the platform locale comes from (empty restores the
    // system's preferred interface language).
    static void setPlatformLocaleSource(LocaleSource source);

private:
    AppLocale();
    void syncFlag(AppLanguage language, std::optional<QLocale> locale);
};
