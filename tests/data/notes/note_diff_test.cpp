/*
 * Checks two comparisons of note texts: computeLineDiff, which lists lines as same, added or
 * removed, and diffMindMapNodes, which gives the paths of nodes that are new in a Markdown mind
 * map. Tables feed the two parameterised suites. Two plain tests sit on either side of 250000 line
 * pairs, where the line diff changes from alignment to set comparison.
 */
#include "app/data/notes/note_diff.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of DiffLine, outside the unnamed one below.
void PrintTo(const DiffLine &line, std::ostream *os)
{
    // Indexed by the numeric value of the kind, so the order must match the enum; a kind with
    // value 3 would read past the array.
    static const char *const marks[] = {"  ", "+ ", "- "};
    *os << '"' << marks[int(line.kind)] << line.text.toStdString() << '"';
}

namespace {

DiffLine same(const QString &text)
{
    return {DiffLineKind::Same, text};
}

DiffLine added(const QString &text)
{
    return {DiffLineKind::Added, text};
}

DiffLine removed(const QString &text)
{
    return {DiffLineKind::Removed, text};
}

struct LineDiffCase {
    // Becomes part of the test name, so it must be unique in its table and hold no spaces or
    // punctuation.
    const char *name;
    QString oldText;
    QString newText;
    QList<DiffLine> expected;
};

// The instances are registered as Texts/LineDiff, so the plain LineDiff tests below form a
// separate suite and need no parameter.
class LineDiff : public testing::TestWithParam<LineDiffCase> {};

TEST_P(LineDiff, ListsEveryLine)
{
    EXPECT_EQ(computeLineDiff(GetParam().oldText, GetParam().newText), GetParam().expected);
}

// An empty text has no lines, but a final line feed opens an empty one: "a\n" against "a" shows a
// removed "". CR LF equals LF, while a trailing space makes a line differ.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineDiff,
    testing::Values(
        LineDiffCase{"BothEmpty", u""_s, u""_s, {}},
        LineDiffCase{"AllAdded", u""_s, u"a\nb"_s, {added(u"a"_s), added(u"b"_s)}},
        LineDiffCase{"AllRemoved", u"a\nb"_s, u""_s, {removed(u"a"_s), removed(u"b"_s)}},
        LineDiffCase{"RemovalBeforeAddition",
                     u"a\nb\nc"_s,
                     u"a\nx\nc"_s,
                     {same(u"a"_s), removed(u"b"_s), added(u"x"_s), same(u"c"_s)}},
        LineDiffCase{"FinalLineFeedsMatch", u"a\n"_s, u"a\n"_s, {same(u"a"_s), same(u""_s)}},
        LineDiffCase{"FinalLineFeedIsALine", u"a\n"_s, u"a"_s, {same(u"a"_s), removed(u""_s)}},
        LineDiffCase{"CrLfEqualsLf", u"a\r\nb\r\n"_s, u"a\nb\n"_s, {same(u"a"_s), same(u"b"_s), same(u""_s)}},
        LineDiffCase{"InsertionKeepsAlignment",
                     u"a\nb"_s,
                     u"x\na\ny\nb\nz"_s,
                     {added(u"x"_s), same(u"a"_s), added(u"y"_s), same(u"b"_s), added(u"z"_s)}},
        LineDiffCase{"ExactTextComparison", u"a \nA"_s, u"a\nA"_s, {removed(u"a "_s), added(u"a"_s), same(u"A"_s)}}),
    [](const testing::TestParamInfo<LineDiffCase> &info) { return std::string(info.param.name); });

QStringList numbered(const QString &prefix, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(prefix + QString::number(i));
    return lines;
}

