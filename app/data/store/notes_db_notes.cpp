// The note operations of NotesDb: create, save, pin, move, find and list.
//
// Each operation stamps first (on the UI thread), then sends its statements
// to the database worker as one job. Values derived from Markdown (title,
// plain text) are computed on the UI thread, so the Markdown functions never
// run on two threads at once; rows become Notes on the worker, where they
// were read, and a note's blocks are worked out only when something on the
// UI thread reads them.

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/trim_text.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/mirror/markdown_save_over.h"
#include "app/data/mirror/note_save_over.h"
#include "app/data/store/note_row_values.h"
#include "app/data/store/notes_db.h"
#include "app/data/notes/project_tree.h"
#include "app/data/store/row_values.h"
#include "app/data/store/search_index.h"
#include "app/data/sync/sync_rows.h"

#include <QHash>
#include <array>
#include <algorithm>
#include <numeric>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// How many ids one tag query binds; well below SQLite's variable limit.
constexpr qsizetype tagQueryChunk = 500;

const QString notesTable = u"notes"_s;

// What a Note reads: the clock and sync columns stay behind.
const QStringList &noteColumns()
{
    static const QStringList columns = {
        u"id"_s,      u"uuid"_s,  u"kind"_s,        u"doc_format"_s, u"memo_status"_s,  u"title"_s,
        u"excerpt"_s, u"text"_s,  u"doc"_s,         u"content"_s,    u"created_at"_s,   u"updated_at"_s,
        u"pinned"_s,  u"audio"_s, u"duration_ms"_s, u"deleted_at"_s, u"project_uuid"_s, u"source_path"_s,
    };
    return columns;
}

QString _placeholders(qsizetype count)
{
    QStringList marks;
    marks.fill(u"?"_s, count);
    return marks.join(u", "_s);
}

Note _toNote(const SqlRow &row, const QStringList &tags)
{
    // The blocks of a note are worked out when its doc is first read, on the
    // thread that reads it (the UI thread); the worker never converts them.
    Result<Note> note = Note::fromRow(row, tags, markdownToDoc);
    if (!note)
        throw AppError(note.error().message);
    return std::move(note).value();
}

// Gives each note its tag names, read in chunks of ids.
void _attachTags(SqliteConnection &db, QList<Note> &notes)
{
    QHash<qint64, qsizetype> indexOf;
    indexOf.reserve(notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i)
        indexOf.insert(notes[i].id, i);
    for (qsizetype start = 0; start < notes.size(); start += tagQueryChunk) {
        const qsizetype end = std::min(notes.size(), start + tagQueryChunk);
        QVariantList ids;
        ids.reserve(end - start);
        for (qsizetype i = start; i < end; ++i)
            ids.append(notes[i].id);
        const QString sql = u"SELECT note_id, name FROM note_tags WHERE note_id IN (%1) ORDER BY note_id, name"_s.arg(
            _placeholders(ids.size()));
        db.forEachRow(sql, ids, [&](const SqlRow &row) {
            notes[indexOf.value(row.value(u"note_id"_s).toLongLong())].tags.append(row.value(u"name"_s).toString());
        });
    }
}

// A read of notes rows: those matching where (args binds the ?s of where and
// then those of orderBy) in orderBy order, from the limit-th after offset.
struct NotesSelect {
    QString from = notesTable;
    QString where{};
    QVariantList args{};
    QString orderBy{};
    std::optional<int> limit{};
    int offset = 0;
};

// The SELECT of columns; values gets the arguments with the limit and offset.
QString _selectSql(const QStringList &columns, const NotesSelect &select, QVariantList &values)
{
    QString sql = u"SELECT %1 FROM %2"_s.arg(columns.join(u", "_s), select.from);
    if (!select.where.isEmpty())
        sql += u" WHERE "_s + select.where;
    if (!select.orderBy.isEmpty())
        sql += u" ORDER BY "_s + select.orderBy;
    values = select.args;
    if (select.limit || select.offset > 0) {
        // SQLite takes an offset only after a limit; -1 is none.
        sql += u" LIMIT ? OFFSET ?"_s;
        values.append(select.limit ? std::max(0, *select.limit) : -1);
        values.append(std::max(0, select.offset));
    }
    return sql;
}

// Notes of the rows selected, built on the worker where the rows are read,
// one reused row map at a time.
QList<Note> _selectNotes(SqliteConnection &db, const NotesSelect &select)
{
    QVariantList values;
    const QString sql = _selectSql(noteColumns(), select, values);
    QList<Note> notes;
    db.forEachRow(sql, values, [&notes](const SqlRow &row) { notes.append(_toNote(row, {})); });
    _attachTags(db, notes);
    return notes;
}

