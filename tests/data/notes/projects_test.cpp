/*
 * Runs the Space operations of NotesDb against a store opened in a temporary folder, under a clock
 * that moves only when a test advances it. Each test opens the store first, builds its Spaces
 * through the public calls, and then reads the raw projects rows with SQL to see what was written.
 * Two counters are watched throughout: the store's revision, which grows with every stamp, and the
 * rev of a single row. Refusals are checked by their message and by both counters standing still.
 */
#include "app/data/notes/project_tree.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/data/space_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using SpaceTest::refusalOf;
using SpaceTest::rows;

namespace {

class ProjectsTest : public NotesDbFixture {
protected:
    NotesDb &db() { return NotesDb::instance(); }

    Project create(const QString &name, const QString &parent = {})
    {
        return DbTest::wait(db().createProject(name, parent));
    }

    // Reads the table directly, so it also finds Spaces in the trash, which projectByUuid does not
    // return. An unknown uuid gives an empty row.
    SqlRow stored(const QString &uuid)
    {
        const SqlRows found = rows(u"SELECT * FROM projects WHERE uuid = ?"_s, {uuid});
        return found.isEmpty() ? SqlRow() : found.first();
    }

    // Keeps the order of the listing, because the order is part of what is tested.
    QStringList listed(bool includeArchived = false)
    {
        QStringList names;
        for (const Project &project : DbTest::wait(db().listProjects(includeArchived)))
            names << project.name;
        return names;
    }

    // top ─ middle ─ leaf, and a separate pair other ─ otherChild.
    void makeTree()
    {
        // Parents come first, since a child is created with the uuid its parent was given. The
        // result is a subtree of height 3 and one of height 2, enough to reach the nesting limit
        // from either side.
        top = create(u"Top"_s);
        middle = create(u"Middle"_s, top.uuid);
        leaf = create(u"Leaf"_s, middle.uuid);
        other = create(u"Other"_s);
        otherChild = create(u"OtherChild"_s, other.uuid);
    }

