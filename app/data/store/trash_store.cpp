#include "app/data/store/trash_store.h"

#include "app/common/bare_file_name.h"
#include "app/common/clock.h"
#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"
#include "app/data/notes/image_store.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/store/notes_db.h"
#include "app/data/notes/project_tree.h"
#include "app/data/store/row_values.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace TrashStore {

namespace {

const QString trashedCondition = u"deleted_at IS NOT NULL AND deleted_at > 0"_s;

// The media files a note refers to, by bare name.
struct MediaNames {
    QSet<QString> audio;
    QSet<QString> images;

    bool isEmpty() const { return audio.isEmpty() && images.isEmpty(); }
};

// The names a row holds without Markdown: its audio column and the blocks
// of its doc column. Safe on the database worker.
void _addStoredNames(MediaNames &names, const SqlRow &row)
{
    const QString audio = RowValues::text(row, u"audio"_s);
    if (!audio.isEmpty())
        names.audio.insert(audio);
    if (const std::optional<NoteDoc> doc = NoteDoc::decode(RowValues::text(row, u"doc"_s))) {
        for (const QString &name : doc->audioFiles())
            names.audio.insert(name);
        for (const QString &name : doc->imageFiles())
            names.images.insert(name);
    }
}

// The images that Markdown embeds, read both as the blocks a document shows
// and by the image pattern: whichever way a note names a picture, the same
// way counts for the note being purged and for every other note. Markdown
// functions run on the UI thread only.
void _addMarkdownNames(MediaNames &names, const QString &markdown)
{
    if (markdown.isEmpty())
        return;
    for (const QString &name : markdownToDoc(markdown).imageFiles())
        names.images.insert(name);
    names.images.unite(markdownImageNames(markdown));
}

// The one rule for what a notes row (audio, doc, content) uses.
MediaNames _mediaOf(const SqlRow &row)
{
    MediaNames names;
    _addStoredNames(names, row);
    _addMarkdownNames(names, RowValues::text(row, u"content"_s));
    return names;
}

// Every name the Markdown rule can find is a substring of the Markdown, so
// Markdown that contains none of the names cannot use them.
bool _mentionsAny(const QString &markdown, const QSet<QString> &names)
{
    if (markdown.isEmpty())
        return false;
    return std::any_of(names.cbegin(), names.cend(),
                       [&markdown](const QString &name) { return markdown.contains(name); });
}

// What the other notes use, short of the Markdown that still has to be
// read on the UI thread.
struct OtherUses {
    MediaNames used;
    QStringList markdown;
};

// Every other live or trashed note counts; tombstones do not.
OtherUses _otherUses(SqliteConnection &db, qint64 id, const QSet<QString> &images)
{
    OtherUses uses;
    db.forEachRow(u"SELECT audio, doc, content FROM notes "
                  u"WHERE id != ? AND (deleted_at IS NULL OR deleted_at > 0)"_s,
                  {id}, [&uses, &images](const SqlRow &row) {
                      _addStoredNames(uses.used, row);
                      const QString content = RowValues::text(row, u"content"_s);
                      if (_mentionsAny(content, images))
                          uses.markdown.append(content);
                  });
    return uses;
}

// A file at path goes; a folder stays. Failures are ignored: a purge never
// fails because of a file.
void _deleteIfExists(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        QFile::remove(path);
}

// Deletes the media of own that used does not hold. Only bare names are
// resolved, so a name from a peer or an agent ("../tessaline.db") never
// reaches a file outside the media folders.
void _deleteUnused(const NotesDb &db, const MediaNames &own, const MediaNames &used)
{
    for (const QString &name : own.audio) {
        if (!used.audio.contains(name) && isBareFileName(name))
            _deleteIfExists(db.audioPath(name));
    }
    for (const QString &name : own.images) {
        if (used.images.contains(name))
            continue;
        if (const Result<QString> path = ImageStore::file(name))
            _deleteIfExists(*path);
    }
}

// Deletes the audio and image files of the note's row that no other live
// or trashed note uses. Videos are never deleted.
QCoro::Task<> _deleteNoteMediaFiles(NotesDb &db, qint64 id, SqlRow row)
{
    const MediaNames own = _mediaOf(row);
    if (own.isEmpty())
        co_return;
    const QSet<QString> images = own.images;
    auto job = [id, images](SqliteConnection &connection) { return _otherUses(connection, id, images); };
    const OtherUses others = co_await db.run(std::move(job));
    MediaNames used = others.used;
    for (const QString &markdown : others.markdown)
        _addMarkdownNames(used, markdown);
    _deleteUnused(db, own, used);
}

void _setTags(SqliteConnection &db, qint64 id, const QString &text)
{
    db.remove(u"note_tags"_s, u"note_id = ?"_s, {id});
    for (const QString &tag : Note::parseTags(text)) {
        QVariantMap row;
        row.insert(u"note_id"_s, id);
        row.insert(u"name"_s, tag);
        db.insert(u"note_tags"_s, row, OnConflict::Ignore);
    }
}

void _trashNote(SqliteConnection &db, qint64 id, const NotesDb::Stamp &stamp)
{
    db.rawUpdate(u"UPDATE notes SET deleted_at = ?, updated_at = ?, hlc = ?, rev = rev + 1 WHERE id = ?"_s,
                 {stamp.nowMs, stamp.nowMs, stamp.hlc, id});
    db.remove(u"note_tags"_s, u"note_id = ?"_s, {id});
}

void _restoreNote(SqliteConnection &db, qint64 id, const QString &text, const NotesDb::Stamp &stamp)
{
    db.rawUpdate(u"UPDATE notes SET deleted_at = NULL, updated_at = ?, hlc = ?, rev = rev + 1 WHERE id = ?"_s,
                 {stamp.nowMs, stamp.hlc, id});
    _setTags(db, id, text);
}

void _restoreProject(SqliteConnection &db, const QString &uuid, const QVariant &parent, const NotesDb::Stamp &stamp)
{
    db.rawUpdate(u"UPDATE projects SET deleted_at = NULL, parent_uuid = ?, updated_at = ?, hlc = ?, "
                 u"rev = rev + 1 WHERE uuid = ?"_s,
                 {parent, stamp.nowMs, stamp.hlc, uuid});
}

void _blankNote(SqliteConnection &db, qint64 id, const NotesDb::Stamp &stamp)
{
    db.remove(u"note_tags"_s, u"note_id = ?"_s, {id});
    db.rawUpdate(u"UPDATE notes SET title = '', excerpt = '', text = '', doc = NULL, content = NULL, "
                 u"content_hash = NULL, audio = NULL, duration_ms = 0, pinned = 0, "
                 u"project_uuid = NULL, source_path = NULL, deleted_at = 0, updated_at = ?, hlc = ? "
                 u"WHERE id = ?"_s,
                 {stamp.nowMs, stamp.hlc, id});
    db.rawUpdate(u"UPDATE notes SET rev = rev + 1 WHERE id = ?"_s, {id});
}

void _blankProject(SqliteConnection &db, const QString &uuid, const NotesDb::Stamp &stamp)
{
    db.rawUpdate(u"UPDATE projects SET name = '', brief = '', parent_uuid = NULL, main_doc_uuid = NULL, "
                 u"workspace_path = NULL, deleted_at = 0, updated_at = ?, hlc = ? WHERE uuid = ?"_s,
                 {stamp.nowMs, stamp.hlc, uuid});
    db.rawUpdate(u"UPDATE projects SET rev = rev + 1 WHERE uuid = ?"_s, {uuid});
}

SqlRows _noteColumns(SqliteConnection &db, qint64 id, const QStringList &columns)
{
    return db.query(u"notes"_s, columns, u"id = ?"_s, {id}, QString(), 1);
}

SqlRows _projectColumns(SqliteConnection &db, const QString &uuid, const QStringList &columns)
{
    return db.query(u"projects"_s, columns, u"uuid = ?"_s, {uuid}, QString(), 1);
}

// Only a row with a positive deleted_at lies in the trash.
bool _isTrashed(const SqlRow &row)
{
    return RowValues::integer(row.value(u"deleted_at"_s)).value_or(0) > 0;
}

// The parent a restored Space keeps: its own when that is live and leaves
// room below it; none otherwise.
QVariant _restoredParent(const QList<Project> &live, const QString &parent)
{
    if (parent.isEmpty())
        return {};
    const bool isLive =
        std::any_of(live.cbegin(), live.cend(), [&parent](const Project &space) { return space.uuid == parent; });
    if (!isLive || ProjectTree::depthOf(live, parent) > ProjectTree::maxDepth - 1)
        return {};
    return parent;
}

TrashedRows _trashedRows(SqliteConnection &db, const QString &where, const QVariantList &args)
{
    TrashedRows found;
    for (const SqlRow &row : db.query(u"notes"_s, {u"id"_s}, where, args, u"id"_s))
        found.noteIds.append(row.value(u"id"_s).toLongLong());
    for (const SqlRow &row : db.query(u"projects"_s, {u"uuid"_s}, where, args, u"id"_s))
        found.projectUuids.append(row.value(u"uuid"_s).toString());
    return found;
}

QCoro::Task<int> _purgeWhere(NotesDb &db, QString where, QVariantList args)
{
    auto job = [where, args](SqliteConnection &connection) { return _trashedRows(connection, where, args); };
    TrashedRows found = co_await db.run(std::move(job));
    co_return co_await purgeRows(db, std::move(found));
}

QStringList _trashedNoteUuids(SqliteConnection &db)
{
    QStringList uuids;
    for (const SqlRow &row : db.query(u"notes"_s, {u"uuid"_s}, trashedCondition, {}, u"deleted_at DESC"_s))
        uuids.append(row.value(u"uuid"_s).toString());
    return uuids;
}

QList<Project> _trashedProjects(SqliteConnection &db)
{
    QList<Project> projects;
    for (const SqlRow &row : db.query(u"projects"_s, {}, trashedCondition, {}, u"deleted_at DESC"_s))
        projects.append(Project::fromRow(row, 0));
    return projects;
}

const QString cutoffCondition = trashedCondition + u" AND deleted_at < ?"_s;

} // namespace

