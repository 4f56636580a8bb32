/*
 * Checks the export preview from the bottom up: how block heights are divided into pages, how
 * table columns share a width, where a table may break, and how the widget shows and scrolls the
 * pages. The pagination tests pass plain numbers and compare whole slices, so they need no
 * widgets. The fixture's tests lay out real Markdown in a preview of fixed size and find its
 * sheets by object name. The last test paints a formula twice and tells its two states apart by
 * the darkest pixel.
 */
#include "app/ui/export/export_preview.h"
#include "app/data/markdown/markdown_blocks.h"
#include "app/ui/export/export_block.h"
#include "app/ui/markdown/math_typesetter.h"
#include "app/ui/export/table_column_widths.h"
#include "tests/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drops the heights and cuts of the slices, so that a test can compare just which blocks are on
// which page.
QList<QList<int>> indicesOf(const QList<ExportPageSlice> &pages)
{
    QList<QList<int>> out;
    for (const ExportPageSlice &page : pages)
        out.append(page.indices);
    return out;
}

TEST(ExportPagination, FillsPagesGreedilyAndNeverCutsABlock)
{
    // The room is about 971.34: 500 + 400 = 900 fits, and another 100 would not, so block 2 starts
    // a page. A block taller than the room gets a page to itself, a block of exactly the room
    // still fits, and no blocks at all give one empty page.
    constexpr double room = ExportPageGeometry::contentHeight;
    struct Case {
        QList<double> heights;
        QList<QList<int>> pages;
    } cases[] = {
        {{}, {{}}},
        {{500, 400, 100}, {{0, 1}, {2}}},
        {{1200, 10}, {{0}, {1}}},
        {{10, 1200}, {{0}, {1}}},
        {{room}, {{0}}},
        {{room, 0.001}, {{0}, {1}}},
        {{300, 300, room - 600, 1}, {{0, 1, 2}, {3}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(indicesOf(paginateExport(int(c.heights.size()), c.heights)), c.pages);

    // A4 less 20 mm above and below and 18 mm at each side, in CSS pixels.
    EXPECT_NEAR(ExportPageGeometry::width, 793.70, 0.01);
    // Millimetres become CSS pixels by 96 / 25.4: a height of 297 mm gives 1122.52, and the 257 mm
    // left between the margins give 971.34.
    EXPECT_NEAR(ExportPageGeometry::height, 1122.52, 0.01);
    EXPECT_NEAR(ExportPageGeometry::contentWidth, 657.64, 0.01);
    EXPECT_NEAR(room, 971.34, 0.01);
    // A page that holds an oversized block grows to the block plus both margins, while a short
    // page keeps the full paper height.
    EXPECT_DOUBLE_EQ(exportPageHeight(paginateExport(1, {1200}).first()), 1200 + 2 * ExportPageGeometry::marginY);
    EXPECT_DOUBLE_EQ(exportPageHeight(paginateExport(1, {100}).first()), ExportPageGeometry::height);
    EXPECT_DOUBLE_EQ(paginateExport(3, {500, 400, 100}).first().total, 900);
}

TEST(ExportPagination, BreaksLikeThePrintedPage)
{
    constexpr double room = ExportPageGeometry::contentHeight;
    struct Case {
        const char *what;
        // The numbers of a block are its whole height, the space above and below included in it,
        // the offsets where it may be cut, and the room it needs below its text.
        QList<ExportBlockFit> blocks;
        // The numbers of a slice are its blocks, the height they take on the page, where its first
        // block starts and where its last block is cut. Zero or nothing means that block is whole
        // at that end.
        QList<ExportPageSlice> pages;
    } cases[] = {
        {"a block is cut below the lowest line that fits and runs on",
         {{900}, {300, 0, 14, {27, 54, 81, 108}}},
         {{{0, 1}, 900 + 54, 0, 54}, {{1}, 300 - 54, 54, {}}}},
        {"a block without a break that fits moves whole",
         {{900}, {300, 0, 14, {200}}},
         {{{0}, 900}, {{1}, 300}}},
        {"the space below a block that ends a page falls away",
         {{room + 4, 0, 14}, {50, 0, 14}},
         {{{0}, room + 4}, {{1}, 50}}},
        {"and so does the space above one that starts a page",
         {{900}, {100, 28, 10}},
         {{{0}, 900}, {{1}, 72, 28}}},
        {"the space below the last block makes a blank page where it runs over",
         {{room + 4, 0, 14}},
         {{{0}, room + 4}, {}}},
        {"a heading moves on where the room it needs below its text does not fit",
         {{900}, {40, 0, 10, {}, 64}, {50, 0, 14}},
         {{{0}, 900}, {{1, 2}, 90}}},
        {"and stays where it does",
         {{850}, {40, 0, 10, {}, 64}, {50, 0, 14}},
         {{{0, 1, 2}, 940}}},
    };
    // After 900, about 71 is left: a cut at 54 fits and one at 81 does not, so the next page
    // starts at 54 and shows 300 - 54 = 246. The heading's text ends at 900 + 30, and 64 more
    // makes 994, too much, so it moves on. From 850 the same sum is 944, and it stays.
    for (const Case &c : cases)
        EXPECT_EQ(paginateExport(c.blocks), c.pages) << c.what;
}

TEST(TableColumnWidths, ShareThePageAsTheWebEngineDoes)
{
    // In the second case the narrowest widths take 100 of 300. The other 200 is shared by what
    // each column still wants, 50 and 450, which adds 20 and 180 and gives 70 and 230. In the
    // third case the columns add up to 400 and run past the given 300.
    struct Case {
        const char *what;
        QList<double> narrowest;
        QList<double> widest;
        double width;
        QList<double> widths;
    } cases[] = {
        {"room beyond every line goes by the widest widths", {30, 30}, {100, 300}, 800, {200, 600}},
        {"less room goes to the columns that want more", {50, 50}, {100, 500}, 300, {70, 230}},
        {"too little room keeps every column at its narrowest", {200, 200}, {300, 300}, 300, {200, 200}},
        {"a column never gets less than its longest word", {80, 20}, {60, 40}, 100, {80, 20}},
    };
    for (const Case &c : cases) {
        const QList<double> widths = tableColumnWidths(c.narrowest, c.widest, c.width);
        // Checked first because the loop below reads both lists by the same index.
        ASSERT_EQ(widths.size(), c.widths.size()) << c.what;
        for (qsizetype j = 0; j < widths.size(); ++j)
            EXPECT_NEAR(widths[j], c.widths[j], 1e-9) << c.what;
    }
}

TEST(ExportBlockTable, ALongCellWidensItsColumnAndPagesBreakBetweenRowsOnceTheirTextFits)
{
    const QList<MdBlock> blocks = parseMarkdownBlocks(
        u"| Name | Note | Count |\n|---|---|---:|\n| one | a longer note that would wrap in a third of the page | 1 |\n"
        "| two | short | 2 |\n"_s);
    ASSERT_EQ(blocks.size(), 1);
    ExportBlock table(blocks.first());
    table.layout(ExportPageGeometry::contentWidth);
    // Every row is one line of 14-unit type 1.8 tall with 7 above and below
    // and a border of 1; a page may end once a row's text is on it.
    const QList<double> breaks = table.pageBreaks();
    // The header and two rows give two breaks, as no break is listed after the last row. The
    // second lies one row further on, 25.2 + 15 = 40.2; if the long note wrapped, the gap would
    // grow by another line of 25.2.
    ASSERT_EQ(breaks.size(), 2);
    EXPECT_NEAR(breaks[0], 1 + 14 * 1.8 + 7, 0.05);
    EXPECT_NEAR(breaks[1] - breaks[0], 14 * 1.8 + 15, 0.05);
}

class ExportPreviewTest : public UiFixture {
protected:
    // Gives the preview a fixed size and a page width of 300, then handles pending events so that
    // pages, sheets and arrows are in place when a test looks at them.
    void show(const QString &markdown, ExportPreview::Axis axis = ExportPreview::Axis::horizontal)
    {
        preview.resize(700, 500);
        preview.setInputs(markdown, 300, axis);
        preview.show();
        QApplication::processEvents();
    }
    // The empty line after each paragraph makes it a block of its own, so pages can break between
    // paragraphs.
    static QString longText(int paragraphs)
    {
        QString text;
        for (int i = 0; i < paragraphs; ++i)
            text += u"Paragraph %1 with enough words to take a line or two of the page when it is laid out.\n\n"_s
                        .arg(i);
        return text;
    }
    // Collects the sheets in page order, counting up from 0 until a name is not found. A gap in
    // the numbering would end the list early.
    QList<QWidget *> sheets() const
    {
        QList<QWidget *> found;
        for (int i = 0;; ++i) {
            auto *sheet = preview.findChild<QWidget *>(u"export-page-"_s + QString::number(i));
            if (!sheet)
                return found;
            found.append(sheet);
        }
    }

    ExportPreview preview;
};

TEST_F(ExportPreviewTest, AnEmptyNoteIsOneBlankPageWithoutArrows)
{
    // An empty text still gives a page, and with nothing to scroll to neither arrow is shown.
    show(u""_s);
    EXPECT_EQ(preview.pages().size(), 1);
    EXPECT_EQ(sheets().size(), 1);
    EXPECT_FALSE(preview.leftArrow()->isVisible());
    EXPECT_FALSE(preview.rightArrow()->isVisible());
}

TEST_F(ExportPreviewTest, ALongNoteSpreadsOverPagesThatTheArrowsAndWheelBrowse)
{
    show(longText(60));
    ASSERT_GE(preview.pages().size(), 2);
    EXPECT_EQ(sheets().size(), preview.pages().size());
    double total = 0;
    for (double h : preview.blockHeights())
        total += h;
    // The text is taller than one page, so more than one page is really needed.
    EXPECT_GT(total, ExportPageGeometry::contentHeight);
    // Only the space below a page's last paragraph may run past its text.
    for (const ExportPageSlice &page : preview.pages())
        EXPECT_LE(page.total, ExportPageGeometry::contentHeight + 14);

    // At the start only the right arrow offers a way on.
    EXPECT_FALSE(preview.leftArrow()->isVisible());
    EXPECT_TRUE(preview.rightArrow()->isVisible());

    QScrollBar *bar = preview.scrollArea()->horizontalScrollBar();
    QWidget *viewport = preview.scrollArea()->viewport();
    // A plain mouse wheel turns vertically, yet the pages lie side by side: a notch of -120 down
    // must move the horizontal bar 120 to the right.
    QWheelEvent down(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    EXPECT_EQ(bar->value(), 120);
    EXPECT_TRUE(preview.leftArrow()->isVisible());

    bar->setValue(bar->maximum());
    // The same event at the end of the bar must leave it there.
    QApplication::sendEvent(viewport, &down);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(preview.rightArrow()->isVisible());

    // Switching the axis stacks the pages and drops the arrows.
    preview.setInputs(longText(60), 300, ExportPreview::Axis::vertical);
    QApplication::processEvents();
    EXPECT_FALSE(preview.leftArrow()->isVisible());
    EXPECT_FALSE(preview.rightArrow()->isVisible());
    preview.setInputs(longText(60), 300, ExportPreview::Axis::horizontal);
    QApplication::processEvents();
    // The bar stood at its maximum before the axis changed; coming back to the horizontal axis
    // starts again at the first page.
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ExportPreviewTest, ANewWidthRescalesWithoutMovingBlocksBetweenPages)
{
    show(longText(30));
    const QList<ExportPageSlice> pages = preview.pages();
    const int narrow = sheets().first()->width();
    preview.setInputs(longText(30), 450, ExportPreview::Axis::horizontal);
    QApplication::processEvents();
    // Blocks are divided by the size of the paper, not of the preview, so going from 300 to 450
    // enlarges the sheets and leaves the slices equal.
    EXPECT_EQ(preview.pages(), pages);
    EXPECT_GT(sheets().first()->width(), narrow);
}

TEST_F(ExportPreviewTest, EveryBlockKindTakesItsPlace)
{
    show(u"# Title\n\n## Two\n\n### Three\n\n#### Four\n\nText\n\n> quote\n\n```\ncode\nmore\n```\n\n---\n\n"
         "- item\n1. one\n- [x] done\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n![](missing.png)\n\n$$\nx^2\n$$\n"_s);
    const QList<double> heights = preview.blockHeights();
    // Headings are 0 to 3, then text, quote, code, rule, three list items, table, picture and
    // formula. Each list item is a block of its own, and the indices used below depend on this
    // order.
    ASSERT_EQ(heights.size(), 14);
    for (int i = 0; i < heights.size(); ++i) {
        if (i == 12) // a picture that is not there takes only its margin
            EXPECT_LT(heights[i], 20) << i;
        else
            EXPECT_GT(heights[i], 0) << i;
    }
    EXPECT_GT(heights[0], heights[3]); // a first-level heading outweighs a fourth-level one
    EXPECT_EQ(heights[7], 31);         // a rule: a line with 22 above (8 beyond the code's 14) and below
}

// The darkest red channel painted by block: the text colour (#1C1C1E) is far
// darker than the fallback grey (#5C5C63) a formula shows until typeset.
int darkestInk(ExportBlock &block)
{
    // layout() must come before paint(): it sets the block for a width of 560 and returns the
    // height the image needs. Laying out on each call also lets a formula typeset in the meantime
    // take its new size.
    QImage image(600, int(block.layout(560)) + 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    block.paint(painter);
    // Painting has to be finished before the pixels are read.
    painter.end();
    // White is 255, so a block that paints nothing returns 255.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qRed(image.pixel(x, y)));
    }
    return darkest;
}

TEST(ExportBlockMath, AnInlineFormulaShowsItsTexUntilTypesetThenTheFormulaInTheTextColour)
{
    MathTypesetter &typesetter = MathTypesetter::instance();
    typesetter.setEngineFactoryForTesting({});
    const QList<MdBlock> blocks = parseMarkdownBlocks(u"$\\alpha^2 + \\beta$"_s);
    ASSERT_EQ(blocks.size(), 1);
    ExportBlock block(blocks.first());
    // Nothing has waited for the engine yet, so this paints the fallback. The lower bound shows
    // that the dark text colour is absent, the upper one that the image is not blank.
    const int before = darkestInk(block);
    EXPECT_GE(before, 0x50) << "the TeX in the fallback grey";
    EXPECT_LT(before, 0xC0) << "something is drawn";

    QSignalSpy typeset(&typesetter, &MathTypesetter::typeset);
    // The signal may come for another formula, so the state is looked up again after each one. A
    // wait of 60 seconds without a signal fails the test instead of hanging it.
    while (typesetter.lookup(u"\\alpha^2 + \\beta"_s, false).state == MathTypesetter::State::pending)
        ASSERT_TRUE(typeset.wait(60000)) << "the math engine never answered";
    ASSERT_EQ(typesetter.lookup(u"\\alpha^2 + \\beta"_s, false).state, MathTypesetter::State::ready);
    EXPECT_LT(darkestInk(block), 0x40) << "the typeset formula in the text colour";
    typesetter.setEngineFactoryForTesting({});
}

} // namespace
