/*
 * Runs the annotation store against an open database and compares what it returns with the raw
 * rows of the annotations table. The fixture's save() and listed() wait for each asynchronous
 * store call, so a test reads as a plain sequence of write, clock step and read. Expected times
 * are nowMs plus whatever m_clock.advance() has added, which lets the tests compare stamps
 * exactly. The last two tests need no store and feed NoteAnnotation::fromRow and toJson directly.
 */
#include "app/common/app_error.h"
#include "app/data/notes/annotation_store.h"
#include "tests/data/open_store_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;

// GoogleTest finds this through argument-dependent lookup, so it stands in the global namespace
// and not in the unnamed one below. A failed comparison then prints the annotation as JSON.
void PrintTo(const NoteAnnotation &annotation, std::ostream *os)
{
    *os << annotation.toJson().dump();
}

namespace {

class AnnotationStoreTest : public OpenStoreFixture {
protected:
    // With the default empty uuid the store makes a new one; with a given uuid the call creates
    // that row or overwrites it. Prefix, suffix and comment are fixed, so expected values can name
    // them.
    NoteAnnotation save(const QString &noteUuid, const QString &quote, const QString &uuid = {},
                        const QString &color = u"amber"_s)
    {
        AnnotationDraft draft;
        draft.noteUuid = noteUuid;
        draft.quote = quote;
        draft.prefix = u"before "_s;
        draft.suffix = u" after"_s;
        draft.comment = u"why"_s;
        draft.color = color;
        draft.uuid = uuid;
        return wait(AnnotationStore::upsertAnnotation(db(), draft));
    }

    QList<NoteAnnotation> listed(const QString &noteUuid)
    {
        return wait(AnnotationStore::listAnnotations(db(), noteUuid));
    }
};

TEST_F(AnnotationStoreTest, NewAnnotationGetsAUuidAndEqualTimes)
{
    // Read before the save, so the last check can tell whether the save moved it.
    const qint64 revision = db().revision().value();
    const NoteAnnotation made = save(u"n1"_s, u"quoted"_s);

    // A version 4 UUID in lower case without braces: the third group opens with 4, the fourth with
    // 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s)
                    .match(made.uuid)
                    .hasMatch());
    const NoteAnnotation expected{made.uuid,  u"n1"_s,  u"quoted"_s, u"before "_s, u" after"_s,
                                  u"amber"_s, u"why"_s, nowMs,       nowMs};
    EXPECT_EQ(made, expected);
    EXPECT_EQ(listed(u"n1"_s), QList<NoteAnnotation>{expected});
    // Annotations travel with the next sync; they do not start one.
    EXPECT_EQ(db().revision().value(), revision);
}

TEST_F(AnnotationStoreTest, SavingAgainKeepsCreationAndDeletedOnesComeBack)
{
    // One uuid throughout, 50 ms between steps: made at nowMs, edited at +50, deleted at +100,
    // saved again at +150.
    const NoteAnnotation made = save(u"n1"_s, u"q"_s, u"hl_1_abc"_s);
    m_clock.advance(50);
    const NoteAnnotation edited = save(u"n1"_s, u"q2"_s, u"hl_1_abc"_s);
    EXPECT_EQ(edited.createdAt, made.createdAt);
    EXPECT_EQ(edited.updatedAt, nowMs + 50);

    m_clock.advance(50);
    wait(AnnotationStore::deleteAnnotation(db(), u"hl_1_abc"_s));
    EXPECT_TRUE(listed(u"n1"_s).isEmpty());
    // Deleting keeps the row and stamps both columns with the same time. The list hides such rows,
    // so the table is read directly.
    const SqlRow row = rows(u"SELECT deleted_at, updated_at FROM annotations"_s).first();
    EXPECT_EQ(row.value(u"deleted_at"_s).toLongLong(), nowMs + 100);
    EXPECT_EQ(row.value(u"updated_at"_s).toLongLong(), nowMs + 100);

    m_clock.advance(50);
    const NoteAnnotation back = save(u"n1"_s, u"q3"_s, u"hl_1_abc"_s);
    // Still the time of the first save, not nowMs + 150: the revived row keeps its created_at
    // through the deletion.
    EXPECT_EQ(back.createdAt, nowMs);
    EXPECT_EQ(listed(u"n1"_s), QList<NoteAnnotation>{back});

    // Deleting an unknown uuid adds no row. The count of 1 also shows that the three saves above
    // shared one row.
    wait(AnnotationStore::deleteAnnotation(db(), u"unknown"_s));
    EXPECT_EQ(rows(u"SELECT * FROM annotations"_s).size(), 1);
}

