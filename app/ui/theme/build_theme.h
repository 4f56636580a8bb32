#pragma once

#include "app/ui/theme/brightness.h"

#include <QPalette>

// The Qt palette derived from one colour set of Pal: page surfaces, body text,
// accent selection, links, placeholders and tool tips.
QPalette buildTheme(Brightness brightness);

// Installs buildTheme(brightness) as the application palette, with popup
// menus and tool tips on popupBg and dialogs on sheet, under InterfaceStyle.
void applyTheme(Brightness brightness);