// The head of a notes row; a row that list() could not read fails here too.
NoteHead _toHead(const SqlRow &row)
{
    const std::optional<qint64> createdAt = RowValues::integer(row.value(u"created_at"_s));
    if (!createdAt)
        throw AppError(u"Database error: note %1 has no readable creation time"_s.arg(RowValues::text(row, u"id"_s)));
    NoteHead head;
    head.id = RowValues::integer(row.value(u"id"_s)).value_or(0);
    head.uuid = RowValues::text(row, u"uuid"_s);
    head.kind = noteKindFromName(RowValues::text(row, u"kind"_s));
    head.title = RowValues::text(row, u"title"_s);
    head.createdAt = *createdAt;
    head.projectUuid = RowValues::text(row, u"project_uuid"_s);
    return head;
}

QList<NoteHead> _selectHeads(SqliteConnection &db, const NotesSelect &select)
{
    static const QStringList columns = {u"id"_s,    u"uuid"_s,       u"kind"_s,
                                        u"title"_s, u"created_at"_s, u"project_uuid"_s};
    QVariantList values;
    const QString sql = _selectSql(columns, select, values);
    QList<NoteHead> heads;
    db.forEachRow(sql, values, [&heads](const SqlRow &row) { heads.append(_toHead(row)); });
    return heads;
}

QList<qint64> _selectIds(SqliteConnection &db, const NotesSelect &select)
{
    QVariantList values;
    const std::unique_ptr<SqliteStatement> statement = db.prepare(_selectSql({u"id"_s}, select, values));
    statement->bind(values);
    QList<qint64> ids;
    while (statement->step())
        ids.append(statement->integer(0));
    return ids;
}

// A kind that is not "doc" or "mindmap" (none included) reads as memo, and
// a Space uuid that reads as empty text (none, "" or a blob) as no Space,
// as when the notes themselves are read. Each count is a range of an index
// of live notes that holds every column it reads, and only the count of all
// steps through every live note: one pass testing each live note's kind
// took two to four times as long at 100,000 notes, and the home screen
// counts on every reload.
LiveNoteCounts _countLiveNotes(SqliteConnection &db)
{
    const SqlRows rows = db.rawQuery(
        u"SELECT (SELECT COUNT(*) FROM notes WHERE deleted_at IS NULL) AS all_notes, "
        "(SELECT COUNT(*) FROM notes WHERE deleted_at IS NULL AND kind = 'doc' AND (project_uuid IS NULL "
        "OR project_uuid = '' OR typeof(project_uuid) = 'blob')) AS standalone_docs, "
        "(SELECT COUNT(*) FROM notes WHERE deleted_at IS NULL AND kind = 'doc') AS docs, "
        "(SELECT COUNT(*) FROM notes WHERE deleted_at IS NULL AND kind = 'mindmap') AS mind_maps"_s);
    LiveNoteCounts counts;
    if (rows.isEmpty())
        return counts;
    const SqlRow &row = rows.first();
    counts.all = row.value(u"all_notes"_s).toInt();
    counts.standaloneDocs = row.value(u"standalone_docs"_s).toInt();
    counts.mindMaps = row.value(u"mind_maps"_s).toInt();
    counts.memos = counts.all - row.value(u"docs"_s).toInt() - counts.mindMaps;
    return counts;
}

QList<Note> _selectNote(SqliteConnection &db, qint64 id)
{
    const QVariantList args{id};
    return _selectNotes(db, NotesSelect{.where = u"id = ?"_s, .args = args});
}

// Replaces the note's tag rows by the tags of text.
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

void _bumpRev(SqliteConnection &db, qint64 id)
{
    db.rawUpdate(u"UPDATE notes SET rev = rev + 1 WHERE id = ?"_s, {id});
}

// A note and its tags are stored in one transaction: never new text with
// its tags half replaced. The note goes into the search index with the
// notes written after it, a slice at a time: put in one at a time, each
// write of the index grew with the library (a hundred thousand notes
// written one by one took sixteen times as long as ten thousand).
QList<Note> _insertNote(SqliteConnection &db, const QVariantMap &values, const QString &tagText)
{
    qint64 id = 0;
    db.inTransaction([&] {
        SearchIndex::deferNewNotes(db);
        id = db.insert(notesTable, values);
        _setTags(db, id, tagText);
    });
    try {
        SearchIndex::addWaitingSlice(db);
    } catch (const AppError &error) {
        // The note is stored; searches compare it until a later slice.
        qCWarning(lcData).noquote() << "The search index did not take a slice of new notes:" << error.message();
    }
    QList<Note> read = _selectNote(db, id);
    if (read.isEmpty())
        throw AppError(u"Database error: the new note %1 cannot be read back"_s.arg(id));
    return read;
}

