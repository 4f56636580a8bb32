/*
 * Checks the block level of the Markdown code: splitting a text into typed blocks, reading and
 * rewriting the attributes behind an image, splitting table rows and listing headings.
 * Parameterised suites pair a named input with its expected result, and small builders make the
 * expected MdBlock values. Many expectations turn on two source offsets in UTF-16 units: srcStart,
 * where a block begins, and contentStart, where its content begins after the marker. The last test
 * sends long runs of markers through the block parser, the inline parser and the heading list.
 */
#include "app/data/markdown/inline_markdown.h"
#include "app/data/markdown/markdown_blocks.h"

#include "tests/data/markdown_printers.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// A paragraph has no marker, so both offsets are the same.
MdBlock paragraph(const QString &text, qsizetype at)
{
    return MdBlock{.type = MdType::paragraph, .text = text, .srcStart = at, .contentStart = at};
}

// For kinds with a marker, the offsets differ by what precedes the content: "## Title ##" has 0
// and 3. Indentation is treated differently by kind. "  - item" starts at its dash with 2 and 4,
// while "  > q" starts at the line start with 0 and 4. For a formula, contentStart is right after
// the dollars even when blanks follow that are trimmed from the text.
MdBlock block(MdType type, const QString &text, qsizetype srcStart, qsizetype contentStart)
{
    return MdBlock{.type = type, .text = text, .srcStart = srcStart, .contentStart = contentStart};
}

// The content starts on the line after the opening fence, so the info text counts towards the
// offset: a fence line of 12 characters and its line break give 13. A fence with no line after it
// has contentStart 0.
MdBlock code(const QString &text, const QString &lang, qsizetype srcStart, qsizetype contentStart)
{
    return MdBlock{
        .type = MdType::code, .text = text, .lang = lang, .srcStart = srcStart, .contentStart = contentStart};
}

// A rule has no content, and its contentStart is 0 wherever it stands in the text.
MdBlock rule(qsizetype at)
{
    return MdBlock{.type = MdType::hr, .srcStart = at, .contentStart = 0};
}

// The text is the file name without its folder. As with a rule, contentStart is 0 and does not
// point into the source.
MdBlock image(const QString &name, qsizetype at)
{
    return MdBlock{.type = MdType::image, .text = name, .srcStart = at, .contentStart = 0};
}

// The first row is the header. The separator line is not among the rows but supplies the
// alignments, one per column. Both offsets point at the header's first non-blank character, so an
// indented " | a |" has 1.
MdBlock table(QList<QStringList> rows, QList<MdAlign> aligns, qsizetype at)
{
    return MdBlock{.type = MdType::table, .rows = rows, .aligns = aligns, .srcStart = at, .contentStart = at};
}

struct BlocksCase {
    // Becomes part of the test's name, so it must be unique within the suite and contain only
    // letters, digits and underscores, without spaces.
    const char *name;
    QString markdown;
    QList<MdBlock> expected;
};

class BlocksTest : public testing::TestWithParam<BlocksCase> {};

TEST_P(BlocksTest, ParsesBlocksWithOffsets)
{
    // Whole lists are compared, so a missing or additional block fails as well as a wrong field.
    EXPECT_EQ(parseMarkdownBlocks(GetParam().markdown), GetParam().expected);
}

const MdAlign L = MdAlign::left;
const MdAlign C = MdAlign::center;
const MdAlign R = MdAlign::right;

