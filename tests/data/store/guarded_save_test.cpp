/*
 * Tests a save that takes effect only if the note still holds the text the editor started from.
 * The table test creates a mindmap, tries to overwrite it and reads it back, so both the returned
 * flag and the stored note are checked. A separate test covers a plain memo and an id with no
 * note.
 */
#include "tests/data/data_printers.h"
#include "tests/data/notes_db_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class GuardedSaveTest : public NotesDbFixture {
protected:
    // The base class resets the store and installs the fake clock, so it must run before the store
    // is opened.
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        openDb();
    }
    NotesDb &db() { return NotesDb::instance(); }
    // The result is dereferenced unchecked, so the note must exist.
    Note find(const QString &uuid) { return *DbTest::wait(db().findByUuid(uuid)); }
};

struct GuardCase {
    const char *name;
    QString stored;   // the map's Markdown when created
    QString expected; // what the editor believes is stored
    bool written;
};

class GuardedSaveTableTest : public GuardedSaveTest, public testing::WithParamInterface<GuardCase> {};

TEST_P(GuardedSaveTableTest, WritesOnlyOverTheVersionTheEditorSaw)
{
    CreateDocOptions options;
    options.kind = NoteKind::Mindmap;
    const Note map = DbTest::wait(db().createDoc(GetParam().stored, options));
    const bool written =
        DbTest::wait(db().saveMarkdownIfUnchanged(map.id, GetParam().expected, u"# Mine\n- x"_s, NoteKind::Mindmap));
    EXPECT_EQ(written, GetParam().written);
    const Note after = find(map.uuid);
    if (GetParam().written) {
        EXPECT_EQ(after.content, u"# Mine\n- x"_s);
        // The title is taken anew from the saved heading, "# Mine".
        EXPECT_EQ(after.title, u"Mine"_s);
        EXPECT_EQ(after.kind, NoteKind::Mindmap);
    } else {
        EXPECT_EQ(after.content, GetParam().stored) << "the newer stored version stays";
        EXPECT_EQ(after.updatedAt, map.updatedAt);
    }
}

// The comparison is exact: one trailing line break is enough to refuse the save. The names become
// part of the test names, so they may hold letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedSaveTableTest,
    testing::Values(GuardCase{"Unchanged", u"# Plan\n- a"_s, u"# Plan\n- a"_s, true},
                    GuardCase{"MovedOnElsewhere", u"# Plan\n- a\n- theirs"_s, u"# Plan\n- a"_s, false},
                    GuardCase{"SameLinesOtherEnding", u"# Plan\n- a\n"_s, u"# Plan\n- a"_s, false}),
    [](const testing::TestParamInfo<GuardCase> &info) { return std::string(info.param.name); });

TEST_F(GuardedSaveTest, ANoteWithOnlyPlainTextIsComparedByItsTextAndAMissingNoteIsNotWritten)
{
    const Note memo = DbTest::wait(db().insert(u"just text"_s));
    EXPECT_TRUE(DbTest::wait(db().saveMarkdownIfUnchanged(memo.id, u"just text"_s, u"# Map"_s, NoteKind::Mindmap)));
    EXPECT_EQ(find(memo.uuid).content, u"# Map"_s);
    // An id with no note behind it gives false, not an error.
    EXPECT_FALSE(DbTest::wait(db().saveMarkdownIfUnchanged(memo.id + 100, QString(), u"# Map"_s, NoteKind::Mindmap)));
}

} // namespace
