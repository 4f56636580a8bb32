/*
 * Checks the conversion between Markdown text and a note's list of blocks in both directions, and
 * the title and plain text taken from Markdown. Small builders make the blocks, and tables of
 * named cases run through one parameterised test per function. The audio line depends on the
 * interface language, which is program-wide state, so that test sets it through a guard that puts
 * the old value back. The last test feeds long runs of repeated markers to the converters.
 */
#include "app/common/tr.h"
#include "app/data/markdown/markdown_convert.h"

#include "tests/data/data_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Bold ranges hold a start and an exclusive end: {4, 8} in "Buy milk" covers "milk". The kind is
// left unset, so these cases rely on DocBlock's default kind being plain text.
DocBlock text(const QString &t, QList<BoldRange> bold = {})
{
    return DocBlock{.text = t, .bold = bold};
}

DocBlock item(BlockKind kind, const QString &t, bool checked = false)
{
    return DocBlock{.kind = kind, .checked = checked, .text = t};
}

DocBlock picture(const QString &name)
{
    return DocBlock{.kind = BlockKind::Image, .image = name};
}

// Switches the interface language for one test and back.
class LanguageGuard {
public:
    // The old language is read in the initializer list, before the body overwrites it; the other
    // way round the destructor would restore the wrong value.
    explicit LanguageGuard(bool english)
        : m_was(isEnglishShown())
    {
        setEnglishShown(english);
    }
    // Runs on an early return from a failed ASSERT too, so one failing test does not change the
    // language for the tests after it.
    ~LanguageGuard() { setEnglishShown(m_was); }

private:
    bool m_was;
};

// The name becomes the suffix of the GoogleTest case, so it must be unique within its suite and
// hold just letters, digits or underscores.
struct ToMarkdownCase {
    const char *name;
    QList<DocBlock> blocks;
    QString expected;
};

class DocToMarkdownTest : public testing::TestWithParam<ToMarkdownCase> {};

TEST_P(DocToMarkdownTest, WritesOneLinePerBlock)
{
    EXPECT_EQ(docToMarkdown(NoteDoc(GetParam().blocks)), GetParam().expected);
}

// Numbers are worked out while writing: an image between ordered items lets the count run on (1,
// 2, image, 3), while a bullet, a to-do or a text block starts it again at 1. Bold ranges are
// joined before the marks go in, so {0, 3} and {2, 5} become 0 to 5, and touching ranges share one
// pair of marks. Range ends are cut to the text: {1, 10} in "abc" marks "bc".
INSTANTIATE_TEST_SUITE_P(
    Convert, DocToMarkdownTest,
    testing::Values(
        ToMarkdownCase{"MixedMemo",
                       {text(u"Buy milk"_s, {{4, 8}}), item(BlockKind::Todo, u"call"_s, true),
                        item(BlockKind::Ordered, u"x"_s), item(BlockKind::Ordered, u"y"_s), picture(u"a.png"_s),
                        item(BlockKind::Ordered, u"z"_s)},
                       u"Buy **milk**\n- [x] call\n1. x\n2. y\n![](a.png)\n3. z"_s},
        ToMarkdownCase{"OverlappingBoldMerges", {text(u"abcdef"_s, {{0, 3}, {2, 5}})}, u"**abcde**f"_s},
        ToMarkdownCase{"BoldPastEndIsClamped", {text(u"abc"_s, {{1, 10}})}, u"a**bc**"_s},
        ToMarkdownCase{"AdjacentRangesShareMarks", {text(u"abcd"_s, {{0, 1}, {1, 2}, {3, 4}})}, u"**ab**c**d**"_s},
        ToMarkdownCase{"OtherBlocksRestartNumbering",
                       {item(BlockKind::Ordered, u"a"_s), item(BlockKind::Bullet, u"b"_s),
                        item(BlockKind::Ordered, u"c"_s), item(BlockKind::Todo, u""_s), text(u"t"_s),
                        item(BlockKind::Ordered, u"d"_s)},
                       u"1. a\n- b\n1. c\n- [ ] \nt\n1. d"_s},
        ToMarkdownCase{"NamelessMediaWriteNothing",
                       {text(u"a"_s), picture(u""_s), DocBlock{.kind = BlockKind::Audio}, text(u"b"_s)},
                       u"a\nb"_s},
        ToMarkdownCase{"TrailingBlankLinesDropped", {text(u""_s), text(u"x"_s), text(u"  "_s), text(u""_s)}, u"\nx"_s},
        ToMarkdownCase{"BlankDocIsEmpty", {text(u""_s), text(u" "_s)}, u""_s}),
    [](const testing::TestParamInfo<ToMarkdownCase> &info) { return std::string(info.param.name); });

