/*
 * Tests mind maps in both directions: parseMindMapMarkdown turns headings and bullets into a
 * MindMapNode tree, extractMindMapNoteUuids collects the linked notes, and appendLinksToMindMap
 * adds links to the Markdown text. Two tables hold whole inputs with whole expected results. The
 * tests after them feed appended text back into the parser and the extractor, so what the writer
 * escapes must be what the readers decode. Fallback titles and the inbox branch's name follow the
 * shown language, so tests that rely on them hold a ShownLanguage.
 */
#include "app/data/notes/mind_map.h"
#include "tests/data/shown_language.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A tree printed one node a line, so a failing comparison shows where the
// trees part.
void PrintTo(const MindMapNode &node, std::ostream *os)
{
    *os << '\n'
        << std::string(size_t(node.depth) * 2, ' ') << node.id.toStdString() << " \"" << node.title.toStdString()
        << '"';
    // Label and target are printed only when set, so an absent one can be told from an empty one.
    if (node.linkLabel)
        *os << " label=\"" << node.linkLabel->toStdString() << '"';
    if (node.linkTarget)
        *os << " target=\"" << node.linkTarget->toStdString() << '"';
    for (const MindMapNode &child : node.children)
        PrintTo(child, os);
}

namespace {

// The depth is the number of dots in the id, so the two can't disagree: "0" has depth 0 and
// "0.1.0" has depth 2.
MindMapNode node(const QString &id, const QString &title, QList<MindMapNode> children = {})
{
    return MindMapNode{id, title, int(id.count(u'.')), std::nullopt, std::nullopt, children};
}

// Title and label are separate because the title keeps the text around the link: "read
// [Guide](file: docs/a.md ) today" has the title "read today" and the label "Guide". A link with
// no text around it lends its label as the title. The target loses its outer spaces but keeps the
// one after the colon.
MindMapNode linked(const QString &id, const QString &title, const QString &label, const QString &target)
{
    return MindMapNode{id, title, int(id.count(u'.')), label, target, {}};
}

struct ParseCase {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char *name;
    QString markdown;
    MindMapNode expected;
};

class ParseMindMap : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseMindMap, GivesTheWholeTree)
{
    // The second argument titles the root when no heading does. Passing it keeps these cases
    // independent of the shown language.
    EXPECT_EQ(parseMindMapMarkdown(GetParam().markdown, u"Map"_s), GetParam().expected);
}