TEST_F(AnnotationStoreTest, ListsOnlyTheNotesLiveAnnotationsOldestFirst)
{
    EXPECT_TRUE(listed(u"n1"_s).isEmpty());
    // The saves are 10 ms apart so that the order is settled by time: "first" at nowMs, the other
    // note's at +10, "second" at +20. Without the filter on the note, "other note" would land
    // between the two.
    const NoteAnnotation first = save(u"n1"_s, u"first"_s);
    m_clock.advance(10);
    save(u"n2"_s, u"other note"_s);
    m_clock.advance(10);
    const NoteAnnotation second = save(u"n1"_s, u"second"_s);
    m_clock.advance(10);
    wait(AnnotationStore::deleteAnnotation(db(), save(u"n1"_s, u"gone"_s).uuid));

    EXPECT_EQ(listed(u"n1"_s), (QList<NoteAnnotation>{first, second}));
}

TEST_F(AnnotationStoreTest, ColourIsStoredAsGivenAndEmptyReadsAmber)
{
    // Any name is kept, an unknown or hostile one too: the reader shows it
    // as a plain highlight, only ever as text.
    const QStringList names = {u"rose"_s, u"coral"_s, u"emerald"_s, u"teal"_s, u"sky"_s, u"violet"_s, u"vocab"_s,
                               u"phrase"_s, u"Rose"_s, u"magenta"_s, u"red\"><script>alert(1)</script>"_s};
    for (const QString &name : names) {
        // The colour is part of the uuid, so each name gets a row of its own, "a-rose" and
        // "a-Rose" included.
        const NoteAnnotation made = save(u"n1"_s, u"q"_s, u"a-"_s + name, name);
        EXPECT_EQ(made.color, name) << name.toStdString();
        EXPECT_EQ(rows(u"SELECT color FROM annotations WHERE uuid = ?"_s, {made.uuid}).first().value(u"color"_s),
                  QVariant(name));
    }
    // Saving an empty colour stores it empty; reading gives "amber".
    const NoteAnnotation empty = save(u"n9"_s, u"q"_s, u"a-empty"_s, QString());
    EXPECT_EQ(rows(u"SELECT color FROM annotations WHERE uuid = ?"_s, {empty.uuid}).first().value(u"color"_s),
              QVariant(QString()));
    // Written past the store with times of 2 ms, far earlier than the row saved at nowMs, so it is
    // read[0] below.
    execute(u"INSERT INTO annotations(uuid, note_uuid, quote, color, created_at, updated_at) "
            u"VALUES ('x2', 'n9', 'q', 'url(evil)', 2, 2)"_s);
    const QList<NoteAnnotation> read = listed(u"n9"_s);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].uuid, u"x2"_s);
    EXPECT_EQ(read[0].color, u"url(evil)"_s);
    EXPECT_EQ(read[1].color, u"amber"_s);
}

TEST(NoteAnnotation, RowWithoutTextIdsIsRefused)
{
    QVariantMap row;
    row.insert(u"uuid"_s, u"u"_s);
    // The right bytes in the wrong type: an id that arrives as a blob is refused, just like one
    // that is absent.
    row.insert(u"note_uuid"_s, QByteArray("n"));
    EXPECT_FALSE(NoteAnnotation::fromRow(row).ok());
    row.insert(u"note_uuid"_s, u"n"_s);
    row.remove(u"uuid"_s);
    EXPECT_FALSE(NoteAnnotation::fromRow(row).ok());
    row.insert(u"uuid"_s, u"u"_s);
    // Only the two ids are in the row now. The missing time reads as 0 and the missing colour as
    // the default.
    const Result<NoteAnnotation> read = NoteAnnotation::fromRow(row);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->createdAt, 0);
    EXPECT_EQ(read->color, u"amber"_s);
}

TEST(NoteAnnotation, JsonKeepsItsKeyOrder)
{
    const NoteAnnotation annotation{u"u"_s, u"n"_s, u"引文"_s, u"p"_s, u"s"_s, u"sky"_s, u"c"_s, 1, 2};
    EXPECT_EQ(annotation.toJson().dump(), R"({"uuid":"u","note_uuid":"n","quote":"引文","prefix":"p","suffix":"s",)"
                                          R"("color":"sky","comment":"c","created_at":1,"updated_at":2})");
}

} // namespace