// Audio does not survive a round trip. It is written as a quote line with a label in the shown
// language, and reading that line back drops the quote mark and gives plain text with the label in
// it.
TEST(DocToMarkdown, AudioLineFollowsLanguage)
{
    const NoteDoc doc({DocBlock{.kind = BlockKind::Audio, .audio = u"rec.m4a"_s}});
    {
        LanguageGuard english(true);
        EXPECT_EQ(docToMarkdown(doc), u"> Audio: rec.m4a"_s);
        EXPECT_EQ(markdownToDoc(docToMarkdown(doc)), NoteDoc({text(u"Audio: rec.m4a"_s)}));
    }
    LanguageGuard chinese(false);
    EXPECT_EQ(docToMarkdown(doc), u"> 录音：rec.m4a"_s);
    EXPECT_EQ(markdownToDoc(docToMarkdown(doc)), NoteDoc({text(u"录音：rec.m4a"_s)}));
}

struct ToDocCase {
    const char *name;
    QString markdown;
    QList<DocBlock> expected;
};

class MarkdownToDocTest : public testing::TestWithParam<ToDocCase> {};

TEST_P(MarkdownToDocTest, ReadsOneBlockPerLine)
{
    EXPECT_EQ(markdownToDoc(GetParam().markdown), NoteDoc(GetParam().expected));
}

// Positions in the expected ranges count after the marks are removed: "a **b** c **d" turns into
// "a b c **d" with bold at {2, 3}, and the last mark stays because it has no partner. A fenced
// line keeps its indent yet still has its bold read. The three-line "$$" formula and the one-line
// form give the same kind of text block, while an empty "$$  $$" gives no block.
INSTANTIATE_TEST_SUITE_P(
    Convert, MarkdownToDocTest,
    testing::Values(
        ToDocCase{"HeadingIsBoldPlainText", u"# **Plan** [doc](note:x)"_s, {text(u"Plan doc"_s, {{0, 8}})}},
        ToDocCase{"HeadingWithoutTextGivesNothing", u"a\n## ![](a.png)\nb"_s, {text(u"a"_s), text(u"b"_s)}},
        ToDocCase{"UnpairedBoldMarkStays", u"a **b** c **d"_s, {text(u"a b c **d"_s, {{2, 3}})}},
        ToDocCase{"EmptyBoldPairGivesNoRange", u"a****b"_s, {text(u"ab"_s)}},
        ToDocCase{"FormulasLoseDollars", u"see $x^2$ and \\$5"_s, {text(u"see x^2 and $5"_s)}},
        ToDocCase{"TableRowsAndRule", u"| a | b |\n|---|:-:|\n---"_s, {text(u"a  b"_s), text(u"——"_s)}},
        ToDocCase{"ImageKeepsBareName",
                  u"![x](<dir/my pic.png?raw=1>){width=50%}\n  ![](b.png#frag)  "_s,
                  {picture(u"my pic.png"_s), picture(u"b.png"_s)}},
        ToDocCase{"QueryAtStartIsKept", u"![](?x)"_s, {picture(u"?x"_s)}},
        ToDocCase{"ListItems",
                  u"- [X] a\n  * [ ] **b**\n+ c\n7) d\n 12. e"_s,
                  {item(BlockKind::Todo, u"a"_s, true),
                   DocBlock{.kind = BlockKind::Todo, .text = u"b"_s, .bold = {{0, 1}}}, item(BlockKind::Bullet, u"c"_s),
                   item(BlockKind::Ordered, u"d"_s), item(BlockKind::Ordered, u"e"_s)}},
        ToDocCase{"HugeListNumberIsDropped", u"99999999999999999999. big"_s, {item(BlockKind::Ordered, u"big"_s)}},
        ToDocCase{"FencedCodeKeepsIndent",
                  u"```js\n  **x** y\n\n```\nz"_s,
                  {text(u"  x y"_s, {{2, 3}}), text(u""_s), text(u"z"_s)}},
        ToDocCase{"Formulas", u"$$\nx\n$$\n$$ y $$\n$$  $$\n$$$"_s, {text(u"x"_s), text(u"y"_s), text(u"$$$"_s)}},
        ToDocCase{
            "BlankLinesInsideKeptTrailingDropped", u"a\n\nb\n\n  \n"_s, {text(u"a"_s), text(u""_s), text(u"b"_s)}},
        ToDocCase{"TrailingImageStays", u"a\n![](p.png)"_s, {text(u"a"_s), picture(u"p.png"_s)}},
        ToDocCase{"EmptyTextIsBlankDoc", u""_s, {}}, ToDocCase{"FenceLinesOnlyIsBlankDoc", u"```\n```"_s, {}}),
    [](const testing::TestParamInfo<ToDocCase> &info) { return std::string(info.param.name); });