void _updateNote(SqliteConnection &db, qint64 id, const QVariantMap &values, const QString &tagText)
{
    db.inTransaction([&] {
        db.update(notesTable, values, u"id = ?"_s, {id});
        _bumpRev(db, id);
        _setTags(db, id, tagText);
    });
}

// Stores values over note id while its Markdown is still base (and it is no
// purged tombstone); otherwise inserts copy, in the note's format and Space,
// and gives it back. Both in one transaction, so no other write comes
// between the check and the write.
// values with the title a conflict copy keeps its label in (the note's
// stored title tells).
QVariantMap _keepingConflictLabel(const QVariantMap &values, const QString &storedTitle)
{
    QVariantMap kept = values;
    kept.insert(u"title"_s, SyncRows::keepConflictLabel(storedTitle, values.value(u"title"_s).toString()));
    return kept;
}

QList<Note> _saveOver(SqliteConnection &db, qint64 id, const QString &base, const QVariantMap &values,
                      QVariantMap copy, const QString &tagText)
{
    qint64 copyId = 0;
    db.inTransaction([&] {
        const SqlRows stored = db.rawQuery(u"SELECT title FROM notes WHERE id = ?"_s, {id});
        const QString storedTitle = stored.isEmpty() ? QString() : stored.first().value(u"title"_s).toString();
        const QString where = u"id = ? AND COALESCE(content, '') = ? AND deleted_at IS NOT 0"_s;
        if (db.update(notesTable, _keepingConflictLabel(values, storedTitle), where, {id, base}) > 0) {
            _bumpRev(db, id);
            _setTags(db, id, tagText);
            return;
        }
        const SqlRows original = db.rawQuery(u"SELECT doc_format, project_uuid FROM notes WHERE id = ?"_s, {id});
        if (!original.isEmpty()) {
            if (copy.value(u"kind"_s) == noteKindName(NoteKind::Doc))
                copy.insert(u"doc_format"_s, original.first().value(u"doc_format"_s));
            copy.insert(u"project_uuid"_s, original.first().value(u"project_uuid"_s));
        }
        copyId = db.insert(notesTable, copy);
        _setTags(db, copyId, tagText);
    });
    return copyId == 0 ? QList<Note>() : _selectNote(db, copyId);
}

// Stores values over memo id while it still holds version base (and is no
// purged tombstone); otherwise inserts copy in the memo's Space. Gives back
// the copy, when one was made, and the version of the memo that took the
// edit. One transaction, so no other write comes between check and write.
SavedOver _saveMemoOver(SqliteConnection &db, qint64 id, const QString &base, const QVariantMap &values,
                        QVariantMap copy, const QString &tagText)
{
    SavedOver saved;
    db.inTransaction([&] {
        const NotesSelect select{.where = u"id = ? AND deleted_at IS NOT 0"_s, .args = {id}};
        const QList<Note> held = _selectNotes(db, select);
        if (!held.isEmpty() && storedVersion(held.first()) == base) {
            db.update(notesTable, _keepingConflictLabel(values, held.first().title), u"id = ?"_s, {id});
            _bumpRev(db, id);
            _setTags(db, id, tagText);
            saved.version = storedVersion(_selectNote(db, id).first());
            return;
        }
        const SqlRows original = db.rawQuery(u"SELECT project_uuid FROM notes WHERE id = ?"_s, {id});
        if (!original.isEmpty())
            copy.insert(u"project_uuid"_s, original.first().value(u"project_uuid"_s));
        const qint64 copyId = db.insert(notesTable, copy);
        _setTags(db, copyId, tagText);
        saved.copy = _selectNote(db, copyId).first();
        saved.version = storedVersion(*saved.copy);
    });
    return saved;
}

// "%" + text + "%" for LIKE … ESCAPE '\', with the text's own "\", "%" and
// "_" escaped so that they match only themselves.
QString _containsPattern(const QString &text)
{
    QString pattern = u"%"_s;
    pattern.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern.append(u'\\');
        pattern.append(c);
    }
    pattern.append(u'%');
    return pattern;
}

