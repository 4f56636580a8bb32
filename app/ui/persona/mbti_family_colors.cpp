/*
 * Maps a persona family and a brightness to fill, border and foreground colours.
 * mbtiFamilyColors() asks the palette for the brightness on each call, so callers that fetch the
 * colours while painting follow a theme change.
 */
#include "app/ui/persona/mbti_family_colors.h"

#include "app/ui/theme/color_opacity.h"
#include "app/ui/theme/pal.h"

namespace {

// QColor::fromRgb() ignores the alpha bits, so six-digit values come out opaque; only the border
// is then given an opacity.
MbtiFamilyColors colors(QRgb fill, QRgb border, double borderOpacity, QRgb foreground)
{
    return {QColor::fromRgb(fill), withOpacity(QColor::fromRgb(border), borderOpacity), QColor::fromRgb(foreground)};
}

} // namespace

MbtiFamilyColors mbtiFamilyColorsFor(MbtiFamily family, Brightness brightness)
{
    const bool light = brightness == Brightness::Light;
    switch (family) {
    case MbtiFamily::Analyst:
        return light ? colors(0xEFEAFF, 0x5B3CE6, 0.35, 0x5B3CE6) : colors(0x242038, 0xA78BFA, 0.45, 0xA78BFA);
    case MbtiFamily::Diplomat:
        return light ? colors(0xECFDF5, 0x15803D, 0.40, 0x15803D) : colors(0x152922, 0x6EE7B7, 0.40, 0x6EE7B7);
    case MbtiFamily::Sentinel:
        return light ? colors(0xEFF6FF, 0x2B6CB0, 0.40, 0x2B6CB0) : colors(0x172235, 0x7AA7F7, 0.40, 0x7AA7F7);
    case MbtiFamily::Explorer:
        // Leaves the switch for the final return, which also gives a value outside the four
        // families a defined result.
        break;
    }
    return light ? colors(0xFEF9EC, 0xC89220, 0.45, 0x9E6E0B) : colors(0x2B2314, 0xD9A93F, 0.45, 0xE8C15C);
}

MbtiFamilyColors mbtiFamilyColors(MbtiFamily family)
{
    return mbtiFamilyColorsFor(family, Pal::brightness());
}
