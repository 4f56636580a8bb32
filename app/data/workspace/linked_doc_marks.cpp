/*
 * Runs the mark queries as jobs handed to NotesDb::run, which supplies the connection they work
 * on. ensureTable takes a connection directly and has to come first, since both jobs name the
 * table. Reading prunes stale rows before it selects, so callers need not check a mark's path
 * themselves.
 */
#include "app/data/workspace/linked_doc_marks.h"

#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace LinkedDocMarks {

void ensureTable(SqliteConnection &db)
{
    db.execute(u"CREATE TABLE IF NOT EXISTS linked_doc_marks(note_uuid TEXT PRIMARY KEY, path TEXT NOT NULL, "
               "text_hash TEXT NOT NULL)"_s);
}

QString hashOf(const QString &text)
{
    // A collision would let one side's text replace the other's unseen, so
    // not the short hash the notes keep of their content.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QHash<QString, QString>> current(NotesDb &db)
{
    auto job = [](SqliteConnection &connection) {
        // A purge clears source_path, so its note's mark goes here too.
        connection.execute(u"DELETE FROM linked_doc_marks WHERE NOT EXISTS (SELECT 1 FROM notes n "
                           "WHERE n.uuid = linked_doc_marks.note_uuid AND n.source_path = linked_doc_marks.path)"_s);
        QHash<QString, QString> marks;
        connection.forEachRow(u"SELECT note_uuid, text_hash FROM linked_doc_marks"_s, {}, [&marks](const SqlRow &row) {
            marks.insert(row.value(u"note_uuid"_s).toString(), row.value(u"text_hash"_s).toString());
        });
        return marks;
    };
    co_return co_await db.run(std::move(job));
}

QCoro::Task<> record(NotesDb &db, QList<LinkedDocMark> marks)
{
    if (marks.isEmpty())
        co_return;
    auto job = [marks = std::move(marks)](SqliteConnection &connection) {
        // One transaction for the whole batch, so a failing insert does not leave half of it
        // stored. If a note appears twice, its later mark stays, because note_uuid is the primary
        // key.
        connection.inTransaction([&] {
            for (const LinkedDocMark &mark : marks)
                connection.execute(u"INSERT OR REPLACE INTO linked_doc_marks(note_uuid, path, text_hash) "
                                   "VALUES (?, ?, ?)"_s,
                                   {mark.noteUuid, mark.path, mark.textHash});
        });
    };
    co_await db.run(std::move(job));
}

} // namespace LinkedDocMarks
