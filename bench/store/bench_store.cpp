// The notes store against the raw SQLite C API on the same work: insert
// 10,000 notes, reopen the file cold, list every note, search one word.
//
// Both sides produce the same results: the raw side writes the same column
// values (computed by the same text functions) with reused prepared
// statements, and reads rows back into the same Note records (tags by a
// reused statement per row, memo documents decoded, Markdown converted).
// A third figure, raw rows only, shows what the record building costs.
// "reopen" compares NotesDb.open (file, schema check, clock restart from
// the stored rows) with a bare sqlite3_open; it is printed, not a goal.
//
// Goals: list at most 2x and search at most 3x the raw figure.
//
//     bench_store [notes]

#include "app/data/ids.h"
#include "app/data/markdown_convert.h"
#include "app/data/note.h"
#include "app/data/notes_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultNotes = 10000;
constexpr int warmRuns = 5;
const QString searchWord = u"zephyr"_s;

// One generated note: a memo (text and document) or a document (Markdown).
struct Sample {
    bool memo = true;
    QString text;
    NoteDoc doc;
    QString markdown;
};

QString wordAt(int i)
{
    static const QStringList syllables = {u"ka"_s, u"lo"_s, u"mi"_s, u"ter"_s, u"vo"_s, u"nax"_s,
                                          u"ri"_s, u"pel"_s, u"su"_s, u"dor"_s, u"ben"_s, u"qui"_s};
    return syllables[i % 12] + syllables[(i / 12) % 12] + syllables[(i / 144) % 12];
}

QString sentence(int seed, int words)
{
    QStringList out;
    for (int w = 0; w < words; ++w)
        out << wordAt(seed * 31 + w * 17);
    // About one note in a hundred holds the searched word.
    if (seed % 97 == 0)
        out << searchWord;
    return out.join(u' ');
}

