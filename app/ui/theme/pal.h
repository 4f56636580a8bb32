#pragma once

#include "app/ui/theme/brightness.h"

#include <QColor>

// The interface colours. Every getter answers with the colour of the current
// process-wide brightness, so any view can take a colour without a context.
// The brightness is Dark until start-up resolves the theme; only AppTheme and
// ThemeHost set it, on the UI thread.
class Pal {
public:
    Pal() = delete;

    static Brightness brightness();
    static void setBrightness(Brightness brightness);
    static bool isLight();

    static QColor page();
    static QColor card();
    static QColor cardAlt();
    static QColor sheet();
    static QColor text();
    static QColor textStrong();
    static QColor meta();
    static QColor dim();
    static QColor accent();
    static QColor accentText();
    static QColor accentTint();
    static QColor gold();
    static QColor goldText();
    static QColor link();
    static QColor rule();
    static QColor border();
    static QColor inputBg();
    static QColor popupBg();
    static QColor handleBar();
    static QColor marker();
    static QColor danger();
    static QColor dangerBg();
    static QColor codeBg();
    static QColor codeText();
    static QColor codeKey();
    static QColor codeString();
    static QColor codeNum();
    static QColor codeComment();

    // Second names of accent() and accentText().
    static QColor green();
    static QColor greenText();
};