// A node's parent is the nearest earlier line with a smaller indent, and headings share that
// scale: "##" ranks with an unindented bullet, "###" with one indented by two columns. So under "#
// R", both "### B" and the indented "b2" are children of A, D sits directly below C although a
// heading level is skipped, and the unindented "e" stands beside C. "# " names the root only if
// nothing has made one yet. An empty bullet does make the root, though it leaves no node of its
// own, so the "# Plan" after it becomes a child.
INSTANTIATE_TEST_SUITE_P(
    Outlines, ParseMindMap,
    testing::Values(
        ParseCase{"EmptyText", u""_s, node(u"0"_s, u"Map"_s)},
        ParseCase{
            "HeadingNamesRootAndBulletsNest", u"# Plan\n- a\n  - b\n- c"_s,
            node(u"0"_s, u"Plan"_s, {node(u"0.0"_s, u"a"_s, {node(u"0.0.0"_s, u"b"_s)}), node(u"0.1"_s, u"c"_s)})},
        ParseCase{"BulletBeforeHeadingMakesTheRoot", u"- a\n# Plan"_s,
                  node(u"0"_s, u"Map"_s, {node(u"0.0"_s, u"a"_s), node(u"0.1"_s, u"Plan"_s)})},
        ParseCase{
            "SecondTopHeadingIsAChild", u"# Plan\n- a\n  - b\n# X"_s,
            node(u"0"_s, u"Plan"_s, {node(u"0.0"_s, u"a"_s, {node(u"0.0.0"_s, u"b"_s)}), node(u"0.1"_s, u"X"_s)})},
        ParseCase{"EmptyBulletStillMakesTheRoot", u"-  \n# Plan"_s,
                  node(u"0"_s, u"Map"_s, {node(u"0.0"_s, u"Plan"_s)})},
        ParseCase{"HeadingLevelsNestLikeIndents", u"# R\n## A\n### B\n  - b2\n## C\n#### D\n- e"_s,
                  node(u"0"_s, u"R"_s,
                       {node(u"0.0"_s, u"A"_s, {node(u"0.0.0"_s, u"B"_s), node(u"0.0.1"_s, u"b2"_s)}),
                        node(u"0.1"_s, u"C"_s, {node(u"0.1.0"_s, u"D"_s)}), node(u"0.2"_s, u"e"_s)})},
        ParseCase{
            "IndentedBulletUnderHeading", u"## A\n  - b\n## C\n- d"_s,
            node(u"0"_s, u"Map"_s,
                 {node(u"0.0"_s, u"A"_s, {node(u"0.0.0"_s, u"b"_s)}), node(u"0.1"_s, u"C"_s), node(u"0.2"_s, u"d"_s)})},
        ParseCase{"TabCountsAsTwoColumnsAndOneSpaceIsDeeper", u"- a\n\t- x\n  - y\n   - z\n- b\n - c"_s,
                  node(u"0"_s, u"Map"_s,
                       {node(u"0.0"_s, u"a"_s,
                             {node(u"0.0.0"_s, u"x"_s), node(u"0.0.1"_s, u"y"_s, {node(u"0.0.1.0"_s, u"z"_s)})}),
                        node(u"0.1"_s, u"b"_s, {node(u"0.1.0"_s, u"c"_s)})})},
        ParseCase{"RootHeadingWithNoteLink", u"# [Guide](note:abc)"_s,
                  linked(u"0"_s, u"Guide"_s, u"Guide"_s, u"note:abc"_s)},
        ParseCase{"FileLinkInsideText", u"# M\n- read [Guide](file: docs/a.md ) today"_s,
                  node(u"0"_s, u"M"_s, {linked(u"0.0"_s, u"read today"_s, u"Guide"_s, u"file: docs/a.md"_s)})},
        ParseCase{"OnlyTheFirstLinkCounts", u"- [A](note:1)  and  [B](note:2)"_s,
                  node(u"0"_s, u"Map"_s, {linked(u"0.0"_s, u"and [B](note:2)"_s, u"A"_s, u"note:1"_s)})},
        ParseCase{"OtherLinksStayText", u"- see [site](https://x.org)"_s,
                  node(u"0"_s, u"Map"_s, {node(u"0.0"_s, u"see [site](https://x.org)"_s)})},
        ParseCase{"PlainTextAndBareHashesAreIgnored", u"# P\nsome text\n#tag\n#\n\n* star\n+ plus"_s,
                  node(u"0"_s, u"P"_s, {node(u"0.0"_s, u"star"_s), node(u"0.1"_s, u"plus"_s)})},
        ParseCase{"CrLfLineEnds", u"# P\r\n- a\r\n  - b\r\n"_s,
                  node(u"0"_s, u"P"_s, {node(u"0.0"_s, u"a"_s, {node(u"0.0.0"_s, u"b"_s)})})},
        ParseCase{"TitleWhitespaceRunsCollapseAroundALink", u"- x\t\t[L](note:u)   y"_s,
                  node(u"0"_s, u"Map"_s, {linked(u"0.0"_s, u"x y"_s, u"L"_s, u"note:u"_s)})}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(ParseMindMap, FallbackTitleFollowsTheLanguage)
{
    {
        // The inner block ends this language before the next one is set.
        const ShownLanguage english(true);
        EXPECT_EQ(parseMindMapMarkdown(QString()), node(u"0"_s, u"Untitled Mind Map"_s));
    }
    const ShownLanguage chinese(false);
    // A heading without text doesn't name the root, so the fallback title applies here too.
    EXPECT_EQ(parseMindMapMarkdown(u"# \n- a"_s).title, u"未命名导图"_s);
}

TEST(MindMapNode, LinkGetters)
{
    // The spaces inside the first target are deliberate: noteUuid() drops the scheme and trims the
    // rest, giving "abc".
    const MindMapNode root = parseMindMapMarkdown(u"- [A](note: abc )\n- [B](file: docs/a.md)\n- plain"_s, u"M"_s);
    ASSERT_EQ(root.children.size(), 3);
    const MindMapNode &note = root.children[0];
    EXPECT_TRUE(note.isNoteLink());
    EXPECT_FALSE(note.isFileLink());
    EXPECT_EQ(note.noteUuid(), u"abc"_s);
    // A getter of the other kind gives no value at all, not an empty string.
    EXPECT_EQ(note.filePath(), std::nullopt);
    const MindMapNode &file = root.children[1];
    EXPECT_TRUE(file.isFileLink());
    EXPECT_EQ(file.filePath(), u"docs/a.md"_s);
    EXPECT_EQ(file.noteUuid(), std::nullopt);
    const MindMapNode &plain = root.children[2];
    EXPECT_FALSE(plain.isNoteLink() || plain.isFileLink());
    EXPECT_EQ(plain.noteUuid(), std::nullopt);
}

TEST(ExtractMindMapNoteUuids, FindsEachLinkedNoteOnceInOrder)
{
    // The uuid must follow "(note:" directly, so "(note: 2)" is passed over, although
    // MindMapNode::noteUuid() accepts such a space.
    EXPECT_EQ(extractMindMapNoteUuids(u"[A](note:1) and (note: 2) and [B](note:3)"_s), (QStringList{u"1"_s, u"3"_s}));
    // A label isn't required: the bare "(note:a)" counts. The second "b" is dropped and the first
    // keeps its place.
    EXPECT_EQ(extractMindMapNoteUuids(u"- [x](note:b)\n- (note:a)\n- [y](note:b)"_s), (QStringList{u"b"_s, u"a"_s}));
    EXPECT_TRUE(extractMindMapNoteUuids(u"# plain\n- [f](file:a.md)"_s).isEmpty());
}

struct AppendCase {
    const char *name;
    bool english;
    QString markdown;
    // An entry holds the note's uuid, its title and the branch to put it under. An absent or empty
    // branch means the inbox.
    QList<MindMapLinkEntry> entries;
    QString expected;
};

class AppendLinks : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendLinks, RewritesTheOutline)
{
    const ShownLanguage language(GetParam().english);
    // "Trip" becomes the root heading only when the map's text is blank.
    EXPECT_EQ(appendLinksToMindMap(GetParam().markdown, GetParam().entries, u"Trip"_s), GetParam().expected);
}

// New links go after the last line of the branch's section that isn't blank, so in
// "UnderAHeadingBranch" the two blank lines stay between B and "## Next". They are indented by two
// under a bullet and not at all under a heading. Only a top-level bullet or a heading counts as a
// branch; a missing one is added at the end after one blank line. Uuids and branch names are
// trimmed before comparing. A note named twice stays in its first group: "a" goes to G2 and its G1
// entry is dropped. With nothing new to add, the text comes back unchanged, CRLF and missing final
// newline included.
INSTANTIATE_TEST_SUITE_P(
    Outlines, AppendLinks,
    testing::Values(
        AppendCase{"IntoAnExistingInboxBranch",
                   true,
                   u"# Map\n- Inbox\n  - [Old](note:1)\n- Other"_s,
                   {{u"1"_s, u"Old"_s, std::nullopt}, {u"2"_s, u"New [beta]"_s, std::nullopt}},
                   u"# Map\n- Inbox\n  - [Old](note:1)\n  - [New 「beta」](note:2)\n- Other\n"_s},
        AppendCase{"NewBranchAtTheEnd",
                   true,
                   u"# Map\n- a\n\n\n"_s,
                   {{u"3"_s, u"R"_s, u"Reading"_s}},
                   u"# Map\n- a\n\n- Reading\n  - [R](note:3)\n"_s},
        AppendCase{"UnderAHeadingBranch",
                   true,
                   u"# Map\n## Reading\n- [A](note:1)\n\n\n## Next\n- n"_s,
                   {{u"2"_s, u"B"_s, u" Reading "_s}},
                   u"# Map\n## Reading\n- [A](note:1)\n- [B](note:2)\n\n\n## Next\n- n\n"_s},
        AppendCase{"BlankTextGetsARootEnglish",
                   true,
                   u"  \n"_s,
                   {{u"uuid"_s, u"title"_s, std::nullopt}},
                   u"# Trip\n\n- Inbox\n  - [title](note:uuid)\n"_s},
        AppendCase{"BlankTextGetsARootChinese",
                   false,
                   QString(),
                   {{u"uuid"_s, u"title"_s, u""_s}},
                   u"# Trip\n\n- 待整理\n  - [title](note:uuid)\n"_s},
        AppendCase{"AllLinkedAlreadyKeepsTheTextByteForByte",
                   true,
                   u"# Map\r\n- [A](note:1)  "_s,
                   {{u" 1 "_s, u"A"_s, std::nullopt}, {u""_s, u"Nothing"_s, std::nullopt}},
                   u"# Map\r\n- [A](note:1)  "_s},
        AppendCase{"EachNoteOnceAndGroupsInFirstUseOrder",
                   true,
                   u"# M"_s,
                   {{u"a"_s, u"A"_s, u"G2"_s},
                    {u"b"_s, u"  "_s, u"G1"_s},
                    {u"a"_s, u"A again"_s, u"G1"_s},
                    {u"c"_s, u"[]"_s, u"G2"_s}},
                   u"# M\n\n- G2\n  - [A](note:a)\n  - [「」](note:c)\n\n- G1\n  - [Untitled Article](note:b)\n"_s},
        AppendCase{"BulletSectionSkipsBlankLinesInside",
                   true,
                   u"- Inbox\n  - [A](note:1)\n\n  - [B](note:2)\n\n- X"_s,
                   {{u"3"_s, u"C"_s, std::nullopt}},
                   u"- Inbox\n  - [A](note:1)\n\n  - [B](note:2)\n  - [C](note:3)\n\n- X\n"_s},
        AppendCase{"EmptyBranchGetsItsFirstEntry",
                   true,
                   u"- Inbox\n- X\n"_s,
                   {{u"3"_s, u"C"_s, std::nullopt}},
                   u"- Inbox\n  - [C](note:3)\n- X\n"_s},
        AppendCase{"NestedBulletIsNoBranch",
                   true,
                   u"- Top\n  - Inbox\n"_s,
                   {{u"3"_s, u"C"_s, std::nullopt}},
                   u"- Top\n  - Inbox\n\n- Inbox\n  - [C](note:3)\n"_s},
        AppendCase{"SectionEndsAtPlainText",
                   true,
                   u"- Inbox\n  - [A](note:1)\ntext\n"_s,
                   {{u"3"_s, u"C"_s, std::nullopt}},
                   u"- Inbox\n  - [A](note:1)\n  - [C](note:3)\ntext\n"_s},
        AppendCase{"TitleOfALinkedBranchMatches",
                   true,
                   u"## [Reading](note:r)\n## Other"_s,
                   {{u"3"_s, u"C"_s, u"Reading"_s}},
                   u"## [Reading](note:r)\n- [C](note:3)\n## Other\n"_s}),
    [](const testing::TestParamInfo<AppendCase> &info) { return std::string(info.param.name); });

TEST(AppendLinks, ParsedResultHoldsTheNewLinks)
{
    const ShownLanguage english(true);
    const QString map = appendLinksToMindMap(u"# Trip\n- Inbox"_s, {{u"n1"_s, u"Hotel"_s, std::nullopt}}, u"Trip"_s);
    const MindMapNode expected = node(
        u"0"_s, u"Trip"_s, {node(u"0.0"_s, u"Inbox"_s, {linked(u"0.0.0"_s, u"Hotel"_s, u"Hotel"_s, u"note:n1"_s)})});
    // The link is the whole text of its bullet, so "Hotel" is both title and label.
    EXPECT_EQ(parseMindMapMarkdown(map), expected);
    EXPECT_EQ(extractMindMapNoteUuids(map), QStringList{u"n1"_s});
}

TEST(AppendLinks, AwkwardTitlesAndUuidsReadBackAsTheLinkWritten)
{
    const ShownLanguage english(true);
    struct Case {
        QString uuid;
        QString title;
        QString label; // as the map shows it
    };
    // Square brackets in a title become 「」, since they would end the label early. The "(" of
    // "(note:" becomes full-width, because the extractor would otherwise find a second uuid inside
    // the label; "(note" without a colon is harmless and stays. Each line-break character turns
    // into one space, so "\r\n" leaves two. The uuids with spaces, brackets or "%" check that such
    // characters are escaped in the link and decoded on reading.
    const std::vector<Case> cases = {
        {u"u1"_s, u"See (note:abc) first"_s, u"See （note:abc) first"_s},
        {u"u2"_s, u"half (note:"_s, u"half （note:"_s},
        {u"u3"_s, u"ends in (note"_s, u"ends in (note"_s},
        {u"u4"_s, u"x](note:evil)"_s, u"x」（note:evil)"_s},
        {u"u5"_s, u"two\nlines\r\nand\u2028more"_s, u"two lines  and more"_s},
        {u"u6"_s, u"Plan (v2) [draft]"_s, u"Plan (v2) 「draft」"_s},
        {u"a b"_s, u"space in the uuid"_s, u"space in the uuid"_s},
        {u"a)b(c"_s, u"brackets in the uuid"_s, u"brackets in the uuid"_s},
        {u"100%"_s, u"percent in the uuid"_s, u"percent in the uuid"_s},
        {u"笔记\t1"_s, u"wide and tab"_s, u"wide and tab"_s},
        {u"6f1c2d3e-0000-4000-8000-00000000abcd"_s, u"plain"_s, u"plain"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uuid.toStdString() + " / " + c.title.toStdString());
        const QList<MindMapLinkEntry> entries = {{c.uuid, c.title, std::nullopt}};
        const QString map = appendLinksToMindMap(u"# Map\n- [Old](note:old)"_s, entries, u"Map"_s);
        // Exactly the old note and the new one: nothing in the title may be read as a further
        // uuid.
        EXPECT_EQ(extractMindMapNoteUuids(map), (QStringList{u"old"_s, c.uuid}));
        // Appending the same entry again changes nothing, which holds only if the escaped uuid is
        // decoded before it is compared.
        EXPECT_EQ(appendLinksToMindMap(map, entries, u"Map"_s), map);

        const MindMapNode root = parseMindMapMarkdown(map);
        ASSERT_EQ(root.children.size(), 2);
        // The second child is the inbox branch made for this link, after the "Old" bullet that was
        // there before.
        ASSERT_EQ(root.children[1].children.size(), 1);
        const MindMapNode &link = root.children[1].children[0];
        EXPECT_EQ(link.noteUuid(), c.uuid);
        EXPECT_EQ(link.linkLabel, c.label);
        EXPECT_EQ(link.title, c.label);
    }
    // A "%" that escapes nothing in a map written by hand reads as written.
    EXPECT_EQ(extractMindMapNoteUuids(u"- [A](note:50%off) [B](note:a%2) [C](note:%4)"_s),
              (QStringList{u"50%off"_s, u"a%2"_s, u"%4"_s}));
    // Uuids made here are written as they are.
    EXPECT_TRUE(appendLinksToMindMap(QString(), {{cases.back().uuid, u"t"_s, std::nullopt}}, u"M"_s)
                    .contains(u"(note:"_s + cases.back().uuid + u")"_s));
}

TEST(AppendLinks, AGroupNameWithALineBreakIsFoundAgain)
{
    const ShownLanguage english(true);
    // The line break in the group name is written as a space, giving the branch "Read later". The
    // second call must convert the name the same way before it searches, or it would add a second
    // branch.
    const QString map = appendLinksToMindMap(QString(), {{u"a"_s, u"A"_s, u"Read\nlater"_s}}, u"M"_s);
    EXPECT_EQ(appendLinksToMindMap(map, {{u"b"_s, u"B"_s, u"Read\nlater"_s}}, u"M"_s),
              u"# M\n\n- Read later\n  - [A](note:a)\n  - [B](note:b)\n"_s);
}

} // namespace