// The rows sit on the borders between kinds. A quote line loses its marker and at most one space,
// so "  >  c" leaves " c"; the three quoted lines take 4 + 3 + 7 characters, which puts the next
// paragraph at 14. Table rows are fitted to the header's width: short ones get empty cells, long
// ones lose the extra. A list number may reach the largest qint64, while one more turns the line
// into a paragraph. Fences and formulas left open run to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Markdown, BlocksTest,
    testing::Values(
        BlocksCase{"EmptyText", u""_s, {}}, BlocksCase{"BlankLinesOnly", u"  \n\t\n"_s, {}},
        BlocksCase{"DashesUnderTitleAreARule", u"Title\n---"_s, {paragraph(u"Title"_s, 0), rule(6)}},
        BlocksCase{"IndentedRule", u"  ***\n___"_s, {rule(2), rule(6)}},
        BlocksCase{"ImageLineInsideParagraph", u"para\n![](a.png)"_s, {paragraph(u"para\n![](a.png)"_s, 0)}},
        BlocksCase{"ImageLineAfterBlank", u"para\n\n![](a.png)"_s, {paragraph(u"para"_s, 0), image(u"a.png"_s, 6)}},
        BlocksCase{"SevenHashesAreAParagraph", u"#######  x"_s, {paragraph(u"#######  x"_s, 0)}},
        BlocksCase{"HashTagIsAParagraph", u"#tag"_s, {paragraph(u"#tag"_s, 0)}},
        BlocksCase{"ClosingHashesStayInHeading", u"## Title ##"_s, {block(MdType::h2, u"Title ##"_s, 0, 3)}},
        BlocksCase{"HeadingLevels",
                   u"# a\n  ###### f  "_s,
                   {block(MdType::h1, u"a"_s, 0, 2), block(MdType::h6, u"f"_s, 6, 13)}},
        BlocksCase{"IndentedBullet", u"  - item"_s, {block(MdType::bullet, u"item"_s, 2, 4)}},
        BlocksCase{"IndentedQuoteStartsAtLineStart", u"  > q"_s, {block(MdType::quote, u"q"_s, 0, 4)}},
        BlocksCase{"QuoteTakesMarkedLines",
                   u"> a\n>b\n  >  c\nd"_s,
                   {block(MdType::quote, u"a\nb\n c"_s, 0, 2), paragraph(u"d"_s, 14)}},
        BlocksCase{"FenceLanguageIsFirstWordLowered",
                   u"```JS  extra\nlet a;\n```\nafter"_s,
                   {code(u"let a;"_s, u"js"_s, 0, 13), paragraph(u"after"_s, 24)}},
        BlocksCase{"FenceWithoutInfo", u"```\n  x  \n```"_s, {code(u"  x  "_s, u""_s, 0, 4)}},
        BlocksCase{"UnclosedFenceTakesTheRest",
                   u"text\n```py\na\n\n# not a heading"_s,
                   {paragraph(u"text"_s, 0), code(u"a\n\n# not a heading"_s, u"py"_s, 5, 11)}},
        BlocksCase{"FenceAtEndOfText", u"```"_s, {code(u""_s, u""_s, 0, 0)}},
        BlocksCase{"IndentedClosingFenceCloses",
                   u"  ```\na\n   ``` trailing\nb"_s,
                   {code(u"a"_s, u""_s, 0, 6), paragraph(u"b"_s, 24)}},
        BlocksCase{"OneLineFormula", u"$$x$$"_s, {block(MdType::math, u"x"_s, 0, 2)}},
        BlocksCase{"FourDollarsOpenASpanningFormula", u"$$$$\ny\n$$"_s, {block(MdType::math, u"$$\ny"_s, 0, 2)}},
        BlocksCase{"SpanningFormulaKeepsInnerLinesRaw",
                   u" $$ a\n  b \n c $$\nd"_s,
                   {block(MdType::math, u"a\n  b \nc"_s, 1, 3), paragraph(u"d"_s, 17)}},
        BlocksCase{"UnclosedFormulaTakesTheRest", u"$$\nx\n\ny"_s, {block(MdType::math, u"x\n\ny"_s, 0, 2)}},
        BlocksCase{"TableCellsAreFittedAndEscaped",
                   u"| a | b |\n|:--|--:|\n| 1 |\n| 1 | 2 | 3 |\n| a \\| b | c |\n\n| x |"_s,
                   {table({{u"a"_s, u"b"_s}, {u"1"_s, u""_s}, {u"1"_s, u"2"_s}, {u"a | b"_s, u"c"_s}}, {L, R}, 0),
                    paragraph(u"| x |"_s, 56)}},
        BlocksCase{"LineWithoutBarEndsTable",
                   u" | a |\n|---|\nplain"_s,
                   {table({{u"a"_s}}, {L}, 1), paragraph(u"plain"_s, 13)}},
        BlocksCase{"SeparatorAlignments",
                   u"a | b | c | d\n:- | -:\t| :-: |-"_s,
                   {table({{u"a"_s, u"b"_s, u"c"_s, u"d"_s}}, {L, R, C, L}, 0)}},
        BlocksCase{"SeparatorCellMustBeDashes", u"| a |\n| x-y |"_s, {paragraph(u"| a |\n| x-y |"_s, 0)}},
        BlocksCase{
            "TodoItems",
            u"- [X] done\n* [ ]\n+ [x]tight"_s,
            {MdBlock{.type = MdType::todo, .text = u"done"_s, .checked = true, .srcStart = 0, .contentStart = 6},
             block(MdType::todo, u""_s, 11, 16),
             MdBlock{.type = MdType::todo, .text = u"tight"_s, .checked = true, .srcStart = 17, .contentStart = 22}}},
        BlocksCase{
            "OrderedItems",
            u"3) three\n 10. ten  "_s,
            {MdBlock{.type = MdType::ordered, .text = u"three"_s, .number = 3, .srcStart = 0, .contentStart = 3},
             MdBlock{.type = MdType::ordered, .text = u"ten"_s, .number = 10, .srcStart = 10, .contentStart = 14}}},
        BlocksCase{"LargestListNumber",
                   u"9223372036854775807. max"_s,
                   {MdBlock{.type = MdType::ordered,
                            .text = u"max"_s,
                            .number = std::numeric_limits<qint64>::max(),
                            .srcStart = 0,
                            .contentStart = 21}}},
        // A number past 64 bits once wrapped into a negative item number.
        BlocksCase{
            "ListNumberTooLargeStaysText",
            u"9223372036854775808. big\n99999999999999999999) bigger\n1. one"_s,
            {paragraph(u"9223372036854775808. big"_s, 0), paragraph(u"99999999999999999999) bigger"_s, 25),
             MdBlock{.type = MdType::ordered, .text = u"one"_s, .number = 1, .srcStart = 54, .contentStart = 57}}},
        BlocksCase{"ParagraphKeepsIndentDropsTrailingSpace",
                   u"a  \n  b\t\n-not a bullet\n#nor heading"_s,
                   {paragraph(u"a\n  b\n-not a bullet\n#nor heading"_s, 0)}},
        BlocksCase{"ParagraphStopsBeforeOtherBlocks",
                   u"p\n# h\np\n> q\np\n- b\np\n2. o\np\n$$x$$\np\n```\n```\np\n| t |\n|---|"_s,
                   {paragraph(u"p"_s, 0), block(MdType::h1, u"h"_s, 2, 4), paragraph(u"p"_s, 6),
                    block(MdType::quote, u"q"_s, 8, 10), paragraph(u"p"_s, 12), block(MdType::bullet, u"b"_s, 14, 16),
                    paragraph(u"p"_s, 18),
                    MdBlock{.type = MdType::ordered, .text = u"o"_s, .number = 2, .srcStart = 20, .contentStart = 23},
                    paragraph(u"p"_s, 25), block(MdType::math, u"x"_s, 27, 29), paragraph(u"p"_s, 33),
                    code(u""_s, u""_s, 35, 39), paragraph(u"p"_s, 43), table({{u"t"_s}}, {L}, 45)}},
        BlocksCase{"CrLfKeepsCarriageReturnOnlyInRawLines",
                   u"# H\r\n- a\r\n```\r\ncode\r\n```\r\n> q\r\n$$\r\nx\r\n$$\r\npara\r\n"_s,
                   {block(MdType::h1, u"H"_s, 0, 2), block(MdType::bullet, u"a"_s, 5, 7),
                    code(u"code\r"_s, u""_s, 10, 15), block(MdType::quote, u"q\r"_s, 26, 28),
                    block(MdType::math, u"x"_s, 31, 33), paragraph(u"para"_s, 42)}},
        BlocksCase{"SurrogatePairsCountAsTwoUnits",
                   u"# 😀 a\n- 😀"_s,
                   {block(MdType::h1, u"😀 a"_s, 0, 2), block(MdType::bullet, u"😀"_s, 7, 9)}}),
    [](const testing::TestParamInfo<BlocksCase> &info) { return std::string(info.param.name); });

