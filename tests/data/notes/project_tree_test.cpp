/*
 * Checks the ProjectTree functions on lists of Projects built in memory, with no database
 * involved. Several tests share one constant forest whose non-zero note counts are distinct powers
 * of two, so a sum shows exactly which Spaces went into it. Flattened rows are squeezed into
 * "uuid@depth" strings, which lets one comparison cover content, order and depth together.
 * Separate small lists cover cycles and self-parents, and a copy of the forest with an archived
 * Space added covers the choice of parents.
 */
#include "app/data/notes/project_tree.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The name is the uuid in upper case, so a path built from names ("A / B") cannot be mistaken for
// one built from uuids. An empty parent means top-level.
Project space(const QString &uuid, const QString &parent = {}, int noteCount = 0,
              ProjectStatus status = ProjectStatus::Active)
{
    Project project;
    project.uuid = uuid;
    project.name = uuid.toUpper();
    project.parentUuid = parent;
    project.noteCount = noteCount;
    project.status = status;
    return project;
}

// "uuid@depth" per row, for compact comparisons.
QStringList rowsOf(const QList<ProjectTreeNode> &rows)
{
    QStringList out;
    for (const ProjectTreeNode &row : rows)
        out << u"%1@%2"_s.arg(row.project.uuid).arg(row.depth);
    return out;
}

// a ─ b ─ c        (three levels)
// │   └ d
// e ─ f            (two levels)
// g                (a leaf)
// o → parent "zz" that is not in the list
const QList<Project> &forest()
{
    // Built once and handed out by const reference, so a test that needs another row has to copy
    // the list first.
    static const QList<Project> projects = {
        space(u"a"_s, {}, 1),
        space(u"b"_s, u"a"_s, 2),
        space(u"c"_s, u"b"_s, 4),
        space(u"d"_s, u"b"_s, 8),
        space(u"e"_s, {}, 16),
        space(u"f"_s, u"e"_s, 32),
        space(u"g"_s),
        space(u"o"_s, u"zz"_s, 64),
    };
    return projects;
}

TEST(ProjectTreeTest, PathsJoinNamesFromTheTop)
{
    EXPECT_EQ(ProjectTree::pathOf(forest(), u"c"_s), u"A / B / C"_s);
    EXPECT_EQ(ProjectTree::pathOf(forest(), u"a"_s), u"A"_s);
    // A parent that is not in the list ends the walk upwards, so o counts as top-level. A uuid
    // that is itself absent gives an empty path.
    EXPECT_EQ(ProjectTree::pathOf(forest(), u"o"_s), u"O"_s);
    EXPECT_EQ(ProjectTree::pathOf(forest(), u"missing"_s), QString());
}

TEST(ProjectTreeTest, DepthHeightAndDescendantsOfEveryShape)
{
    // Depth counts from 1 here, unlike the rows of flatten, which start at 0. Height includes the
    // Space itself, and so does the set of descendants: b sits at depth 2 with height 2, reaching
    // level 3.
    struct Case {
        QString uuid;
        int depth;
        int height;
        QSet<QString> descendants;
    };
    const std::vector<Case> cases = {
        {u"a"_s, 1, 3, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"b"_s, 2, 2, {u"b"_s, u"c"_s, u"d"_s}},
        {u"c"_s, 3, 1, {u"c"_s}},
        {u"e"_s, 1, 2, {u"e"_s, u"f"_s}},
        {u"o"_s, 1, 1, {u"o"_s}}, // its parent is missing
        {u"missing"_s, 1, 1, {u"missing"_s}},
        {u"zz"_s, 1, 2, {u"zz"_s, u"o"_s}}, // absent, but o names it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uuid.toStdString());
        EXPECT_EQ(ProjectTree::depthOf(forest(), c.uuid), c.depth);
        EXPECT_EQ(ProjectTree::subtreeHeight(forest(), c.uuid), c.height);
        EXPECT_EQ(ProjectTree::descendantUuids(forest(), c.uuid), c.descendants);
    }
}

