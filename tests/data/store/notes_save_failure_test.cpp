// A store that cannot take a write (its disk full, its file read-only) fails
// the writer's wait with an error the caller can show, writes nothing of
// the failed note, and takes the same write once it can again.

#include "app/common/app_error.h"
#include "app/data/mirror/note_save_over.h"
#include "tests/data/notes_db_fixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A way the store refuses writes, made on the store's own connection, and
// how it is lifted.
struct Refusal {
    const char *name;
    QString refuse;
    QString allow;
    QString error; // part of the error the writer gets
};

// One write through the store of a document's new Markdown: over note, or
// as a new note.
struct Writer {
    const char *name;
    std::function<QCoro::Task<>(NotesDb &db, Note note, QString markdown)> write;
};

const QList<Refusal> &refusals()
{
    // A limit of one page below what the file holds: growing it fails as a
    // full disk does.
    static const QList<Refusal> list = {
        {"full", u"PRAGMA max_page_count = 1"_s, u"PRAGMA max_page_count = 4294967294"_s, u"full"_s},
        {"read-only", u"PRAGMA query_only = 1"_s, u"PRAGMA query_only = 0"_s, u"readonly"_s},
    };
    return list;
}

const QList<Writer> &writers()
{
    static const QList<Writer> list = {
        {"document editor",
         // Named tasks: g++ 12 may destroy a temporary of a co_await
         // expression twice.
         [](NotesDb &db, Note note, QString markdown) -> QCoro::Task<> {
             QCoro::Task<SavedOver> saving =
                 saveNoteOver(db, note.id, note.content, NoteEdit{.kind = NoteKind::Doc, .markdown = markdown});
             co_await std::move(saving);
         }},
        {"saveMarkdown",
         [](NotesDb &db, Note note, QString markdown) -> QCoro::Task<> {
             QCoro::Task<> saving = db.saveMarkdown(note.id, markdown);
             co_await std::move(saving);
         }},
        {"import",
         [](NotesDb &db, Note, QString markdown) -> QCoro::Task<> {
             QCoro::Task<Note> creating = db.createDoc(markdown);
             co_await std::move(creating);
         }},
    };
    return list;
}

class NotesSaveFailureTest : public NotesDbFixture, public testing::WithParamInterface<std::tuple<int, int>> {
protected:
    NotesDb &db() { return NotesDb::instance(); }
    const Refusal &refusal() const { return refusals()[std::get<0>(GetParam())]; }
    const Writer &writer() const { return writers()[std::get<1>(GetParam())]; }

    void onStore(const QString &sql)
    {
        DbTest::wait(db().run([sql](SqliteConnection &connection) { connection.execute(sql); }));
    }

    qint64 count(const QString &sql)
    {
        auto job = [sql](SqliteConnection &connection) {
            return connection.rawQuery(sql).first().first().toLongLong();
        };
        return DbTest::wait(db().run(std::move(job)));
    }
};

TEST_P(NotesSaveFailureTest, TheWriterGetsTheErrorAndTheNextWriteLands)
{
    openDb();
    const Note note = DbTest::wait(db().createDoc(u"# Before\n\nkept"_s));
    const qint64 notes = count(u"SELECT COUNT(*) FROM notes"_s);
    // About a megabyte: more pages than the file has.
    const QString markdown = u"# After\n\n"_s + u"a long line of the new text\n"_s.repeated(40000);

    onStore(refusal().refuse);
    try {
        DbTest::wait(writer().write(db(), note, markdown));
        ADD_FAILURE() << "the write did not fail";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(refusal().error)) << error.message().toStdString();
    }
    EXPECT_EQ(DbTest::wait(db().findByUuid(note.uuid))->content, u"# Before\n\nkept"_s) << "nothing half-written";
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM notes"_s), notes);

    onStore(refusal().allow);
    DbTest::wait(writer().write(db(), note, markdown));
    reopenDb();
    NoteListOptions search;
    search.query = u"the new text"_s;
    EXPECT_EQ(DbTest::wait(db().countListed(search)), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesSaveFailureTest, testing::Combine(testing::Range(0, 2), testing::Range(0, 3)),
                         [](const testing::TestParamInfo<std::tuple<int, int>> &info) {
                             std::string name = std::string(refusals()[std::get<0>(info.param)].name) + "_" +
                                                writers()[std::get<1>(info.param)].name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
