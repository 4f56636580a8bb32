#pragma once

#include "app/ui/theme/app_locale.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/rebuildable.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

// The General page of the settings dialog: the theme and the interface
// language as rows of tiles (the current choice highlighted; a tap applies
// its choice, also when it is already chosen) and the keyboard shortcuts for
// reference.
class SettingsGeneralTab : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    struct ThemeChoice {
        ThemeMode mode;
        LineGlyphKind icon;
        QString label;
    };
    struct LanguageChoice {
        AppLanguage language;
        QString label;
    };
    struct ShortcutRow {
        QString action;
        QString keys;
    };

    // In the order shown; labels in the interface language (the two native
    // language names stay untranslated).
    static QList<ThemeChoice> themeChoices();
    static QList<LanguageChoice> languageChoices();
    static QList<ShortcutRow> shortcutRows();

    explicit SettingsGeneralTab(QWidget *parent = nullptr);

    // Builds the page again from the current theme and language.
    void rebuild() override;

private:
    QVBoxLayout *m_column = nullptr;
};