struct ImageCase {
    const char *name;
    QString line;
    QString text;
    // A share of the full width from 0.2 to 1.0, or empty when the line gives no readable
    // percentage.
    std::optional<double> width;
    MdAlign align;
    // Empty for a still picture; otherwise the video's file name, from the attribute or from the
    // image target itself.
    std::optional<QString> video;
};

class ImageLineTest : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageLineTest, ReadsAttributeBlock)
{
    const ImageCase &c = GetParam();
    // Designated initializers must follow the order in which MdBlock declares its members, so a
    // new field has to be slotted in at its place.
    const MdBlock expected{.type = MdType::image,
                           .text = c.text,
                           .widthFactor = c.width,
                           .align = c.align,
                           .video = c.video,
                           .srcStart = 0,
                           .contentStart = 0};
    EXPECT_EQ(parseMarkdownBlocks(c.line), QList<MdBlock>{expected});
}

// Percentages become factors and are clamped: 150% is 1.5 and ends as 1.0, 5% is 0.05 and ends as
// 0.2. A width without a percent sign or without a number counts as absent, and an unknown
// alignment falls back to centre. Keys and alignment values ignore case, and the later of two
// equal keys wins. A video attribute takes precedence over a video name in the target.
INSTANTIATE_TEST_SUITE_P(
    Markdown, ImageLineTest,
    testing::Values(
        ImageCase{"WidthAndAlign", u"![](imgs/a.png){width=50% align=right}"_s, u"a.png"_s, 0.5, R, {}},
        ImageCase{"WidthClampedHigh", u"![](a.png){width=150%}"_s, u"a.png"_s, 1.0, C, {}},
        ImageCase{"WidthClampedLow", u"![](a.png) {width=5%,align=left}"_s, u"a.png"_s, 0.2, L, {}},
        ImageCase{"WidthWithoutPercentIgnored", u"![](a.png){width=50}"_s, u"a.png"_s, {}, C, {}},
        ImageCase{"UnreadableWidthIgnored", u"![](a.png){width=abc% align=middle}"_s, u"a.png"_s, {}, C, {}},
        ImageCase{"LaterKeyWins", u"![](a.png){WIDTH=30% width=60% align=left align=RIGHT}"_s, u"a.png"_s, 0.6, R, {}},
        ImageCase{"NoAttributeBlock", u"![alt](a.png)"_s, u"a.png"_s, {}, C, {}},
        ImageCase{"VideoFromName", u"![](media/clip.MOV)"_s, u"clip.MOV"_s, {}, C, u"clip.MOV"_s},
        ImageCase{"VideoAttributeWinsOverName", u"![](clip.mp4){video=v.mp4}"_s, u"clip.mp4"_s, {}, C, u"v.mp4"_s},
        ImageCase{"PosterWithVideo", u"![](poster.png){width=40% video=v_1.webm}"_s, u"poster.png"_s, 0.4, C,
                  u"v_1.webm"_s}),
    [](const testing::TestParamInfo<ImageCase> &info) { return std::string(info.param.name); });

