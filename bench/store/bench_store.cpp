// The notes store against the raw SQLite C API doing the same work on the
// same generated library: insert the notes, reopen the file, list every live
// note, search one word.
//
// Both sides:
// - open the file the same way (read-write, no connection mutex, WAL
//   journal, pages read into the connection's cache, no memory map);
// - insert: write the same column values (computed by the same text
//   functions), one autocommit statement per note, replace its tag rows,
//   then read the row back;
// - list and search: run the same query and build the same Note records,
//   tags included. Neither converts a note's blocks while listing: each
//   record carries the recipe (decode the stored memo document, else the
//   legacy text; a document's Markdown converted) and works it out when the
//   blocks are first read. The outputs are compared once, blocks forced.
// The raw side reuses its prepared statements and reads each note's tags
// with one reused statement; the store goes through its worker thread, its
// row maps and its chunked tag queries. A third row, raw rows only, shows
// what building the records costs.
//
// The sides run interleaved in one process, the first side of each round
// taking turns, so drift hits both alike. Insert is timed per batch of a
// tenth of the notes; list and search per call. Every figure is printed as
// min / median / max; verdicts use the medians.
// "reopen" is the store's own open (schema check, trash purge, clock restart
// from the stored rows): printed without an anchor, as a bare sqlite3_open
// does none of that work.
//
// Goals: list at most 2x and search at most 3x the raw figure.
//
//     bench_store [notes] [rounds]

#include "app/data/store/ids.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/notes/note.h"
#include "app/data/store/notes_db.h"
#include "bench/bench_notes.h"
#include "bench/bench_summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultNotes = 10000;
constexpr int defaultRounds = 9;
constexpr int insertBatches = 10;
constexpr int labelWidth = 34;
const QString searchWord = benchSearchWord();

// ---- the raw side -------------------------------------------------------

class RawDb {
public:
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        sqlite3_busy_timeout(m_db, 5000);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    Q_DISABLE_COPY_MOVE(RawDb)

    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
        return statement;
    }

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    if (text.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *statement, int column)
{
    const void *data = sqlite3_column_text16(statement, column);
    if (!data)
        return QString();
    return QString(static_cast<const QChar *>(data), sqlite3_column_bytes16(statement, column) / 2);
}