struct Filter {
    QStringList conditions;
    QVariantList args;

    Filter operator+(const Filter &other) const { return {conditions + other.conditions, args + other.args}; }
};

// The notes with a tag the search finds. The first tag names are walked
// through their index one by one and each compared once, the tags past them
// (in a library of very many names) one by one: a library holds far fewer
// names than tags, and comparing every tag of 100,000 notes cost a rare
// search more than the rest of its first page.
const QString taggedMatching =
    u"SELECT note_id FROM note_tags WHERE name IN (WITH RECURSIVE names(name, walked) AS (SELECT MIN(name), 1 FROM "
    "note_tags UNION ALL SELECT (SELECT MIN(name) FROM note_tags WHERE name > names.name), walked + 1 FROM names "
    "WHERE name IS NOT NULL AND walked < 500), pattern(text) AS (SELECT ?) "
    "SELECT name FROM names, pattern WHERE name LIKE pattern.text ESCAPE '\\' UNION ALL "
    "SELECT name FROM note_tags, pattern WHERE name > (SELECT MAX(name) FROM names) AND name LIKE pattern.text "
    "ESCAPE '\\')"_s;

// How a search looks at tags: every tag once (for a search of the whole
// library), or each note's own tags (for a few notes).
enum class TagLookup { AllTags, EachNote };

// What a search compares: the trimmed query in the plain text, the title,
// the Markdown or a tag name. Nothing for a blank query.
Filter _matching(const QString &text, TagLookup tags)
{
    Filter filter;
    if (text.isEmpty())
        return filter;
    const QString tagMatches =
        tags == TagLookup::AllTags
            ? u"id IN (%1)"_s.arg(taggedMatching)
            : u"EXISTS (SELECT 1 FROM note_tags WHERE note_id = notes.id AND name LIKE ? ESCAPE '\\')"_s;
    filter.conditions.append(
        u"(text LIKE ? ESCAPE '\\' OR title LIKE ? ESCAPE '\\' OR content LIKE ? ESCAPE '\\' OR %1)"_s.arg(tagMatches));
    for (int i = 0; i < 4; ++i)
        filter.args.append(_containsPattern(text));
    return filter;
}

// The ids of the notes the search index names for the trimmed query (and
// of those with a matching tag, which it does not hold): the comparison
// then runs on those alone, so what is found stays the same. Nothing when
// the index cannot narrow the search.
std::optional<SearchIndex::Narrowing> _narrowing(const QString &text, bool indexed)
{
    std::optional<SearchIndex::Narrowing> narrowed =
        indexed && !text.isEmpty() ? SearchIndex::narrowing(text) : std::nullopt;
    if (narrowed) {
        narrowed->ids += u" UNION ALL "_s + taggedMatching;
        narrowed->args.append(_containsPattern(text));
    }
    return narrowed;
}

void _restrictToSpaces(Filter &filter, const QSet<QString> &uuids)
{
    filter.conditions.append(u"kind = 'doc'"_s);
    filter.conditions.append(u"project_uuid IN (%1)"_s.arg(_placeholders(uuids.size())));
    for (const QString &uuid : uuids)
        filter.args.append(uuid);
}

QString _joined(const Filter &filter)
{
    return filter.conditions.join(u" AND "_s);
}

// The kinds as the counts of live notes tell them apart: a kind this program
// does not know is a memo, a Space uuid that reads as empty text is none.
void _restrictToKind(Filter &filter, NoteKind kind)
{
    switch (kind) {
    case NoteKind::Memo:
        filter.conditions.append(u"kind NOT IN ('doc', 'mindmap')"_s);
        return;
    case NoteKind::Doc:
        filter.conditions.append(u"kind = 'doc'"_s);
        return;
    case NoteKind::Mindmap:
        filter.conditions.append(u"kind = 'mindmap'"_s);
        return;
    }
}

void _restrictToNoSpace(Filter &filter)
{
    filter.conditions.append(u"(project_uuid IS NULL OR project_uuid = '' OR typeof(project_uuid) = 'blob')"_s);
}