// An absent width is an empty optional and not 1.0, so it can be told apart from an explicit full
// width. For the video, no attribute block, an empty one and one without the key all give the same
// empty result.
TEST(ImageStyle, AbsentAttributesGiveDefaults)
{
    EXPECT_EQ(parseImageStyle(std::nullopt), std::make_pair(MdAlign::center, std::optional<double>()));
    EXPECT_EQ(parseImageVideo(std::nullopt), std::nullopt);
    EXPECT_EQ(parseImageVideo(u""_s), std::nullopt);
    EXPECT_EQ(parseImageVideo(u"width=50%"_s), std::nullopt);
}

TEST(ImageStyle, NotANumberWidthIsFullWidth)
{
    // The text "nan" reads as a number, but comparisons with it are false, so clamping alone would
    // not bring it into range. It needs a case of its own, with 1.0 as the result.
    EXPECT_EQ(parseImageStyle(u"width=nan%"_s).second, 1.0);
}

// Plain decimal widths are read without QString::toDouble; the result must
// be the one it gives, to the last bit.
TEST(ImageStyle, WidthsReadAsToDoubleReadsThem)
{
    // Spellings at the edge of plain decimal: signs, exponents, a missing digit on one side of the
    // point, two points, hexadecimal, infinity, full-width digits and stray percent signs. Their
    // results are computed below instead of being listed here.
    QStringList values{u"50"_s,
                       u"050"_s,
                       u"62.5"_s,
                       u"33.333333333333333333"_s,
                       u"99.99999999999999999"_s,
                       u"20.000000000000001"_s,
                       u"1e2"_s,
                       u"5E1"_s,
                       u"+50"_s,
                       u"-50"_s,
                       u"50."_s,
                       u".5"_s,
                       u"5.5.5"_s,
                       u"0x32"_s,
                       u"inf"_s,
                       u"INF"_s,
                       u"５０"_s,
                       u"50%%"_s,
                       u"%50"_s};
    // The fixed seed repeats the same digits on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 2000; ++i) {
        // The whole part runs from 20 to 99, so the factor stays within 0.2 and 1.0 and clamping
        // cannot hide a difference in the last bits.
        QString value = QString::number(20 + i % 80) + u'.';
        // Counts down to 0 inclusive, which gives 1 to 25 decimals. The longer ones hold more
        // digits than a double can, so rounding is tested too.
        for (int n = i % 25; n >= 0; --n)
            value += QChar(u'0' + digit(random));
        values.append(value);
    }
    for (const QString &value : values) {
        bool ok = false;
        const double number = QString(value).toLower().remove(u'%').toDouble(&ok);
        std::optional<double> expected;
        if (ok)
            expected = std::isnan(number) ? 1.0 : std::clamp(number / 100.0, 0.2, 1.0);
        // The percent sign is added here because a width without one is ignored. The doubles are
        // compared exactly, with no tolerance.
        EXPECT_EQ(parseImageStyle(u"width="_s + value + u'%').second, expected) << value.toStdString();
    }
}

