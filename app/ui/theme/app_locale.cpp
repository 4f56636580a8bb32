/*
 * Turns the stored language choice into a single English-or-Chinese flag and keeps Qt's own
 * translations in step with it. Loading and choosing a language both go through syncFlag() before
 * the value changes, so listeners find the flag already right. For System the flag depends on a
 * locale, taken from the caller, else from the installed source, else from the system's language
 * list.
 */
#include "app/ui/theme/app_locale.h"

#include "app/common/tr.h"

#include "app/common/preferences.h"
#include "app/ui/theme/qt_translations.h"

#include <QCoreApplication>

namespace {

const QString kLanguageKey = QStringLiteral("app_language");

AppLocale::LocaleSource g_localeSource;

// QLocale falls back to the C locale for a name it cannot interpret, so C counts as "no language
// known".
bool isUnknown(const QLocale &locale)
{
    return locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage;
}

// The first of the user's preferred interface languages.
std::optional<QLocale> systemLocale()
{
    // Without an application object nothing is reported, and System then shows Chinese.
    if (!QCoreApplication::instance())
        return std::nullopt;
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        return std::nullopt;
    const QLocale locale(languages.constFirst());
    if (isUnknown(locale))
        return std::nullopt;
    return locale;
}

// The match is exact: "EN" or a missing preference gives System.
AppLanguage languageFromText(const std::optional<QString> &text)
{
    if (text == QStringLiteral("zh"))
        return AppLanguage::Zh;
    if (text == QStringLiteral("en"))
        return AppLanguage::En;
    return AppLanguage::System;
}

QString languageText(AppLanguage language)
{
    switch (language) {
    case AppLanguage::Zh:
        return QStringLiteral("zh");
    case AppLanguage::En:
        return QStringLiteral("en");
    case AppLanguage::System:
        break;
    }
    return QStringLiteral("system");
}

// English is shown for En, and for System unless the platform's language is
// Chinese; Chinese is shown when nothing is known.
bool _showsEnglish(AppLanguage language, std::optional<QLocale> locale)
{
    switch (language) {
    case AppLanguage::En:
        return true;
    case AppLanguage::Zh:
        return false;
    case AppLanguage::System:
        break;
    }
    if (!locale)
        locale = AppLocale::platformLocale();
    // With System, a German locale shows English, zh_TW shows Chinese and the C locale shows
    // Chinese too.
    if (!locale || isUnknown(*locale))
        return false;
    // QLocale already maps obsolete codes to current ones; only "zh" matters.
    return !QLocale::languageToCode(locale->language()).toLower().startsWith(QStringLiteral("zh"));
}

} // namespace

AppLocale::AppLocale()
    : ValueNotifier<AppLanguage>(AppLanguage::Zh)
{
}

AppLocale &AppLocale::instance()
{
    // Created on first use and not deleted, so it can still be reached while other static objects
    // are destroyed at exit.
    static AppLocale *locale = new AppLocale;
    return *locale;
}

bool AppLocale::isEn()
{
    return isEnglishShown();
}

// The flag is computed before listeners are told, so a listener that builds
// texts already gets the new language.
void AppLocale::load()
{
    const AppLanguage language = languageFromText(Preferences::getString(kLanguageKey));
    syncFlag(language, std::nullopt);
    setValue(language);
}

void AppLocale::syncWithPlatform(std::optional<QLocale> locale)
{
    syncFlag(value(), std::move(locale));
}

std::optional<QLocale> AppLocale::materialLocale() const
{
    switch (value()) {
    case AppLanguage::En:
        return QLocale(QLocale::English);
    case AppLanguage::Zh:
        return QLocale(QLocale::Chinese);
    case AppLanguage::System:
        break;
    }
    return std::nullopt;
}

void AppLocale::setLanguage(AppLanguage language)
{
    syncFlag(language, std::nullopt);
    // An unchanged value sends no notice by itself, so it is sent here; listeners hear once either
    // way.
    if (!setValue(language))
        notifyListeners();
    Preferences::setString(kLanguageKey, languageText(language));
}

std::optional<QLocale> AppLocale::platformLocale()
{
    return g_localeSource ? g_localeSource() : systemLocale();
}

void AppLocale::setPlatformLocaleSource(LocaleSource source)
{
    g_localeSource = std::move(source);
}

void AppLocale::syncFlag(AppLanguage language, std::optional<QLocale> locale)
{
    setEnglishShown(_showsEnglish(language, std::move(locale)));
    // Runs after the flag is set because it passes on the new flag.
    followQtTranslations(isEnglishShown());
}
