/*
 * Reads and changes annotation rows through jobs handed to NotesDb::run, each holding its own
 * copies of the values it needs while the coroutine waits. Deleting only marks a row: listing
 * leaves marked rows out, and saving under the same uuid clears the mark.
 */
#include "app/data/notes/annotation_store.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/data/store/ids.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/row_values.h"

using namespace Qt::StringLiterals;

namespace AnnotationStore {

QCoro::Task<QList<NoteAnnotation>> listAnnotations(NotesDb &db, QString noteUuid)
{
    auto job = [noteUuid](SqliteConnection &connection) {
        return connection.query(u"annotations"_s, {}, u"note_uuid = ? AND deleted_at IS NULL"_s, {noteUuid},
                                u"created_at ASC"_s);
    };
    const SqlRows rows = co_await db.run(std::move(job));
    QList<NoteAnnotation> annotations;
    for (const SqlRow &row : rows) {
        Result<NoteAnnotation> annotation = NoteAnnotation::fromRow(row);
        // One unreadable row fails the whole list instead of being dropped from it.
        if (!annotation)
            throw AppError(annotation.error().message);
        annotations.append(std::move(annotation).value());
    }
    co_return annotations;
}

QCoro::Task<NoteAnnotation> upsertAnnotation(NotesDb &db, AnnotationDraft draft)
{
    NoteAnnotation annotation;
    annotation.uuid = draft.uuid.isEmpty() ? newUuidV4() : draft.uuid;
    annotation.noteUuid = draft.noteUuid;
    annotation.quote = draft.quote;
    annotation.prefix = draft.prefix;
    annotation.suffix = draft.suffix;
    annotation.color = draft.color;
    annotation.comment = draft.comment;
    // Read once before the job, so the stored row and the returned annotation carry the same time.
    annotation.updatedAt = Clock::instance().nowMs();
    auto job = [annotation](SqliteConnection &connection) {
        // Deleted rows are not filtered out, so a revived annotation keeps its creation time as
        // well. A row created at 1000 and saved again at 5000 ends with created_at 1000 and
        // updated_at 5000.
        const SqlRows existing =
            connection.query(u"annotations"_s, {u"created_at"_s}, u"uuid = ?"_s, {annotation.uuid}, QString(), 1);
        const qint64 createdAt =
            existing.isEmpty()
                ? annotation.updatedAt
                : RowValues::integer(existing.first().value(u"created_at"_s)).value_or(annotation.updatedAt);
        // REPLACE discards the old row entirely, which is why created_at had to be fetched first.
        connection.execute(u"INSERT OR REPLACE INTO annotations(uuid, note_uuid, quote, prefix, "
                           u"suffix, color, comment, created_at, updated_at, deleted_at) "
                           u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)"_s,
                           {annotation.uuid, annotation.noteUuid, annotation.quote, annotation.prefix,
                            annotation.suffix, annotation.color, annotation.comment, createdAt, annotation.updatedAt});
        return createdAt;
    };
    // Only the job knows whether an older row existed, so the creation time is filled in from its
    // result.
    annotation.createdAt = co_await db.run(std::move(job));
    co_return annotation;
}

QCoro::Task<> deleteAnnotation(NotesDb &db, QString uuid)
{
    const qint64 now = Clock::instance().nowMs();
    auto job = [uuid, now](SqliteConnection &connection) {
        // The condition matches deleted rows too, so deleting again moves both times forward.
        connection.rawUpdate(u"UPDATE annotations SET deleted_at = ?, updated_at = ? WHERE uuid = ?"_s,
                             {now, now, uuid});
    };
    co_await db.run(std::move(job));
}

} // namespace AnnotationStore