void runToEnd(sqlite3_stmt *statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        qFatal("step failed: %s", sqlite3_errmsg(sqlite3_db_handle(statement)));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

// The same rows the store writes for each sample, one autocommit statement
// each as the store does, then the row read back.
void rawInsert(RawDb &db, const QList<BenchNote> &list, qint64 now)
{
    sqlite3_stmt *insert =
        db.prepare("INSERT INTO notes (uuid, kind, doc_format, title, excerpt, text, doc, content, content_hash, "
                   "created_at, updated_at, hlc, rev, pinned, duration_ms) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0)");
    sqlite3_stmt *clearTags = db.prepare("DELETE FROM note_tags WHERE note_id = ?");
    sqlite3_stmt *addTag = db.prepare("INSERT OR IGNORE INTO note_tags (note_id, name) VALUES (?, ?)");
    sqlite3_stmt *readBack = db.prepare("SELECT * FROM notes WHERE id = ?");
    int n = 0;
    for (const BenchNote &sample : list) {
        const qint64 at = now + n++;
        const QString plain = sample.memo ? sample.text : markdownPlainText(sample.markdown);
        bindText(insert, 1, newUuidV4());
        bindText(insert, 2, sample.memo ? u"memo"_s : u"doc"_s);
        bindText(insert, 3, u"markdown"_s);
        bindText(insert, 4, sample.memo ? Note::titleOf(sample.doc.join(true)) : markdownTitle(sample.markdown));
        bindText(insert, 5, Note::excerptOf(sample.memo ? sample.doc.join(false) : plain));
        bindText(insert, 6, plain);
        bindText(insert, 7, sample.memo ? sample.doc.encode() : QString());
        bindText(insert, 8, sample.memo ? QString() : sample.markdown);
        bindText(insert, 9, sample.memo ? QString() : stableHash(sample.markdown));
        sqlite3_bind_int64(insert, 10, at);
        sqlite3_bind_int64(insert, 11, at);
        bindText(insert, 12, u"%1-0000-bench"_s.arg(at));
        runToEnd(insert);
        const qint64 id = sqlite3_last_insert_rowid(db.handle());
        sqlite3_bind_int64(clearTags, 1, id);
        runToEnd(clearTags);
        for (const QString &tag : Note::parseTags(plain)) {
            sqlite3_bind_int64(addTag, 1, id);
            bindText(addTag, 2, tag);
            runToEnd(addTag);
        }
        sqlite3_bind_int64(readBack, 1, id);
        while (sqlite3_step(readBack) == SQLITE_ROW) {
        }
        sqlite3_reset(readBack);
    }
    for (sqlite3_stmt *statement : {insert, clearTags, addTag, readBack})
        sqlite3_finalize(statement);
}

const char *const listSql = "SELECT id, uuid, kind, doc_format, memo_status, title, excerpt, text, doc, content, "
                            "created_at, updated_at, pinned, audio, duration_ms, deleted_at, project_uuid, source_path "
                            "FROM notes WHERE deleted_at IS NULL ORDER BY pinned DESC, created_at DESC, id";
const char *const searchSql =
    "SELECT id, uuid, kind, doc_format, memo_status, title, excerpt, text, doc, content, "
    "created_at, updated_at, pinned, audio, duration_ms, deleted_at, project_uuid, source_path "
    "FROM notes WHERE deleted_at IS NULL AND (text LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\' "
    "OR content LIKE ?1 ESCAPE '\\' OR id IN (SELECT note_id FROM note_tags WHERE name LIKE ?1 "
    "ESCAPE '\\')) ORDER BY pinned DESC, created_at DESC, id";

// A note's blocks as the store leaves them in a listed record: a recipe run
// when the blocks are first read.
LazyNoteDoc deferredDoc(const Note &note, const QString &storedDoc)
{
    const bool markdownNote = note.kind == NoteKind::Doc || note.kind == NoteKind::Mindmap;
    if (markdownNote && !note.content.isEmpty())
        return LazyNoteDoc::later([markdown = note.content] { return markdownToDoc(markdown); });
    return LazyNoteDoc::later([storedDoc, text = note.text] {
        std::optional<NoteDoc> doc = NoteDoc::decode(storedDoc);
        return doc ? std::move(*doc) : NoteDoc::fromLegacy(text);
    });
}

// The notes of a query, built into the same records the store returns
// (records false: the rows' columns only, no tags, no blocks).
QList<Note> rawNotes(RawDb &db, const char *sql, const QString &pattern, bool records)
{
    sqlite3_stmt *select = db.prepare(sql);
    sqlite3_stmt *tags = db.prepare("SELECT name FROM note_tags WHERE note_id = ? ORDER BY name");
    if (!pattern.isNull())
        bindText(select, 1, pattern);
    QList<Note> notes;
    while (sqlite3_step(select) == SQLITE_ROW) {
        Note note;
        note.id = sqlite3_column_int64(select, 0);
        note.uuid = columnText(select, 1);
        note.kind = noteKindFromName(columnText(select, 2));
        note.docFormat = docFormatFromName(columnText(select, 3));
        note.memoStatus = memoStatusFromName(columnText(select, 4));
        note.title = columnText(select, 5);
        note.excerpt = columnText(select, 6);
        note.text = columnText(select, 7);
        note.content = columnText(select, 9);
        note.createdAt = sqlite3_column_int64(select, 10);
        note.updatedAt = sqlite3_column_int64(select, 11);
        note.pinned = sqlite3_column_int64(select, 12) == 1;
        note.audio = columnText(select, 13);
        note.durationMs = sqlite3_column_int64(select, 14);
        note.projectUuid = columnText(select, 16);
        note.sourcePath = columnText(select, 17);
        if (records) {
            sqlite3_bind_int64(tags, 1, note.id);
            while (sqlite3_step(tags) == SQLITE_ROW)
                note.tags << columnText(tags, 0);
            sqlite3_reset(tags);
            note.doc = deferredDoc(note, columnText(select, 8));
        }
        notes << note;
    }
    sqlite3_finalize(select);
    sqlite3_finalize(tags);
    return notes;
}

// ---- the store's side ---------------------------------------------------

QCoro::Task<> storeInsert(const QList<BenchNote> &list)
{
    NotesDb &db = NotesDb::instance();
    for (const BenchNote &sample : list) {
        if (sample.memo) {
            const std::optional<NoteDoc> doc = sample.doc;
            co_await db.insert(sample.text, doc);
        } else {
            co_await db.createDoc(sample.markdown);
        }
    }
}

QList<Note> storeList(const std::optional<QString> &query)
{
    NoteListOptions options;
    options.query = query;
    return QCoro::waitFor(NotesDb::instance().list(options));
}

void openStore(const QString &root)
{
    QCoro::waitFor(NotesDb::instance().open(root));
}

// ---- rounds and checks --------------------------------------------------

// One side of a comparison: its work for round r and the times it took.
struct Side {
    const char *label;
    std::function<void(int round)> work;
    std::vector<double> ms{};
};

// Runs every side once per round; the side that goes first moves on by one
// each round, so neither always runs on a warmer or cooler machine.
void interleave(std::vector<Side *> sides, int rounds)
{
    const size_t count = sides.size();
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < count; ++i) {
            Side &side = *sides[(i + size_t(round)) % count];
            QElapsedTimer timer;
            timer.start();
            side.work(round);
            side.ms.push_back(elapsedMs(timer));
        }
    }
}