QCoro::Task<> deleteNote(NotesDb &db, Note note)
{
    const qint64 id = note.id;
    const NotesDb::Stamp mark = db.stamp();
    auto job = [id, mark](SqliteConnection &connection) { _trashNote(connection, id, mark); };
    co_await db.run(std::move(job));
}

QCoro::Task<QList<Note>> listTrashedNotes(NotesDb &db)
{
    const QStringList uuids = co_await db.run(_trashedNoteUuids);
    QList<Note> notes;
    for (const QString &uuid : uuids) {
        const std::optional<Note> note = co_await db.findByUuid(uuid);
        if (note)
            notes.append(*note);
    }
    co_return notes;
}

QCoro::Task<QList<Project>> listTrashedProjects(NotesDb &db)
{
    co_return co_await db.run(_trashedProjects);
}

QCoro::Task<> restoreNote(NotesDb &db, qint64 id)
{
    auto read = [id](SqliteConnection &connection) {
        return _noteColumns(connection, id, {u"deleted_at"_s, u"text"_s});
    };
    const SqlRows rows = co_await db.run(std::move(read));
    if (rows.isEmpty() || !_isTrashed(rows.first()))
        co_return;
    const QString text = RowValues::text(rows.first(), u"text"_s);
    const NotesDb::Stamp mark = db.stamp();
    auto job = [id, text, mark](SqliteConnection &connection) { _restoreNote(connection, id, text, mark); };
    co_await db.run(std::move(job));
}