QList<Sample> samples(int count)
{
    QList<Sample> list;
    for (int i = 0; i < count; ++i) {
        Sample sample;
        sample.memo = i % 5 < 3;
        const QString tag = u" #tag%1"_s.arg(i % 40);
        if (sample.memo) {
            sample.text = u"☐ "_s + sentence(i, 6) + u"\n"_s + sentence(i + 1, 24) + tag;
            sample.doc = NoteDoc(QList<DocBlock>{
                DocBlock{.kind = BlockKind::Todo, .text = sentence(i, 6)},
                DocBlock{.text = sentence(i + 1, 24) + tag},
            });
        } else {
            sample.markdown = u"# "_s + sentence(i, 5) + u"\n\n"_s + sentence(i + 2, 40)
                            + u"\n\n- "_s + sentence(i + 3, 8) + u"\n- **"_s + sentence(i + 4, 4)
                            + u"**"_s + tag + u"\n"_s;
        }
        list << sample;
    }
    return list;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void print(const char *what, double ours, double raw, double rawRows = -1, double goal = 0)
{
    std::printf("%-22s NotesDb %9.1f ms   raw %9.1f ms   ratio %5.2f", what, ours, raw, ours / raw);
    if (rawRows >= 0)
        std::printf("   (raw rows only %7.1f ms)", rawRows);
    if (goal > 0)
        std::printf("   goal <= %.0fx: %s", goal, ours / raw <= goal ? "met" : "MISSED");
    std::printf("\n");
}

// ---- the raw side -------------------------------------------------------

class RawDb {
public:
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        sqlite3_busy_timeout(m_db, 5000);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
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
void rawInsert(RawDb &db, const QList<Sample> &list, qint64 now)
{
    sqlite3_stmt *insert = db.prepare(
        "INSERT INTO notes (uuid, kind, doc_format, title, excerpt, text, doc, content, content_hash, "
        "created_at, updated_at, hlc, rev, pinned, duration_ms) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0)");
    sqlite3_stmt *clearTags = db.prepare("DELETE FROM note_tags WHERE note_id = ?");
    sqlite3_stmt *addTag = db.prepare("INSERT OR IGNORE INTO note_tags (note_id, name) VALUES (?, ?)");
    sqlite3_stmt *readBack = db.prepare("SELECT * FROM notes WHERE id = ?");
    int n = 0;
    for (const Sample &sample : list) {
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

const char *const listSql =
    "SELECT id, uuid, kind, doc_format, memo_status, title, excerpt, text, doc, content, "
    "created_at, updated_at, pinned, audio, duration_ms, deleted_at, project_uuid, source_path "
    "FROM notes WHERE deleted_at IS NULL ORDER BY pinned DESC, created_at DESC";
const char *const searchSql =
    "SELECT id, uuid, kind, doc_format, memo_status, title, excerpt, text, doc, content, "
    "created_at, updated_at, pinned, audio, duration_ms, deleted_at, project_uuid, source_path "
    "FROM notes WHERE deleted_at IS NULL AND (text LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\' "
    "OR content LIKE ?1 ESCAPE '\\' OR id IN (SELECT note_id FROM note_tags WHERE name LIKE ?1 "
    "ESCAPE '\\')) ORDER BY pinned DESC, created_at DESC";

// The notes of a query, built into the same records the store returns.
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
        const QString doc = columnText(select, 8);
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
            if (note.kind != NoteKind::Memo && !note.content.isEmpty())
                note.doc = markdownToDoc(note.content);
            else if (auto stored = NoteDoc::decode(doc))
                note.doc = std::move(*stored);
            else
                note.doc = NoteDoc::fromLegacy(note.text);
        }
        notes << note;
    }
    sqlite3_finalize(select);
    sqlite3_finalize(tags);
    return notes;
}

// ---- the store's side ---------------------------------------------------

QCoro::Task<> storeInsert(const QList<Sample> &list)
{
    NotesDb &db = NotesDb::instance();
    for (const Sample &sample : list) {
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

template <typename F>
double bestOf(F work)
{
    double best = 1e300;
    for (int run = 0; run < warmRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, msSince(timer));
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : defaultNotes;
    QTemporaryDir storeDir;
    QTemporaryDir rawDir;
    const QList<Sample> list = samples(count);
    std::printf("%d notes (%lld memos, %lld documents); search word \"%s\"\n", count,
                qlonglong(std::count_if(list.cbegin(), list.cend(), [](const Sample &s) { return s.memo; })),
                qlonglong(std::count_if(list.cbegin(), list.cend(), [](const Sample &s) { return !s.memo; })),
                qPrintable(searchWord));

    // Insert. The raw file gets its schema from a store opened there once.
    openStore(rawDir.path());
    NotesDb::resetInstanceForTesting();
    openStore(storeDir.path());
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(storeInsert(list));
    const double storeInsertMs = msSince(timer);
    NotesDb::resetInstanceForTesting();
    const QString rawPath = QDir(rawDir.path()).filePath(QString::fromLatin1(NotesDb::fileName));
    double rawInsertMs = 0;
    {
        RawDb raw(rawPath);
        timer.restart();
        rawInsert(raw, list, 1000);
        rawInsertMs = msSince(timer);
    }
    print("insert", storeInsertMs, rawInsertMs);

    // Reopen cold and list once.
    timer.restart();
    openStore(storeDir.path());
    const double storeOpenMs = msSince(timer);
    timer.restart();
    const QList<Note> listed = storeList(std::nullopt);
    const double storeColdListMs = msSince(timer);
    timer.restart();
    RawDb rawCold(rawPath);
    const double rawOpenMs = msSince(timer);
    timer.restart();
    const QList<Note> rawListed = rawNotes(rawCold, listSql, QString(), true);
    const double rawColdListMs = msSince(timer);
    print("reopen", storeOpenMs, rawOpenMs);
    print("list, cold", storeColdListMs, rawColdListMs);
    if (listed.size() != rawListed.size() || listed.size() != count)
        qFatal("listed %lld and %lld notes", qlonglong(listed.size()), qlonglong(rawListed.size()));

    RawDb raw(rawPath);
    const double storeListMs = bestOf([] { storeList(std::nullopt); });
    const double rawListMs = bestOf([&] { rawNotes(raw, listSql, QString(), true); });
    const double rawListRowsMs = bestOf([&] { rawNotes(raw, listSql, QString(), false); });
    print("list", storeListMs, rawListMs, rawListRowsMs, 2);

    const QString pattern = u"%"_s + searchWord + u"%"_s;
    const qsizetype storeHits = storeList(searchWord).size();
    const qsizetype rawHits = rawNotes(raw, searchSql, pattern, true).size();
    if (storeHits != rawHits || storeHits == 0)
        qFatal("search found %lld and %lld notes", qlonglong(storeHits), qlonglong(rawHits));
    const double storeSearchMs = bestOf([] { storeList(searchWord); });
    const double rawSearchMs = bestOf([&] { rawNotes(raw, searchSql, pattern, true); });
    const double rawSearchRowsMs = bestOf([&] { rawNotes(raw, searchSql, pattern, false); });
    std::printf("search hits: %lld\n", qlonglong(storeHits));
    print("search", storeSearchMs, rawSearchMs, rawSearchRowsMs, 3);

    NotesDb::resetInstanceForTesting();
    return 0;
}