TEST(LineDiff, AlignsUpTo250000LinePairs)
{
    // 500 × 500: still aligned, so the new first line comes first.
    const QStringList oldLines = numbered(u"l"_s, 500);
    // Dropping l499 and prepending x keeps 500 lines, so the product is exactly 250000, the
    // largest that is still aligned.
    QStringList newLines = oldLines.mid(0, 499);
    newLines.prepend(u"x"_s);
    const QList<DiffLine> diff = computeLineDiff(oldLines.join(u'\n'), newLines.join(u'\n'));
    // One added, 499 shared and one removed line make 501.
    ASSERT_EQ(diff.size(), 501);
    EXPECT_EQ(diff.first(), added(u"x"_s));
    EXPECT_EQ(diff[1], same(u"l0"_s));
    EXPECT_EQ(diff.last(), removed(u"l499"_s));
}

TEST(LineDiff, ComparesSetsAbove250000LinePairs)
{
    // 501 × 500: removed lines first, then the new lines in order, a shared
    // line once per occurrence in the new text.
    QStringList oldLines = numbered(u"old"_s, 500);
    oldLines.prepend(u"common"_s);
    QStringList newLines = numbered(u"new"_s, 498);
    // Together with the append, "common" stands at indexes 10 and 499, so its single old
    // occurrence must yield two Same entries.
    newLines.insert(10, u"common"_s);
    newLines.append(u"common"_s);
    // 501 × 500 is 250500, one old line over the limit; with smaller lists the test would exercise
    // alignment instead.
    ASSERT_EQ(oldLines.size(), 501);
    ASSERT_EQ(newLines.size(), 500);

    QList<DiffLine> expected;
    for (const QString &line : numbered(u"old"_s, 500))
        expected.append(removed(line));
    for (const QString &line : std::as_const(newLines))
        expected.append(line == u"common"_s ? same(line) : added(line));
    EXPECT_EQ(computeLineDiff(oldLines.join(u'\n'), newLines.join(u'\n')), expected);
}

struct MindMapDiffCase {
    const char *name;
    QString oldMarkdown;
    QString newMarkdown;
    QStringList expected;
};

class MindMapDiff : public testing::TestWithParam<MindMapDiffCase> {};

TEST_P(MindMapDiff, FindsTheNewNodes)
{
    EXPECT_EQ(diffMindMapNodes(GetParam().oldMarkdown, GetParam().newMarkdown), GetParam().expected);
}

// A path chains child indexes from the root "0", so 0.0.0 is the first child of the first child in
// the new map. A node is known if the old map has the same title and link at the same depth, even
// under another parent: when x becomes y, its child a is not reported.
INSTANTIATE_TEST_SUITE_P(
    Maps, MindMapDiff,
    testing::Values(
        MindMapDiffCase{"EmptyOldListsAllButTheRoot", u""_s, u"# R\n- a\n- b"_s, {u"0.0"_s, u"0.1"_s}},
        MindMapDiffCase{
            "BlankOldIsDepthFirst", u" \n\t"_s, u"# R\n- a\n  - c\n- b"_s, {u"0.0"_s, u"0.0.0"_s, u"0.1"_s}},
        MindMapDiffCase{"IdenticalTexts", u"# R\n- a\n  - c"_s, u"# R\n- a\n  - c"_s, {}},
        MindMapDiffCase{"AddedLeaf", u"# R\n- a"_s, u"# R\n- a\n- b"_s, {u"0.1"_s}},
        MindMapDiffCase{"MovedDeeperIsNew", u"# R\n- a\n- b"_s, u"# R\n- a\n  - b"_s, {u"0.0.0"_s}},
        MindMapDiffCase{"ChangedLinkIsNew", u"# R\n- [A](note:1)"_s, u"# R\n- [A](note:2)"_s, {u"0.0"_s}},
        MindMapDiffCase{"ChangedRootTitle", u"# R\n- a"_s, u"# S\n- a"_s, {u"0"_s}},
        MindMapDiffCase{"SameNodeElsewhereAtSameDepthIsKnown", u"# R\n- x\n  - a"_s, u"# R\n- y\n  - a"_s, {u"0.0"_s}}),
    [](const testing::TestParamInfo<MindMapDiffCase> &info) { return std::string(info.param.name); });

} // namespace