TEST(ProjectTreeTest, FlattenListsRootsThenChildrenDepthFirstWithAggregatedCounts)
{
    const QList<ProjectTreeNode> rows = ProjectTree::flatten(forest());
    // Without a second argument every level is shown. The orphan o is listed as a root, not
    // dropped.
    EXPECT_EQ(rowsOf(rows),
              (QStringList{u"a@0"_s, u"b@1"_s, u"c@2"_s, u"d@2"_s, u"e@0"_s, u"f@1"_s, u"g@0"_s, u"o@0"_s}));
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[2].path, u"A / B / C"_s);
    // Counts cover the whole subtree: 15 for a is its own 1 plus 2, 4 and 8 from b, c and d.
    EXPECT_EQ(rows[0].noteCount, 1 + 2 + 4 + 8);
    EXPECT_EQ(rows[1].noteCount, 2 + 4 + 8);
    EXPECT_EQ(rows[4].noteCount, 16 + 32);
    EXPECT_EQ(rows[7].noteCount, 64);
    EXPECT_TRUE(rows[1].hasChildren);
    EXPECT_FALSE(rows[2].hasChildren);
    EXPECT_FALSE(rows[6].hasChildren);
}

TEST(ProjectTreeTest, CollapsedSpacesHideTheirSubtree)
{
    // The set names the expanded Spaces. An empty set therefore leaves just the roots, while
    // leaving the argument out expands everything.
    EXPECT_EQ(rowsOf(ProjectTree::flatten(forest(), QSet<QString>())),
              (QStringList{u"a@0"_s, u"e@0"_s, u"g@0"_s, u"o@0"_s}));
    EXPECT_EQ(rowsOf(ProjectTree::flatten(forest(), QSet<QString>{u"a"_s})),
              (QStringList{u"a@0"_s, u"b@1"_s, u"e@0"_s, u"g@0"_s, u"o@0"_s}));
    // An expanded Space below a collapsed one stays hidden.
    EXPECT_EQ(rowsOf(ProjectTree::flatten(forest(), QSet<QString>{u"b"_s})),
              (QStringList{u"a@0"_s, u"e@0"_s, u"g@0"_s, u"o@0"_s}));
    EXPECT_TRUE(ProjectTree::flatten({}).isEmpty());
}

TEST(ProjectTreeTest, CyclesAndSelfParentsTerminate)
{
    // Neither Space is a root here, yet both must still be listed: the first in the list stands in
    // as the root. Walking up from a meets b and stops on coming back to a, hence depth 2, and
    // each count is added once, 1 + 2 = 3.
    const QList<Project> cycle = {space(u"a"_s, u"b"_s, 1), space(u"b"_s, u"a"_s, 2)};
    EXPECT_EQ(rowsOf(ProjectTree::flatten(cycle)), (QStringList{u"a@0"_s, u"b@1"_s}));
    EXPECT_EQ(ProjectTree::descendantUuids(cycle, u"a"_s), (QSet<QString>{u"a"_s, u"b"_s}));
    EXPECT_EQ(ProjectTree::depthOf(cycle, u"a"_s), 2);
    EXPECT_EQ(ProjectTree::subtreeHeight(cycle, u"a"_s), 2);
    EXPECT_EQ(ProjectTree::pathOf(cycle, u"a"_s), u"B / A"_s);
    EXPECT_EQ(ProjectTree::aggregatedNoteCounts(cycle).value(u"a"_s), 3);

    const QList<Project> selfParent = {space(u"s"_s, u"s"_s), space(u"t"_s, u"s"_s)};
    EXPECT_EQ(rowsOf(ProjectTree::flatten(selfParent)), (QStringList{u"s@0"_s, u"t@1"_s}));
    EXPECT_EQ(ProjectTree::depthOf(selfParent, u"t"_s), 2);
}

TEST(ProjectTreeTest, ValidParentsLeaveRoomForTheSubtree)
{
    QList<Project> projects = forest();
    projects.append(space(u"x"_s, {}, 0, ProjectStatus::Archived));
    struct Case {
        const char *name;
        std::optional<Project> editing;
        QStringList offered;
    };
    // A parent fits when its level plus the height of the moved subtree is at most 3. For e, of
    // height 2, a works (1 + 2) but b does not (2 + 2). The Space itself and its descendants are
    // left out, and so is the archived x.
    const std::vector<Case> cases = {
        {"a new Space goes under levels 1 and 2",
         std::nullopt,
         {u"a@0"_s, u"b@1"_s, u"e@0"_s, u"f@1"_s, u"g@0"_s, u"o@0"_s}},
        {"a leaf may also go under level 2 outside itself",
         space(u"g"_s),
         {u"a@0"_s, u"b@1"_s, u"e@0"_s, u"f@1"_s, u"o@0"_s}},
        {"a Space of height 2 only under top-level Spaces outside its subtree",
         space(u"e"_s),
         {u"a@0"_s, u"g@0"_s, u"o@0"_s}},
        {"a Space of height 3 nowhere", space(u"a"_s), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(ProjectTree::validParentsFor(projects, c.editing)), c.offered);
    }
}

} // namespace