// A search reads the newest notes of its list first, in windows of these
// many notes, one after the other until they fill its page: a query found
// often fills it from the first ones at once, where the index would name
// most of the library. Only a rarer one goes on through the index.
constexpr std::array recentWindows = {250, 750, 3000};
constexpr int recentWindowed = std::accumulate(recentWindows.begin(), recentWindows.end(), 0);
// A query found too seldom in the first window to fill the page from the
// rest goes through the index at once when the index names fewer notes
// than this for it: reading those few costs less than comparing thousands
// more of the newest notes, only to go through the index after all.
constexpr int fewNamed = 2000;
// A count looks at this many of the newest notes first: finding at least
// frequentMatches there, it compares every note, as the index would name
// too many.
constexpr int recentNotesCounted = 2000;
constexpr int frequentMatches = 60;

// The rows of a note list and their order. The order ends in the row id, so
// that notes created in the same millisecond keep one order from read to
// read and slices of the list fit together; the index of live notes by pin
// and creation time ends in the row id too and still gives the order.
//
// A list of given notes looks its rows up by row id: the index that gives
// the order would otherwise be walked whole, each of its entries tested
// against the ids, which at 100,000 notes costs more than the rows read.
struct ListQuery {
    Filter scope;       // live notes of the kinds, Spaces and ids asked for
    Filter matches;     // the search's comparison; none without a query
    Filter matchesEach; // the same, looking up each note's own tags
    // The ids of the notes the search index names for the query.
    std::optional<SearchIndex::Narrowing> narrowing;
    QString orderBy;
    QVariantList orderArgs;
    bool byIds = false;

    Filter plain() const { return scope + matches; }
    Filter narrowed() const
    {
        if (!narrowing)
            return plain();
        return scope + Filter{{u"id IN (%1)"_s.arg(narrowing->ids)}, narrowing->args} + matchesEach;
    }

    // Whether the index names fewer than few notes for the query (a note
    // named more than once counts each time), looking no further.
    bool namesFewerThan(SqliteConnection &db, int few) const
    {
        const QString sql =
            u"SELECT COUNT(*) AS named FROM (SELECT 1 FROM (%1) LIMIT %2)"_s.arg(narrowing->ids, QString::number(few));
        const SqlRows rows = db.rawQuery(sql, narrowing->args);
        return rows.first().value(u"named"_s).toInt() < few;
    }
    QString from() const { return byIds ? u"notes NOT INDEXED"_s : notesTable; }
    // Where a search through the index reads: the notes it names, looked up
    // by row id, then ordered. Walking the index that gives the order would
    // test every note of the library against the names.
    QString narrowedFrom() const { return narrowing ? u"notes NOT INDEXED"_s : from(); }

    NotesSelect select(const NoteListOptions &options) const
    {
        const Filter filter = narrowed();
        return NotesSelect{
            .from = narrowedFrom(),
            .where = _joined(filter),
            .args = filter.args + orderArgs,
            .orderBy = orderBy,
            .limit = options.limit,
            .offset = options.offset,
        };
    }

    // A page as select reads it, its notes found and ordered by their ids
    // and order alone and then read whole: sorting the whole rows of every
    // note a search found cost more than finding them.
    NotesSelect pageSelect(const NoteListOptions &options) const
    {
        QVariantList values;
        const QString found = _selectSql({u"id"_s}, select(options), values);
        return NotesSelect{
            .from = u"notes NOT INDEXED"_s,
            .where = u"id IN (%1)"_s.arg(found),
            .args = values + orderArgs,
            .orderBy = orderBy,
        };
    }

    // The notes of scope at places [from, from + count) of the list that
    // the search finds.
    Filter window(int from, int count) const
    {
        const QString recent = u"id IN (SELECT id FROM %1 WHERE %2 ORDER BY %3 LIMIT %4 OFFSET %5)"_s.arg(
            this->from(), _joined(scope), orderBy, QString::number(count), QString::number(from));
        return Filter{{recent}, scope.args + orderArgs} + matchesEach;
    }

    // The first notes the search finds in a window, at most limit, in the
    // list's order, looked up by row id.
    NotesSelect windowSelect(int from, int count, int limit) const
    {
        const Filter filter = window(from, count);
        return NotesSelect{
            .from = u"notes NOT INDEXED"_s,
            .where = _joined(filter),
            .args = filter.args + orderArgs,
            .orderBy = orderBy,
            .limit = limit,
        };
    }

    // Whether a page of this list may be read from the newest notes.
    bool readsRecentFirst(const NoteListOptions &options) const
    {
        return narrowing && !byIds && options.limit && *options.limit > 0;
    }
};