struct ApplyCase {
    const char *name;
    QString markdown;
    // The image target as it stands between the parentheses, which selects the image to rewrite.
    QString source;
    MdAlign align;
    // A factor, not a percentage: 0.5 is written to the text as 50%.
    double width;
    QString expected;
};

class ApplyImageStyleTest : public testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyImageStyleTest, RewritesFirstMatchingImage)
{
    const ApplyCase &c = GetParam();
    EXPECT_EQ(applyImageStyle(c.markdown, c.source, c.align, c.width), c.expected);
}

// The new block holds width, alignment and then a kept video; other old attributes are dropped.
// Percentages are rounded to whole numbers, so 0.456 becomes 46% and 0.125, which is 12.5%,
// becomes 13%. Blanks before an old block go with it, and later images with the same target stay
// as they are. The source is compared literally: read as a pattern, "a+b.png" would also match
// "aab.png". Without a matching image the text comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Markdown, ApplyImageStyleTest,
    testing::Values(ApplyCase{"KeepsVideoDropsOthers", u"![a](x.png){width=30% video=v.mp4 foo=1}"_s, u"x.png"_s, R,
                              0.456, u"![a](x.png){width=46% align=right video=v.mp4}"_s},
                    ApplyCase{"AppendsMissingBlockMidLine", u"see ![](p.png) here"_s, u"p.png"_s, L, 0.5,
                              u"see ![](p.png){width=50% align=left} here"_s},
                    ApplyCase{"ReplacesSpaceBeforeOldBlock", u"![](p.png)  {align=left}\n![](p.png)"_s, u"p.png"_s, C,
                              0.125, u"![](p.png){width=13% align=center}\n![](p.png)"_s},
                    ApplyCase{"SourceIsLiteralText", u"![](aab.png) ![](a+b.png)"_s, u"a+b.png"_s, R, 1.0,
                              u"![](aab.png) ![](a+b.png){width=100% align=right}"_s},
                    ApplyCase{"MissingSourceLeavesText", u"![](a.png){width=30%}"_s, u"b.png"_s, R, 0.5,
                              u"![](a.png){width=30%}"_s}),
    [](const testing::TestParamInfo<ApplyCase> &info) { return std::string(info.param.name); });

// A lone bar still gives one empty cell, not an empty list. In the last check, removing the outer
// bars leaves an escaped bar, "a", a bar, "b" and a backslash. The escaped bar joins the first
// cell as "|a", and the backslash, with nothing left to escape, stays in the second.
TEST(SplitTableRow, EdgeCells)
{
    EXPECT_EQ(splitTableRow(u"|"_s), QStringList{u""_s});
    EXPECT_EQ(splitTableRow(u"  a |  | b\\|c  "_s), (QStringList{u"a"_s, u""_s, u"b|c"_s}));
    // The outer bars go first, so an escape cannot keep the last one.
    EXPECT_EQ(splitTableRow(u"|\\|a|b\\|"_s), (QStringList{u"|a"_s, u"b\\"_s}));
}

