/*
 * Chooses font families by asking fontconfig and sets them on the application font. apply turns
 * the platform locale into a fontconfig language with hanLanguage, then hands it with the desktop
 * family to families, which queries bestFace and orders the answers. The order matters because Qt
 * takes a character from the first listed family that has it.
 */
#include "app/ui/theme/interface_font.h"

#include "app/ui/theme/app_locale.h"

#include <QApplication>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace {

struct PatternDeleter {
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct Face {
    QString family;
    bool holdsLanguage = false;
};

// fontconfig's best face for text in language asked for in family.
std::optional<Face> bestFace(const QString &family, const QString &language)
{
    const QByteArray familyName = family.toUtf8();
    const QByteArray languageName = language.toLatin1();
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(familyName.constData()));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8 *>(languageName.constData()));
    // Both substitutions must precede the match: the first applies the user's fontconfig rules,
    // the second fills in properties the pattern leaves unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8 *matchedFamily = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) != FcResultMatch)
        return std::nullopt;
    // matchedFamily points into match and is not a copy, so it is converted to a QString while
    // match is still alive.
    Face face{QString::fromUtf8(reinterpret_cast<const char *>(matchedFamily))};
    FcLangSet *languages = nullptr;
    // FcFontMatch answers with the nearest face even if that face lacks the language, so coverage
    // is checked separately. A face listed for the same language in another territory still
    // counts; one without a language set does not.
    if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &languages) == FcResultMatch)
        face.holdsLanguage = FcLangSetHasLang(languages, reinterpret_cast<const FcChar8 *>(languageName.constData())) !=
                             FcLangDifferentLang;
    return face;
}

} // namespace

QString InterfaceFont::hanLanguage(const std::optional<QLocale> &locale)
{
    if (!locale)
        return QStringLiteral("zh-cn");
    switch (locale->language()) {
    case QLocale::Japanese:
        return QStringLiteral("ja");
    case QLocale::Korean:
        return QStringLiteral("ko");
    case QLocale::Chinese:
        // The territory is tested before the script, since a Hong Kong locale is usually in
        // Traditional script too: zh_Hant_HK gives zh-hk, zh_Hant_SG gives zh-tw and zh_Hans_SG
        // gives zh-cn.
        if (locale->territory() == QLocale::HongKong || locale->territory() == QLocale::Macao)
            return QStringLiteral("zh-hk");
        if (locale->territory() == QLocale::Taiwan || locale->script() == QLocale::TraditionalChineseScript)
            return QStringLiteral("zh-tw");
        return QStringLiteral("zh-cn");
    default:
        return QStringLiteral("zh-cn");
    }
}

QStringList InterfaceFont::families(const QString &desktopFamily, const QString &hanLanguage, bool english)
{
    QStringList list;
    const std::optional<Face> own = bestFace(desktopFamily, hanLanguage);
    if (own && own->holdsLanguage) {
        list << own->family;
    } else {
        list << desktopFamily;
        const std::optional<Face> sans = bestFace(QStringLiteral("sans-serif"), hanLanguage);
        if (sans && sans->holdsLanguage && !list.contains(sans->family))
            list << sans->family;
    }
    if (english) {
        // A desktop font set in a Chinese face stays alone: its punctuation
        // is the user's choice.
        const std::optional<Face> latin = bestFace(desktopFamily, QStringLiteral("en"));
        // With the list A, B, an English face L gives L, A, B, while an English face B leaves the
        // order as it is.
        if (latin && !list.contains(latin->family))
            list.prepend(latin->family);
    }
    return list;
}

void InterfaceFont::apply()
{
    // The desktop's own family, as it was before the interface chose faces:
    // a later language change starts from it again.
    static const QString desktopFamily = QApplication::font().family();
    QFont font = QApplication::font();
    // setFamilies replaces the whole list, so going from English back to Chinese drops the Latin
    // face put in front earlier.
    font.setFamilies(families(desktopFamily, hanLanguage(AppLocale::platformLocale()), AppLocale::isEn()));
    QApplication::setFont(font);
}