void printSides(const std::vector<const Side *> &sides, const char *unit = "ms")
{
    for (const Side *side : sides)
        printRow(side->label, summarise(side->ms), labelWidth, unit);
}

// The project's median against the anchor's, for a figure without a goal.
void printRatio(const char *what, const Side &project, const Side &anchor)
{
    const Summary ours = *summarise(project.ms);
    const Summary raw = *summarise(anchor.ms);
    std::printf("  %s: %.2fx the anchor (median; min %.2fx, max %.2fx); no goal\n", what, ours.median / raw.median,
                ours.min / raw.min, ours.max / raw.max);
}

bool sameNote(const Note &a, const Note &b)
{
    return a.id == b.id && a.uuid == b.uuid && a.kind == b.kind && a.docFormat == b.docFormat &&
           a.memoStatus == b.memoStatus && a.title == b.title && a.text == b.text && a.excerpt == b.excerpt &&
           a.createdAt == b.createdAt && a.updatedAt == b.updatedAt && a.pinned == b.pinned && a.audio == b.audio &&
           a.durationMs == b.durationMs && a.tags == b.tags && a.content == b.content &&
           a.projectUuid == b.projectUuid && a.sourcePath == b.sourcePath && a.doc.value() == b.doc.value();
}

// Both sides' records, field by field with the blocks worked out. Ids, uuids
// and times differ between the two files, and notes written in the same
// millisecond may list in either order, so both lists are sorted by text and
// compared without those fields (notes of the same text are alike).
void checkSameNotes(const char *what, QList<Note> ours, QList<Note> raw, qsizetype expected)
{
    if (ours.size() != raw.size() || ours.size() != expected)
        qFatal("%s: the store gave %lld notes, raw SQLite %lld, expected %lld", what, qlonglong(ours.size()),
               qlonglong(raw.size()), qlonglong(expected));
    const auto byText = [](const Note &a, const Note &b) {
        return std::tie(a.text, a.content) < std::tie(b.text, b.content);
    };
    std::sort(ours.begin(), ours.end(), byText);
    std::sort(raw.begin(), raw.end(), byText);
    for (qsizetype i = 0; i < ours.size(); ++i) {
        Note mine = ours[i];
        mine.id = raw[i].id;
        mine.uuid = raw[i].uuid;
        mine.createdAt = raw[i].createdAt;
        mine.updatedAt = raw[i].updatedAt;
        if (!sameNote(mine, raw[i]))
            qFatal("%s: the store's note %lld differs from raw SQLite's", what, qlonglong(ours[i].id));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(insertBatches, QString::fromLocal8Bit(argv[1]).toInt()) : defaultNotes;
    const int rounds = argc > 2 ? std::max(kMinimumRounds, QString::fromLocal8Bit(argv[2]).toInt()) : defaultRounds;
    QTemporaryDir storeDir;
    QTemporaryDir rawDir;
    const QList<BenchNote> list = benchNotes(count);
    std::printf("%d notes (%lld memos, %lld documents); search word \"%s\"; %d rounds\n", count,
                qlonglong(std::count_if(list.cbegin(), list.cend(), [](const BenchNote &s) { return s.memo; })),
                qlonglong(std::count_if(list.cbegin(), list.cend(), [](const BenchNote &s) { return !s.memo; })),
                qPrintable(searchWord), rounds);

    // Insert, a batch per round. The raw file gets its schema from a store
    // opened there once.
    openStore(rawDir.path());
    NotesDb::resetInstanceForTesting();
    const QString rawPath = QDir(rawDir.path()).filePath(QString::fromLatin1(NotesDb::fileName));
    QList<QList<BenchNote>> batches;
    const int batchSize = count / insertBatches;
    for (int b = 0; b < insertBatches; ++b)
        batches << list.mid(b * batchSize, b + 1 < insertBatches ? batchSize : -1);
    openStore(storeDir.path());
    {
        RawDb raw(rawPath);
        Side store{"NotesDb insert", [&](int b) { QCoro::waitFor(storeInsert(batches[b])); }};
        Side anchor{"raw SQLite insert", [&](int b) { rawInsert(raw, batches[b], 1000 + qint64(b) * batchSize); }};
        interleave({&store, &anchor}, insertBatches);
        std::printf("insert, per batch of %d notes\n", batchSize);
        printSides({&store, &anchor});
        printRatio("insert", store, anchor);
    }

    // Reopen: the store's own work, no anchor.
    {
        Side reopen{"NotesDb open", [&](int) {
                        NotesDb::resetInstanceForTesting();
                        openStore(storeDir.path());
                    }};
        interleave({&reopen}, rounds);
        std::printf("reopen (schema check, trash purge, clock restart; no anchor)\n");
        printSides({&reopen});
    }

    RawDb raw(rawPath);
    checkSameNotes("list", storeList(std::nullopt), rawNotes(raw, listSql, QString(), true), count);
    const QString pattern = u"%"_s + searchWord + u"%"_s;
    const QList<Note> found = storeList(searchWord);
    checkSameNotes("search", found, rawNotes(raw, searchSql, pattern, true), found.size());
    if (found.isEmpty())
        qFatal("the search found nothing");

    bool met = true;
    const struct {
        const char *what;
        const char *sql;
        std::optional<QString> query;
        QString pattern;
        double goal;
    } reads[] = {{"list", listSql, std::nullopt, QString(), 2}, {"search", searchSql, searchWord, pattern, 3}};
    for (const auto &read : reads) {
        Side store{"NotesDb", [&](int) { storeList(read.query); }};
        Side anchor{"raw SQLite, same records", [&](int) { rawNotes(raw, read.sql, read.pattern, true); }};
        Side rows{"raw SQLite, rows only", [&](int) { rawNotes(raw, read.sql, read.pattern, false); }};
        interleave({&store, &anchor, &rows}, rounds);
        std::printf("%s (%lld notes)\n", read.what, qlonglong(read.query ? found.size() : count));
        printSides({&store, &anchor, &rows});
        met = printVerdict(read.what, *summarise(store.ms), *summarise(anchor.ms), read.goal) && met;
    }

    NotesDb::resetInstanceForTesting();
    return met ? 0 : 1;
}
