#pragma once

#include "app/ui/brightness.h"

#include <QPalette>

// The Qt palette derived from one colour set of Pal: page surfaces, body text,
// accent selection, links, placeholders and tool tips.
QPalette buildTheme(Brightness brightness);

// Installs buildTheme(brightness) as the application palette, with popup
// menus on popupBg, dialogs on sheet and tool tips on cardAlt.
void applyTheme(Brightness brightness);