QCoro::Task<ListQuery> _listQuery(NotesDb &db, NoteListOptions options)
{
    ListQuery query;
    query.scope.conditions.append(u"deleted_at IS NULL"_s);
    const QString text = trimText(options.query.value_or(QString()));
    query.matches = _matching(text, TagLookup::AllTags);
    query.matchesEach = _matching(text, TagLookup::EachNote);
    query.narrowing = _narrowing(text, db.isSearchIndexed());
    query.orderBy = u"pinned DESC, created_at DESC, id"_s;
    if (options.projectUuid) {
        const QList<Project> spaces = co_await db.listProjects(true);
        _restrictToSpaces(query.scope, ProjectTree::descendantUuids(spaces, *options.projectUuid));
        const auto space = std::find_if(spaces.begin(), spaces.end(),
                                        [&](const Project &p) { return p.uuid == *options.projectUuid; });
        if (options.mainDocFirst && space != spaces.end() && !space->mainDocUuid.isEmpty()) {
            query.orderBy.prepend(u"uuid = ? DESC, "_s);
            query.orderArgs.append(space->mainDocUuid);
        }
    }
    if (options.kind)
        _restrictToKind(query.scope, *options.kind);
    if (options.withoutSpace)
        _restrictToNoSpace(query.scope);
    if (options.ids) {
        query.byIds = true;
        query.scope.conditions.append(u"id IN (%1)"_s.arg(_placeholders(options.ids->size())));
        for (const qint64 id : *options.ids)
            query.scope.args.append(id);
    }
    co_return query;
}

// A page of a search: from the newest notes when they fill it, else
// through the search index.
QList<Note> _selectPage(SqliteConnection &db, const ListQuery &query, const NoteListOptions &options)
{
    if (query.readsRecentFirst(options)) {
        const int wanted = std::max(0, options.offset) + *options.limit;
        QList<Note> found;
        int from = 0;
        for (const int count : recentWindows) {
            found += _selectNotes(db, query.windowSelect(from, count, wanted - int(found.size())));
            from += count;
            if (found.size() == wanted)
                return found.mid(wanted - *options.limit);
            // Found at this rate, the notes of every window would fill the page.
            const bool restMayFill = found.size() * recentWindowed >= wanted * from;
            if (from == recentWindows.front() && !restMayFill && query.namesFewerThan(db, fewNamed))
                break;
        }
        return _selectNotes(db, query.pageSelect(options));
    }
    return _selectNotes(db, query.select(options));
}

qint64 _count(SqliteConnection &db, const QString &from, const Filter &filter)
{
    const SqlRows rows =
        db.rawQuery(u"SELECT COUNT(*) AS listed FROM %1 WHERE %2"_s.arg(from, _joined(filter)), filter.args);
    return rows.isEmpty() ? 0 : rows.first().value(u"listed"_s).toLongLong();
}

// How many notes a list holds: a search found often among the recent notes
// compares every note, any other goes through the index.
qint64 _countListed(SqliteConnection &db, const ListQuery &query)
{
    if (query.narrowing && _count(db, query.narrowedFrom(), query.window(0, recentNotesCounted)) < frequentMatches)
        return _count(db, query.narrowedFrom(), query.narrowed());
    return _count(db, query.from(), query.plain());
}

Filter _linkedDocs(const std::optional<QString> &projectUuid)
{
    Filter filter;
    filter.conditions.append(u"deleted_at IS NULL"_s);
    filter.conditions.append(u"kind = 'doc'"_s);
    filter.conditions.append(u"source_path IS NOT NULL AND source_path != ''"_s);
    if (projectUuid) {
        filter.conditions.append(u"project_uuid = ?"_s);
        filter.args.append(*projectUuid);
    }
    return filter;
}

void _setPinned(SqliteConnection &db, qint64 id, bool pinned, const NotesDb::Stamp &stamp)
{
    db.rawUpdate(u"UPDATE notes SET pinned = ?, updated_at = ?, hlc = ?, rev = rev + 1 WHERE id = ?"_s,
                 {pinned ? 1 : 0, stamp.nowMs, stamp.hlc, id});
}

void _setProject(SqliteConnection &db, qint64 id, const QVariant &projectUuid, const NotesDb::Stamp &stamp)
{
    db.rawUpdate(u"UPDATE notes SET project_uuid = ?, updated_at = ?, hlc = ?, rev = rev + 1 WHERE id = ?"_s,
                 {projectUuid, stamp.nowMs, stamp.hlc, id});
}

SqlRows _rowOfUuid(SqliteConnection &db, const QString &uuid)
{
    return db.query(notesTable, noteColumns(), u"uuid = ?"_s, {uuid}, QString(), 1);
}