TEST(MarkdownHeadings, ListsLevelsOneToThreeWithoutMarkup)
{
    // The third value is the source offset of the first hash, past any indentation: the lines
    // before "## Two" take 12 + 7 + 9 = 28 characters, and "### 3" is indented by two after 35.
    // The level 4 heading is left out, and so is the one whose text is blank once its bold markers
    // are gone.
    const QList<MdHeading> expected{{1, u"A b"_s, 0}, {2, u"Two"_s, 28}, {3, u"3"_s, 37}};
    EXPECT_EQ(markdownHeadings(u"# **A** `b`\n#### D\n# **  **\n## Two\n  ### 3"_s), expected);
}

TEST(MarkdownHeadings, OnlyHeadingBlocksCountWhateverTheBlocksAroundThem)
{
    struct Case {
        const char *name;
        QString markdown;
        QList<std::pair<int, QString>> headings; // level, text (found at "#"s + text)
    };
    const std::vector<Case> cases{
        {"a fence hides its lines", u"```\n# not one\n```\n# After"_s, {{1, u"After"_s}}},
        {"an open fence runs to the end", u"# Before\n```\n# not one"_s, {{1, u"Before"_s}}},
        {"a formula hides its lines", u"$$\n# not one\n$$\n## After"_s, {{2, u"After"_s}}},
        {"a quoted heading is a quote", u"> # quoted\n### Real"_s, {{3, u"Real"_s}}},
        {"a heading line ends a paragraph", u"text\n## Breaks\nmore"_s, {{2, u"Breaks"_s}}},
        {"table cells and items are no headings", u"| # a |\n|---|\n| # b |\n- # c\n1. # d\n# Last"_s,
         {{1, u"Last"_s}}},
    };
    for (const Case &c : cases) {
        QList<MdHeading> expected;
        // The offset is searched for instead of counted by hand. This works only if the hashes,
        // the space and the text first occur at the real heading, so a new row must not repeat
        // that string earlier, for example inside a fence.
        for (const auto &[level, text] : c.headings)
            expected.append({level, text, c.markdown.indexOf(QString(level, u'#') + u' ' + text)});
        EXPECT_EQ(markdownHeadings(c.markdown), expected) << c.name;
    }
}

TEST(MdEnums, DiagnosticNames)
{
    QString printed;
    // The temporary QDebug has finished writing to the string when the statement ends. It puts
    // spaces between values by itself, and the trimming in the comparison drops any at the ends.
    QDebug(&printed) << MdType::todo << MdAlign::right;
    EXPECT_EQ(printed.trimmed(), u"MdType.todo MdAlign.right"_s);
    EXPECT_EQ(mdAlignName(MdAlign::center), u"center"_s);
}

// Hostile input: long runs of markers that a backtracking or rescanning
// parser would chew on for a long time. Finishing at all is the check.
TEST(MarkdownBlocks, PathologicalInputFinishes)
{
    // Each input repeats one hurdle: mixed inline openers behind a quote, fence lines, table rows
    // without a separator, formula lines, stacked bullets, unclosed links and images, list numbers
    // without a space, and bullets alternating with paragraphs.
    const QList<QString> inputs{
        u"> - [ ] **`*[$|~~"_s.repeated(3000),
        u"```\n"_s.repeated(12500),
        u"| a |\n"_s.repeated(8000),
        u"$$\n"_s.repeated(16000),
        u"* "_s.repeated(25000) + u"x"_s,
        (u"[a"_s.repeated(12500) + u"\n"_s).repeated(2),
        u"![]("_s.repeated(12500),
        u"1."_s.repeated(25000),
        u"- a\np\n"_s.repeated(8000),
    };
    for (const QString &input : inputs) {
        // Counts the inline runs of all blocks, so the results of both parsers enter the check at
        // the end.
        qsizetype runs = 0;
        const QList<MdBlock> blocks = parseMarkdownBlocks(input);
        // Inline parsing gets the text of each block, as a long block is where unclosed inline
        // markers pile up.
        for (const MdBlock &b : blocks)
            runs += parseInline(b.text).size();
        // Its result is not looked at; the call only has to return.
        markdownHeadings(input);
        // A loose check on purpose-built input: none of the texts is blank, so at least one block
        // must come out.
        EXPECT_GT(blocks.size() + runs, 0);
    }
}

} // namespace
