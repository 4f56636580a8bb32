/*
 * Picks the colours for a block's text: only a ticked to-do item gets the crossed-out set, and
 * checked has no effect on other kinds.
 */
#include "app/ui/memo/block_text_look.h"

#include "app/ui/theme/pal.h"

BlockTextLook BlockTextLook::of(BlockKind kind, bool checked)
{
    if (kind == BlockKind::Todo && checked)
        return {.plain = Pal::meta(),
                .bold = Pal::meta(),
                .tag = Pal::accentText(),
                .crossedOut = true,
                .strike = Pal::meta(),
                .strikeWidth = 1.5};
    return {.plain = Pal::textStrong(), .bold = Pal::textStrong(), .tag = Pal::accentText()};
}