TEST(MarkdownToDoc, MemoRoundTrips)
{
    const NoteDoc memo({text(u"Buy milk"_s, {{4, 8}}), item(BlockKind::Todo, u"call"_s, true),
                        item(BlockKind::Todo, u"wait"_s), text(u""_s), item(BlockKind::Bullet, u"b **x**"_s, false),
                        item(BlockKind::Ordered, u"one"_s), item(BlockKind::Ordered, u"two"_s), picture(u"a.png"_s),
                        text(u"end"_s, {{0, 3}})});
    // A literal "**" cannot survive: it reads back as a bold mark.
    QList<DocBlock> blocks = memo.blocks();
    // Index 4 is the bullet "b **x**". Losing the two marks leaves "b x", where x sits at {2, 3};
    // the other blocks must come back unchanged.
    blocks[4] = DocBlock{.kind = BlockKind::Bullet, .text = u"b x"_s, .bold = {{2, 3}}};
    EXPECT_EQ(markdownToDoc(docToMarkdown(memo)), NoteDoc(blocks));
}

struct TextCase {
    const char *name;
    QString markdown;
    QString expected;
};

class MarkdownTitleTest : public testing::TestWithParam<TextCase> {};

TEST_P(MarkdownTitleTest, TakesFirstLineWithContent)
{
    EXPECT_EQ(markdownTitle(GetParam().markdown), GetParam().expected);
}

// The limit of 60 counts code points, not QChars: each emoji is a surrogate pair, so the 61 of
// them take 122 QChars and the expected title 120. Inline markup stays in a title, but outer
// blanks go.
INSTANTIATE_TEST_SUITE_P(Convert, MarkdownTitleTest,
                         testing::Values(TextCase{"SkipsBlankRuleAndFence", u"\n  \n---\n```js\nlet a = 1;"_s,
                                                  u"let a = 1;"_s},
                                         TextCase{"DropsHeadingMarks", u"## Hello"_s, u"Hello"_s},
                                         TextCase{"HashWithoutSpaceStays", u"#Hello"_s, u"#Hello"_s},
                                         TextCase{"KeepsInlineMarkup", u"  **Bold** [x](y)  "_s, u"**Bold** [x](y)"_s},
                                         TextCase{"CutTo60", QString(61, u'a'), QString(60, u'a')},
                                         TextCase{"CutNeverSplitsPairs", u"😀"_s.repeated(61), u"😀"_s.repeated(60)},
                                         TextCase{"NothingSuitable", u"\n***\n```\n"_s, u""_s}),
                         [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

class MarkdownPlainTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(MarkdownPlainTextTest, StripsMarkup)
{
    EXPECT_EQ(markdownPlainText(GetParam().markdown), GetParam().expected);
}

// List numbers are carried as text, which keeps the zeros of "007" and a value too large for 64
// bits. Unlike the conversion to blocks, fenced code here keeps its "**" marks. Removing an image
// at the start of a line leaves the space behind it.
INSTANTIATE_TEST_SUITE_P(
    Convert, MarkdownPlainTextTest,
    testing::Values(
        TextCase{"Lists",
                 u"# T\n\n- [x] done\n- [ ] open\n* item\n2) two\n> q **b**\n![](a.png){width=40% align=left}"_s,
                 u"T\n☑ done\n☐ open\n• item\n2. two\nq b"_s},
        TextCase{"FencedCodeVerbatim", u"```\n**x**\n\n  y\n```\nafter"_s, u"**x**\n\n  y\nafter"_s},
        TextCase{"TrailingBlankCodeDropped", u"a\n```\n\n```"_s, u"a"_s},
        TextCase{"Tables", u"| a | **b** |\n|---|---|\n| [l](u) | `c` |"_s, u"a  b\nl  c"_s},
        TextCase{"Formulas", u"$$ x^2 $$\n$$\n\\frac{a}{b}\n$$"_s, u"x^2\n\\frac{a}{b}"_s},
        TextCase{"InlineMarkupRemoved", u"![](a.png){width=50%} see [link](u) *it* `c` $f$ \\$5 ~~s~~ __u__ a*b*c"_s,
                 u" see link it c f $5 s u a*b*c"_s},
        TextCase{"HeadingThenQuoteMarks", u"  ## > x\n---"_s, u"x"_s},
        TextCase{"NumberKeptAsWritten", u"99999999999999999999. big\n007. bond"_s,
                 u"99999999999999999999. big\n007. bond"_s}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

// Hostile input for the line converters; finishing is the check.
TEST(MarkdownConvert, PathologicalInputFinishes)
{
    // Mostly openers that are never closed. A converter that searches the rest of the text again
    // from each opener does quadratic work or worse here, which shows up as a test that seems to
    // hang, since no time limit is set.
    const QList<QString> inputs{
        u"> - [ ] **`*[$|~~"_s.repeated(3000),
        u"*a"_s.repeated(25000),
        u"$a"_s.repeated(25000),
        u"[a](("_s.repeated(10000),
        u"![]("_s.repeated(12500),
        u"|-"_s.repeated(25000) + u"|"_s,
        u"{width="_s.repeated(7000),
        u"**\n"_s.repeated(16000),
    };
    for (const QString &input : inputs) {
        EXPECT_FALSE(markdownToDoc(input).blocks().isEmpty());
        markdownPlainText(input);
        markdownTitle(input);
    }
}

} // namespace