QCoro::Task<> restoreProject(NotesDb &db, QString uuid)
{
    auto read = [uuid](SqliteConnection &connection) {
        return _projectColumns(connection, uuid, {u"deleted_at"_s, u"parent_uuid"_s});
    };
    const SqlRows rows = co_await db.run(std::move(read));
    if (rows.isEmpty() || !_isTrashed(rows.first()))
        co_return;
    const QString ownParent = RowValues::text(rows.first(), u"parent_uuid"_s);
    QVariant parent;
    if (!ownParent.isEmpty()) {
        const QList<Project> live = co_await db.listProjects(true);
        parent = _restoredParent(live, ownParent);
    }
    const NotesDb::Stamp mark = db.stamp();
    auto job = [uuid, parent, mark](SqliteConnection &connection) { _restoreProject(connection, uuid, parent, mark); };
    co_await db.run(std::move(job));
}

QCoro::Task<> purgeNote(NotesDb &db, qint64 id)
{
    auto read = [id](SqliteConnection &connection) {
        return _noteColumns(connection, id, {u"audio"_s, u"doc"_s, u"content"_s});
    };
    const SqlRows rows = co_await db.run(std::move(read));
    if (rows.isEmpty())
        co_return;
    const SqlRow row = rows.first();
    co_await _deleteNoteMediaFiles(db, id, row);
    const NotesDb::Stamp mark = db.stamp();
    auto job = [id, mark](SqliteConnection &connection) { _blankNote(connection, id, mark); };
    co_await db.run(std::move(job));
}

QCoro::Task<> purgeProject(NotesDb &db, QString uuid)
{
    auto read = [uuid](SqliteConnection &connection) { return _projectColumns(connection, uuid, {u"id"_s}); };
    const SqlRows rows = co_await db.run(std::move(read));
    if (rows.isEmpty())
        co_return;
    const NotesDb::Stamp mark = db.stamp();
    auto job = [uuid, mark](SqliteConnection &connection) { _blankProject(connection, uuid, mark); };
    co_await db.run(std::move(job));
}

QCoro::Task<int> purgeExpiredTrash(NotesDb &db)
{
    const qint64 now = Clock::instance().nowMs();
    auto job = [now](SqliteConnection &connection) { return findExpiredTrash(connection, now); };
    TrashedRows found = co_await db.run(std::move(job));
    co_return co_await purgeRows(db, std::move(found));
}

TrashedRows findExpiredTrash(SqliteConnection &db, qint64 nowMs)
{
    return _trashedRows(db, cutoffCondition, {nowMs - retentionMs});
}

QCoro::Task<int> purgeRows(NotesDb &db, TrashedRows rows)
{
    for (const qint64 id : rows.noteIds)
        co_await purgeNote(db, id);
    for (const QString &uuid : rows.projectUuids)
        co_await purgeProject(db, uuid);
    co_return int(rows.noteIds.size() + rows.projectUuids.size());
}

QCoro::Task<int> emptyTrash(NotesDb &db)
{
    const QVariantList none;
    co_return co_await _purgeWhere(db, trashedCondition, none);
}

QSet<QString> markdownImageNames(const QString &markdown)
{
    QSet<QString> names;
    if (!markdown.contains(u"!["))
        return names;
    static const EcmaRegex image(u"!\\[[^\\]]*\\]\\(([^)]+)\\)"_s);
    for (const QRegularExpressionMatch &match : image.globalMatch(markdown)) {
        const QString target = trimText(match.captured(1));
        if (target.startsWith(u"http"))
            continue;
        const QString name = target.sliced(target.lastIndexOf(u'/') + 1);
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

} // namespace TrashStore
