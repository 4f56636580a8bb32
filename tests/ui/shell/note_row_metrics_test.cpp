/*
 * Checks the sizes a note row is given: how many lines its excerpt takes, where its tag chips wrap
 * and what each part adds to the row's height. Expected values come from Qt's own text measure and
 * from the metrics' constants and chip rectangles, so a changed constant does not break the height
 * checks.
 */
#include "app/ui/shell/note_row_metrics.h"

#include <QApplication>
#include <QFontMetricsF>
#include <gtest/gtest.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using M = NoteRowMetrics;

class NoteRowMetricsTest : public testing::Test {
protected:
    NoteRowMetrics metrics{QApplication::font()};
    // Reads metrics in its initializer, so it has to be declared after it. Both sides of a
    // comparison then measure with one font.
    QFontMetricsF excerpt{metrics.excerptFont()};
};

// The summed widths decide lines as shaping the whole text would, for
// scripts that are summed and for those that are shaped.
TEST_F(NoteRowMetricsTest, OneExcerptLineExactlyWhenTheShapedTextFits)
{
    const std::vector<QString> texts = {
        u"Short note"_s,
        u"A longer excerpt that runs well past the width of a single line in the list"_s,
        u"今天的会议记录"_s,
        u"今天的会议记录很长很长，一行放不下所有的文字，需要第二行才能显示完整的摘要内容"_s,
        u"Mixed 中文 and English, with «quotes» and — dashes"_s,
        u"Emoji 😀 and combining é marks"_s,
        u"A long Latin start that is wider than a line all by itself, then 😀 and é"_s,
        u"مرحبا بالعالم هذا نص عربي طويل بعض الشيء"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const qreal shaped = excerpt.horizontalAdvance(text);
        for (const int width : {120, 288}) {
            EXPECT_EQ(metrics.excerptLineCount(text, width), shaped > width ? 2 : 1) << width;
        }
        // Right at the edge of the line, where a sum may round the other way.
        EXPECT_EQ(metrics.excerptLineCount(text, int(std::ceil(shaped))), 1);
        // Floor less one leaves the text at least a whole pixel too wide: 100.4 gives 99, while
        // 100 would leave only 0.4 for rounding to hide.
        EXPECT_EQ(metrics.excerptLineCount(text, int(std::floor(shaped)) - 1), 2);
    }
    EXPECT_EQ(metrics.excerptLineCount(QString(), 100), 0);
}

TEST_F(NoteRowMetricsTest, ChipsWrapWithinTheWidthAndTheRowGrowsByItsParts)
{
    const QStringList tags = {u"work"_s, u"a-rather-long-tag-name"_s, u"x"_s};
    const int width = 150;
    const QList<QRect> chips = metrics.chipRects(tags, width);
    ASSERT_EQ(chips.size(), tags.size());
    EXPECT_EQ(chips.first().topLeft(), QPoint(0, 0));
    for (qsizetype i = 1; i < chips.size(); ++i) {
        SCOPED_TRACE(i);
        // QRect::right() is the last pixel inside, so a chip that fills the row of 150 ends at
        // 149.
        EXPECT_LE(chips[i].right(), width - 1);
        const bool sameRow = chips[i].top() == chips[i - 1].top();
        EXPECT_TRUE(sameRow ? chips[i].left() > chips[i - 1].right() : chips[i].left() == 0);
    }
    EXPECT_GT(chips[1].top(), 0) << "the long tag does not fit beside the first";
    EXPECT_EQ(metrics.chipRects({u"x"_s, u"y"_s}, width).last().top(), 0) << "short tags share a row";
    EXPECT_EQ(metrics.chipRects({QString(200, u'w')}, width).first().width(), width)
        << "a tag wider than the row is cut";

    // rowHeight takes the width of the whole row. With the paddings added, its chips get the same
    // 150 as chipRects above.
    const int rowWidth = width + M::padLeft + M::padRight;
    const int bare = metrics.rowHeight({}, {}, false, rowWidth);
    EXPECT_EQ(bare, M::padTop + M::titleLine + M::padBottom);
    EXPECT_EQ(metrics.rowHeight(u"one"_s, {}, false, rowWidth), bare + M::excerptGap + M::excerptLine);
    EXPECT_EQ(metrics.rowHeight(QString(60, u'w'), {}, false, rowWidth), bare + M::excerptGap + 2 * M::excerptLine);
    // bottom() is inclusive too, hence the 1 that turns it into the height of the chip block.
    EXPECT_EQ(metrics.rowHeight({}, tags, false, rowWidth), bare + M::tagGap + chips.last().bottom() + 1);
    EXPECT_EQ(metrics.rowHeight({}, {}, true, rowWidth), bare + M::projectGap + M::projectLine);
}

} // namespace
