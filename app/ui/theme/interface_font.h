#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

// The face the interface is set in. Its texts are mostly Chinese, so the
// interface uses the system's face for Chinese (fontconfig's choice, which
// follows the user's configuration) when that face is the desktop's own font
// or the desktop names only a generic family: Chinese and Latin letters then
// come from one face with one design, Han characters take the glyph forms of
// the user's region, and no text has to look for its characters in other
// faces first. A desktop font without Chinese stays first, with the Chinese
// face right after it. An English interface sets its text in the desktop
// family's face for English first: Chinese faces draw Latin punctuation (’ “
// …) full-width, which leaves gaps in English words.
class InterfaceFont {
public:
    // The fontconfig language whose glyph forms Han characters take for a
    // user in this locale: Japanese and Korean keep theirs, Traditional
    // Chinese regions theirs, everyone else Simplified Chinese (the
    // interface's own language).
    static QString hanLanguage(const std::optional<QLocale> &locale);

    // The family list for an interface font whose desktop family is
    // desktopFamily: the face fontconfig picks for that family in hanLanguage
    // when it holds Chinese, else the desktop family and then the system's
    // sans-serif face for that language (left out when fontconfig has no
    // face holding it).
    // For an English interface the face fontconfig picks for desktopFamily in
    // English comes first, unless it is one of those already.
    static QStringList families(const QString &desktopFamily, const QString &hanLanguage, bool english);

    // Sets the application font's families for the platform locale and the
    // interface language; the size and the rest of the desktop font stay.
    // Call before any widget of the interface is built, and again when the
    // interface language changes.
    static void apply();
};