    // Empty until makeTree has run; a test that uses them must call it after openDb.
    Project top, middle, leaf, other, otherChild;
};

TEST_F(ProjectsTest, CreateTrimsStampsAndReadsTheRowBack)
{
    openDb();
    const qint64 revision = db().revision().value();
    // The ideographic space U+3000 is trimmed like an ordinary one, and a parent of blanks means
    // top-level, not an unknown Space.
    const Project made =
        DbTest::wait(db().createProject(u"  Research \u3000"_s, u"  "_s, u" brief "_s, u"  /home/me/ws "_s));

    EXPECT_EQ(made.name, u"Research"_s);
    EXPECT_EQ(made.brief, u"brief"_s);
    EXPECT_EQ(made.workspacePath, u"/home/me/ws"_s);
    EXPECT_TRUE(made.parentUuid.isEmpty());
    EXPECT_EQ(made.status, ProjectStatus::Active);
    EXPECT_EQ(made.createdAt, nowMs);
    EXPECT_EQ(made.updatedAt, nowMs);
    EXPECT_EQ(made.noteCount, 0);
    // Creating a Space takes one stamp, so the revision moves by exactly one.
    EXPECT_EQ(db().revision().value(), revision + 1);

    const SqlRow row = stored(made.uuid);
    EXPECT_EQ(row[u"rev"_s].toInt(), 1);
    // The row carries the latest value of the store's clock, which shows that nothing else was
    // stamped after it.
    EXPECT_EQ(row[u"hlc"_s].toString(), db().clock()->encode());
    EXPECT_TRUE(row[u"parent_uuid"_s].isNull());
    EXPECT_TRUE(row[u"main_doc_uuid"_s].isNull());

    // A blank workspace path is stored as NULL, not as an empty string.
    const Project bare = DbTest::wait(db().createProject(u"Bare"_s, QString(), QString(), u"  "_s));
    EXPECT_TRUE(stored(bare.uuid)[u"workspace_path"_s].isNull());
}

TEST_F(ProjectsTest, CreateRefusesWithTheMessageInTheInterfaceLanguage)
{
    openDb();
    makeTree();
    // Both Spaces go through the same calls a user's action would: one is deleted into the trash,
    // the other archived. They differ as parents, since the trashed one counts as missing while
    // the archived one is still accepted.
    const Project trashed = create(u"Trashed"_s);
    DbTest::wait(db().deleteProject(trashed.uuid));
    const Project archived = create(u"Archived"_s);
    ProjectUpdate archive;
    archive.status = ProjectStatus::Archived;
    DbTest::wait(db().updateProject(archived.uuid, archive));

    struct Case {
        const char *name;
        QString spaceName;
        QString parent;
        QString zh;
        QString en;
    };
    // Empty messages mark the cases that must succeed. leaf is on level 3, so a child would land
    // on level 4 and is refused, while a child of middle lands on level 3 and is allowed. The
    // blanks around middle's uuid show that the parent is trimmed before it is looked up.
    const std::vector<Case> cases = {
        {"blank name", u" \t\u3000"_s, {}, u"项目名称不能为空"_s, u"Space name cannot be empty"_s},
        {"unknown parent", u"X"_s, u"nope"_s, u"父空间不存在"_s, u"Parent Space does not exist"_s},
        {"parent in the trash", u"X"_s, trashed.uuid, u"父空间不存在"_s, u"Parent Space does not exist"_s},
        {"under a third-level Space", u"X"_s, leaf.uuid, u"目录最多支持 3 层"_s,
         u"Spaces support up to 3 nesting levels"_s},
        {"under an archived Space", u"X"_s, archived.uuid, {}, {}},
        {"under a second-level Space", u"X"_s, u" %1 "_s.arg(middle.uuid), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool english : {false, true}) {
            // The scope ends with each pass of the loop, so the previous language is back before
            // the next pass.
            SpaceTest::LanguageScope language(english);
            const qint64 revision = db().revision().value();
            // The prefix is the same in both languages; the text after it is what gets translated.
            const QString expected = c.zh.isEmpty() ? QString() : u"Invalid argument(s): "_s + (english ? c.en : c.zh);
            EXPECT_EQ(refusalOf(db().createProject(c.spaceName, c.parent)), expected);
            // An accepted creation does stamp, so the revision is compared for refusals alone.
            if (!expected.isEmpty()) {
                EXPECT_EQ(db().revision().value(), revision) << "a refusal stamps nothing";
            }
        }
    }
}

TEST_F(ProjectsTest, MovesThatBreakTheTreeAreRefused)
{
    openDb();
    makeTree();
    const Project single = create(u"Single"_s);

    struct Case {
        const char *name;
        Project moved;
        QString parent;
        QString en; // empty: the move is allowed
    };
    // The level of the new parent plus the height of the moved subtree may not exceed 3: other
    // under middle gives 2 + 2 = 4, top under single 1 + 3 = 4, single under leaf 3 + 1 = 4, and
    // other under single 1 + 2 = 3, which fits. Moving top under leaf breaks the depth limit too,
    // yet the descendant message is expected, so that check has to win. The allowed move changes
    // the tree, so putting it earlier would alter what the other cases measure.
    const std::vector<Case> cases = {
        {"onto itself", middle, middle.uuid, u"Cannot set a Space as its own child"_s},
        {"under its own child", top, middle.uuid, u"Cannot move a Space into its own descendant"_s},
        {"under its own grandchild", top, leaf.uuid, u"Cannot move a Space into its own descendant"_s},
        {"a parent that does not exist", single, u"nope"_s, u"Parent Space does not exist"_s},
        {"height 2 under a second-level Space", other, middle.uuid, u"Spaces support up to 3 nesting levels"_s},
        {"height 3 under a top-level Space", top, single.uuid, u"Spaces support up to 3 nesting levels"_s},
        {"a leaf under a third-level Space", single, leaf.uuid, u"Spaces support up to 3 nesting levels"_s},
        {"height 2 under a top-level Space", other, single.uuid, {}},
    };
    SpaceTest::LanguageScope english(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 revision = db().revision().value();
        // Taken afresh for each case, so that a change made by an earlier case cannot blur the
        // comparison.
        const int rev = stored(c.moved.uuid)[u"rev"_s].toInt();
        ProjectUpdate move;
        move.parentUuid = c.parent;
        const QString refusal = refusalOf(db().updateProject(c.moved.uuid, move));
        if (c.en.isEmpty()) {
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(stored(c.moved.uuid)[u"parent_uuid"_s].toString(), c.parent);
            EXPECT_EQ(stored(c.moved.uuid)[u"rev"_s].toInt(), rev + 1);
        } else {
            // A refused move must leave no trace: neither the store's revision nor the row's rev
            // may grow.
            EXPECT_EQ(refusal, u"Invalid argument(s): "_s + c.en);
            EXPECT_EQ(db().revision().value(), revision);
            EXPECT_EQ(stored(c.moved.uuid)[u"rev"_s].toInt(), rev);
        }
    }
}

TEST_F(ProjectsTest, UpdateChangesOnlyWhatIsGiven)
{
    openDb();
    makeTree();
    ProjectUpdate all;
    all.name = u"  Renamed "_s;
    all.brief = u" b "_s;
    all.status = ProjectStatus::Archived;
    all.mainDocUuid = u"doc-1"_s;
    all.workspacePath = u" /ws "_s;
    // Moves time on so that updated_at can be told apart from the time of creation.
    m_clock.advance(10);
    DbTest::wait(db().updateProject(leaf.uuid, all));
    SqlRow row = stored(leaf.uuid);
    EXPECT_EQ(row[u"name"_s].toString(), u"Renamed"_s);
    EXPECT_EQ(row[u"brief"_s].toString(), u"b"_s);
    EXPECT_EQ(row[u"status"_s].toString(), u"archived"_s);
    EXPECT_EQ(row[u"main_doc_uuid"_s].toString(), u"doc-1"_s);
    EXPECT_EQ(row[u"workspace_path"_s].toString(), u"/ws"_s);
    // The update named no parent, so the old one stays.
    EXPECT_EQ(row[u"parent_uuid"_s].toString(), middle.uuid);
    EXPECT_EQ(row[u"updated_at"_s].toLongLong(), nowMs + 10);
    EXPECT_EQ(row[u"rev"_s].toInt(), 2);

    // The clear flags win over a value given beside them. Were parentUuid looked at here, the
    // update would be refused, because it names the Space itself.
    ProjectUpdate clearing;
    clearing.name = u"   "_s;        // blank keeps the name
    clearing.clearParent = true;     // always allowed
    clearing.parentUuid = leaf.uuid; // ignored beside clearParent
    clearing.clearMainDoc = true;
    clearing.mainDocUuid = u"doc-2"_s;
    clearing.workspacePath = u"  "_s; // blank clears
    DbTest::wait(db().updateProject(leaf.uuid, clearing));
    row = stored(leaf.uuid);
    EXPECT_EQ(row[u"name"_s].toString(), u"Renamed"_s);
    EXPECT_TRUE(row[u"parent_uuid"_s].isNull());
    EXPECT_TRUE(row[u"main_doc_uuid"_s].isNull());
    EXPECT_TRUE(row[u"workspace_path"_s].isNull());
    // The second update leaves brief unset, which keeps it; unset and blank are different things.
    EXPECT_EQ(row[u"brief"_s].toString(), u"b"_s);
    EXPECT_EQ(row[u"rev"_s].toInt(), 3);

    ProjectUpdate blankParent;
    blankParent.parentUuid = u" "_s; // top-level, no validation
    DbTest::wait(db().updateProject(middle.uuid, blankParent));
    EXPECT_TRUE(stored(middle.uuid)[u"parent_uuid"_s].isNull());

    const qint64 revision = db().revision().value();
    DbTest::wait(db().updateProject(u"no-such-space"_s, all));
    EXPECT_EQ(db().revision().value(), revision + 1) << "a missing Space is still stamped";
}

TEST_F(ProjectsTest, DeletingAMiddleSpaceLiftsItsChildrenWithAStampEach)
{
    openDb();
    makeTree();
    // middle now has two live children, leaf and sibling, and one child already in the trash, so
    // the lifting can be seen to pass over the last.
    const Project sibling = create(u"Sibling"_s, middle.uuid);
    const Project gone = create(u"Gone"_s, middle.uuid);
    DbTest::wait(db().deleteProject(gone.uuid));
    const Note doc = DbTest::wait(db().createDoc(u"# In middle"_s, [&] {
        CreateDocOptions options;
        options.projectUuid = middle.uuid;
        return options;
    }()));

    // Time moves before the deletion, so the lifted rows and the deleted one show its time and not
    // that of their creation.
    m_clock.advance(5);
    const qint64 revision = db().revision().value();
    DbTest::wait(db().deleteProject(middle.uuid));

    EXPECT_EQ(db().revision().value(), revision + 3) << "two live children and the Space";
    const SqlRow leafRow = stored(leaf.uuid);
    const SqlRow siblingRow = stored(sibling.uuid);
    // The children go up one level to the parent of the deleted Space, not to the top.
    EXPECT_EQ(leafRow[u"parent_uuid"_s].toString(), top.uuid);
    EXPECT_EQ(siblingRow[u"parent_uuid"_s].toString(), top.uuid);
    EXPECT_EQ(leafRow[u"rev"_s].toInt(), 2);
    EXPECT_EQ(siblingRow[u"rev"_s].toInt(), 2);
    // The wall time is the same for both children, yet their stamps must differ, so each child
    // takes its own tick of the clock.
    EXPECT_NE(leafRow[u"hlc"_s], siblingRow[u"hlc"_s]);
    EXPECT_EQ(leafRow[u"updated_at"_s].toLongLong(), nowMs + 5);
    EXPECT_EQ(stored(gone.uuid)[u"parent_uuid"_s].toString(), middle.uuid)
        << "a child already in the trash stays where it was";

    const SqlRow middleRow = stored(middle.uuid);
    EXPECT_EQ(middleRow[u"deleted_at"_s].toLongLong(), nowMs + 5);
    EXPECT_EQ(middleRow[u"rev"_s].toInt(), 2);
    // The Space is stamped after its children, so its row holds the clock's latest value.
    EXPECT_EQ(middleRow[u"hlc"_s].toString(), db().clock()->encode());
    EXPECT_FALSE(DbTest::wait(db().projectByUuid(middle.uuid)));
    // The document is not lifted with the child Spaces: it keeps pointing at the Space in the
    // trash.
    EXPECT_EQ(DbTest::wait(db().findByUuid(doc.uuid))->projectUuid, middle.uuid);

    // A top-level Space's children become top-level.
    DbTest::wait(db().deleteProject(other.uuid));
    EXPECT_TRUE(stored(otherChild.uuid)[u"parent_uuid"_s].isNull());
}

TEST_F(ProjectsTest, ListsActiveBeforeArchivedNewestFirstWithDocumentCounts)
{
    openDb();
    const Project older = create(u"Older"_s);
    // One millisecond between creations keeps the times distinct, so the order does not hang on a
    // tie.
    m_clock.advance(1);
    const Project archived = create(u"Archived"_s);
    m_clock.advance(1);
    const Project newer = create(u"Newer"_s);
    m_clock.advance(1);
    ProjectUpdate archive;
    archive.status = ProjectStatus::Archived;
    // Archiving happens at nowMs + 3, which makes this the most recently changed of the listed
    // Spaces. It must still come last, because status is compared before time.
    DbTest::wait(db().updateProject(archived.uuid, archive));
    const Project trashed = create(u"Trashed"_s);
    DbTest::wait(db().deleteProject(trashed.uuid));

    // older receives five notes: two live documents, one deleted document, one mindmap and one
    // memo. Just the first two may be counted, so a count of 2 rules out each of the other kinds.
    CreateDocOptions inOlder;
    inOlder.projectUuid = older.uuid;
    DbTest::wait(db().createDoc(u"one"_s, inOlder));
    DbTest::wait(db().createDoc(u"two"_s, inOlder));
    const Note gone = DbTest::wait(db().createDoc(u"gone"_s, inOlder));
    // Set directly in the table, so the count is tested without relying on the store's own way of
    // deleting notes.
    SpaceTest::execute(u"UPDATE notes SET deleted_at = 5 WHERE id = ?"_s, {gone.id});
    CreateDocOptions mindmap = inOlder;
    mindmap.kind = NoteKind::Mindmap;
    DbTest::wait(db().createDoc(u"- map"_s, mindmap));
    DbTest::wait(db().insert(u"memo"_s, std::nullopt, older.uuid));

    EXPECT_EQ(listed(), (QStringList{u"Newer"_s, u"Older"_s}));
    EXPECT_EQ(listed(true), (QStringList{u"Newer"_s, u"Older"_s, u"Archived"_s}));
    const QList<Project> spaces = DbTest::wait(db().listProjects());
    EXPECT_EQ(spaces[1].noteCount, 2) << "live documents only";
    EXPECT_EQ(spaces[0].noteCount, 0);

    const std::optional<Project> found = DbTest::wait(db().projectByUuid(older.uuid));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->noteCount, 2);
    EXPECT_EQ(found->name, u"Older"_s);
    // Looking up by uuid also finds archived Spaces, although the default listing leaves them out.
    EXPECT_TRUE(DbTest::wait(db().projectByUuid(archived.uuid)));
    EXPECT_FALSE(DbTest::wait(db().projectByUuid(trashed.uuid)));
    EXPECT_FALSE(DbTest::wait(db().projectByUuid(u"nope"_s)));
    EXPECT_EQ(ProjectTree::pathOf(spaces, newer.uuid), u"Newer"_s);
}

} // namespace
