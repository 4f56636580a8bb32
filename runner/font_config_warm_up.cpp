/*
 * Loads fontconfig's default configuration, unless one is already current.
 */
#include "runner/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

void warmUpFontConfig()
{
    FcInit();
}
