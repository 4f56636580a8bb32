/*
 * Compares the colours and strike line that BlockTextLook::of picks for a kind of block and its
 * checked state. The palette is global and depends on the brightness, so the tests set the
 * brightness first and then fetch both the look and the colours they expect, once for dark and
 * once for light.
 */
#include "app/ui/memo/block_text_look.h"

#include "app/ui/theme/pal.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/ui_fixture.h"

namespace {

class BlockTextLookTest : public UiFixture {};

TEST_F(BlockTextLookTest, EveryOpenBlockWritesLikeAPlainLine)
{
    for (const Brightness brightness : {Brightness::Dark, Brightness::Light}) {
        Pal::setBrightness(brightness);
        // The unchecked text block is the reference the other kinds are measured against.
        const BlockTextLook plain = BlockTextLook::of(BlockKind::Text, false);
        for (const auto &[kind, checked] : {std::pair{BlockKind::Todo, false}, std::pair{BlockKind::Bullet, false},
                                            std::pair{BlockKind::Ordered, false},
                                            // "checked" means nothing outside a to-do item
                                            std::pair{BlockKind::Bullet, true}}) {
            const BlockTextLook look = BlockTextLook::of(kind, checked);
            EXPECT_EQ(look.plain, plain.plain);
            EXPECT_EQ(look.bold, plain.bold);
            EXPECT_FALSE(look.crossedOut);
        }
        // A tag has the accent colour, whatever the colour of the words around it.
        EXPECT_EQ(plain.tag, Pal::accentText());
    }
}

TEST_F(BlockTextLookTest, ATickedItemStepsBackBoldIncludedAndItsLineShows)
{
    for (const Brightness brightness : {Brightness::Dark, Brightness::Light}) {
        Pal::setBrightness(brightness);
        const BlockTextLook open = BlockTextLook::of(BlockKind::Todo, false);
        const BlockTextLook ticked = BlockTextLook::of(BlockKind::Todo, true);
        EXPECT_EQ(ticked.plain, Pal::meta());
        EXPECT_EQ(ticked.bold, Pal::meta()) << "a bold run of a ticked item stays as dim as the rest";
        // Without this check the test would also pass if the dim colour and the ordinary text
        // colour were the same, and ticking would then change no colour.
        EXPECT_NE(ticked.plain, open.plain);
        EXPECT_TRUE(ticked.crossedOut);
        // The line is as strong as the words it crosses and thicker than a hairline.
        EXPECT_EQ(ticked.strike, ticked.plain);
        EXPECT_GT(ticked.strikeWidth, 1.0);
    }
}

} // namespace
