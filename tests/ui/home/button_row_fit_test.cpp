/*
 * Checks which look a row of button tiles gets when its width is limited. The row is reduced to a
 * function from a look to a width, so no widget or font is measured. One test asks for the chosen
 * look at several label lengths, the other that the looks are listed from wide to narrow, the
 * order on which first(), at(1) and last() rest.
 */
#include "app/ui/home/note_list_rules.h"

#include <gtest/gtest.h>

namespace {

// A row of tiles whose labels together measure labels px at 12 px (a
// pixel less per 12 at 11 px), each tile with a 13 px icon, and a count.
std::function<int(const ButtonTileLook &)> row(int tiles, int labels, int count)
{
    return [=](const ButtonTileLook &look) {
        // Whole-number division rounds down: labels of 148 px take 148 * 11 / 12 = 135 at 11 px.
        const int text = labels * look.fontPx / 12;
        return count + text + tiles * (2 * look.padding + 13 + look.iconGap + look.spacing);
    };
}

TEST(ButtonRowFitTest, TheRoomiestLookThatFitsKeepsEveryIcon)
{
    const QList<ButtonTileLook> looks = NoteListRules::buttonTileLooks();
    ASSERT_GE(looks.size(), 2);
    struct Case {
        const char *name;
        int tiles, labels, count;
        ButtonTileLook expected;
    };
    const std::vector<Case> cases = {
        {"short Chinese labels take the roomiest look", 4, 96, 30, looks.first()},
        {"English labels tighten the tiles", 4, 148, 14, looks.at(1)},
        {"four Chinese labels in a Space take the tightest", 4, 168, 26, looks.last()},
        {"nothing fits: still the tightest, icons kept", 6, 400, 30, looks.last()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has 294 px to fit into. Where no look fits, the last one is returned all the
        // same.
        EXPECT_EQ(NoteListRules::fitButtonRow(row(c.tiles, c.labels, c.count), 294), c.expected);
    }
    for (const ButtonTileLook &look : looks)
        EXPECT_GT(look.iconGap, 0);
}

TEST(ButtonRowFitTest, LooksGetTighterInOrder)
{
    const QList<ButtonTileLook> looks = NoteListRules::buttonTileLooks();
    for (qsizetype i = 1; i < looks.size(); ++i) {
        const auto width = row(4, 150, 20);
        // Each look must be strictly narrower than the one before it; two of equal width would
        // fail.
        EXPECT_LT(width(looks[i]), width(looks[i - 1])) << i;
    }
}

} // namespace