QList<Note> _noteOfRow(SqliteConnection &db, const SqlRow &row)
{
    QList<Note> notes{_toNote(row, {})};
    _attachTags(db, notes);
    return notes;
}

} // namespace

QCoro::Task<Note> NotesDb::insert(QString text, std::optional<NoteDoc> doc, std::optional<QString> projectUuid)
{
    const Stamp mark = stamp();
    const QVariantMap values = NoteRowValues::newMemo(text, doc, projectUuid, mark);
    auto job = [values, text](SqliteConnection &db) { return _insertNote(db, values, text); };
    const QList<Note> read = co_await run(std::move(job));
    co_return read.first();
}

QCoro::Task<> NotesDb::updateContent(qint64 id, QString text, NoteDoc doc)
{
    const Stamp mark = stamp();
    const QVariantMap values = NoteRowValues::memoEdit(text, doc, mark);
    auto job = [id, values, text](SqliteConnection &db) { _updateNote(db, id, values, text); };
    co_await run(std::move(job));
}

QCoro::Task<Note> NotesDb::createDoc(QString markdown, CreateDocOptions options)
{
    const Stamp mark = stamp();
    const QString plain = markdownPlainText(markdown);
    const QVariantMap values = NoteRowValues::newDoc(markdown, plain, options, mark);
    auto job = [values, plain](SqliteConnection &db) { return _insertNote(db, values, plain); };
    const QList<Note> read = co_await run(std::move(job));
    co_return read.first();
}

QCoro::Task<> NotesDb::saveMarkdown(qint64 id, QString markdown, NoteKind kind)
{
    const Stamp mark = stamp();
    const QString plain = markdownPlainText(markdown);
    const QVariantMap values = NoteRowValues::markdownEdit(markdown, plain, kind, mark);
    auto job = [id, values, plain](SqliteConnection &db) { _updateNote(db, id, values, plain); };
    co_await run(std::move(job));
}

QCoro::Task<std::optional<Note>> saveMarkdownOver(NotesDb &db, qint64 id, QString base, QString markdown, NoteKind kind)
{
    const NotesDb::Stamp mark = db.stamp();
    const QString plain = markdownPlainText(markdown);
    const QVariantMap values = NoteRowValues::markdownEdit(markdown, plain, kind, mark);
    QVariantMap copy = NoteRowValues::newDoc(markdown, plain, CreateDocOptions{.kind = kind}, mark);
    copy.insert(u"title"_s, SyncRows::conflictTitle(markdownTitle(markdown), mark.nowMs));
    auto job = [id, base, values, copy, plain](SqliteConnection &connection) {
        return _saveOver(connection, id, base, values, copy, plain);
    };
    const QList<Note> kept = co_await db.run(std::move(job));
    if (kept.isEmpty())
        co_return std::nullopt;
    co_return kept.first();
}

QCoro::Task<SavedOver> saveMemoOver(NotesDb &db, qint64 id, QString base, NoteDoc doc)
{
    const NotesDb::Stamp mark = db.stamp();
    const QString text = doc.join(true);
    const QVariantMap values = NoteRowValues::memoEdit(text, doc, mark);
    QVariantMap copy = NoteRowValues::newMemo(text, doc, std::nullopt, mark);
    copy.insert(u"title"_s, SyncRows::conflictTitle(Note::titleOf(text), mark.nowMs));
    auto job = [id, base, values, copy, text](SqliteConnection &connection) {
        return _saveMemoOver(connection, id, base, values, copy, text);
    };
    co_return co_await db.run(std::move(job));
}

QCoro::Task<bool> NotesDb::saveMarkdownIfUnchanged(qint64 id, QString expected, QString markdown, NoteKind kind)
{
    // The clock ticks even when the write is refused; a tick changes no row.
    const Stamp mark = stamp();
    const QString plain = markdownPlainText(markdown);
    const QVariantMap values = NoteRowValues::markdownEdit(markdown, plain, kind, mark);
    auto job = [id, expected, values, plain](SqliteConnection &db) {
        // One immediate transaction: the agents' script cannot write between
        // the check and the write.
        bool stored = false;
        db.inTransaction([&] {
            const SqlRows rows = db.rawQuery(u"SELECT content, text FROM notes WHERE id = ?"_s, {id});
            if (rows.isEmpty())
                return;
            const QString content = rows.first().value(u"content"_s).toString();
            const QString held = content.isEmpty() ? rows.first().value(u"text"_s).toString() : content;
            if (held != expected)
                return;
            db.update(notesTable, values, u"id = ?"_s, {id});
            _bumpRev(db, id);
            _setTags(db, id, plain);
            stored = true;
        });
        return stored;
    };
    co_return co_await run(std::move(job));
}

QCoro::Task<> NotesDb::upgradeToDoc(Note note)
{
    const QString markdown = docToMarkdown(note.doc);
    co_await saveMarkdown(note.id, markdown, NoteKind::Doc);
}

QCoro::Task<> NotesDb::setPinned(qint64 id, bool pinned)
{
    const Stamp mark = stamp();
    auto job = [id, pinned, mark](SqliteConnection &db) { _setPinned(db, id, pinned, mark); };
    co_await run(std::move(job));
}

QCoro::Task<> NotesDb::setNoteProject(qint64 id, QString projectUuid)
{
    const Stamp mark = stamp();
    const QVariant project = trimText(projectUuid).isEmpty() ? QVariant() : QVariant(projectUuid);
    auto job = [id, project, mark](SqliteConnection &db) { _setProject(db, id, project, mark); };
    co_await run(std::move(job));
}

QCoro::Task<std::optional<Note>> NotesDb::findByUuid(QString uuid)
{
    auto job = [uuid](SqliteConnection &db) { return _rowOfUuid(db, uuid); };
    const SqlRows rows = co_await run(std::move(job));
    if (rows.isEmpty())
        co_return std::nullopt;
    const SqlRow row = rows.first();
    co_return co_await _fromRow(row);
}

QCoro::Task<QList<Note>> NotesDb::list(NoteListOptions options)
{
    const ListQuery query = co_await _listQuery(*this, options);
    auto job = [query, options](SqliteConnection &db) { return _selectPage(db, query, options); };
    co_return co_await run(std::move(job), options.lane);
}

QCoro::Task<QList<NoteHead>> NotesDb::listHeads(NoteListOptions options)
{
    const ListQuery query = co_await _listQuery(*this, options);
    auto job = [select = query.select(options)](SqliteConnection &db) { return _selectHeads(db, select); };
    co_return co_await run(std::move(job), options.lane);
}

QCoro::Task<QList<qint64>> NotesDb::listIds(NoteListOptions options)
{
    const ListQuery query = co_await _listQuery(*this, options);
    auto job = [select = query.select(options)](SqliteConnection &db) { return _selectIds(db, select); };
    co_return co_await run(std::move(job), options.lane);
}

QCoro::Task<int> NotesDb::countListed(NoteListOptions options)
{
    const ListQuery query = co_await _listQuery(*this, options);
    auto job = [query](SqliteConnection &db) { return _countListed(db, query); };
    co_return int(co_await run(std::move(job)));
}

QCoro::Task<std::optional<Note>> NotesDb::findListed(NoteListOptions options, QString uuid)
{
    const ListQuery query = co_await _listQuery(*this, options);
    // One note: compared directly, the index would only cost.
    const Filter filter = query.scope + query.matchesEach + Filter{{u"uuid = ?"_s}, {uuid}};
    const QList<Note> found = co_await _readNotes(_joined(filter), filter.args, QString(), 1);
    if (found.isEmpty())
        co_return std::nullopt;
    co_return found.first();
}

QCoro::Task<LiveNoteCounts> NotesDb::liveNoteCounts()
{
    co_return co_await run(_countLiveNotes);
}

QCoro::Task<QList<Note>> NotesDb::linkedLocalDocs(std::optional<QString> projectUuid)
{
    const Filter filter = _linkedDocs(projectUuid);
    const QString where = _joined(filter);
    // Storage order: without it an index on the Space would set the order.
    const QString orderBy = QString::fromUtf8("id");
    co_return co_await _readNotes(where, filter.args, orderBy);
}

QCoro::Task<Note> NotesDb::_fromRow(SqlRow row)
{
    auto job = [row](SqliteConnection &db) { return _noteOfRow(db, row); };
    const QList<Note> read = co_await run(std::move(job));
    co_return read.first();
}

QCoro::Task<QList<Note>> NotesDb::_readNotes(QString where, QVariantList args, QString orderBy,
                                             std::optional<int> limit, int offset)
{
    auto job = [select =
                    NotesSelect{.where = where, .args = args, .orderBy = orderBy, .limit = limit, .offset = offset}](
                   SqliteConnection &db) { return _selectNotes(db, select); };
    co_return co_await run(std::move(job));
}
