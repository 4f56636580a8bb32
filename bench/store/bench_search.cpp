// Search in a library of 100,000 notes: the store's search (the newest notes
// first, then its trigram index) beside the plain LIKE scan it ran before
// the index, on the same file, query by query.
//
// The library: notes of about 600 characters each (pseudo-words, Chinese
// words, punctuation; a few carry rare words, wildcard characters and
// quotes), written with raw SQL in one transaction into a file the store
// made, its index taken out first, as a library from before the index. The
// index is then filled from nothing, slice by slice as the store does in the
// background for such a library: the total and the longest slice (the
// longest a screen's read waits behind it) are printed. The store is then
// opened on the file.
//
// Per query and round:
// - first page: what the note list shows first, the first 60 notes found
//   (NotesDb::list with a limit of 60);
// - count: how many notes the search finds (NotesDb::countListed), which
//   the list may show after its first page: printed, no goal;
// - anchor: the first 60 rows through the SQLite C API with the LIKE scan
//   alone (rows only, no records).
// Before timing, each query's whole list and count from the store are
// checked against the whole LIKE scan: the same notes in the same order.
//
// Queries come in classes: one character, two characters, common words,
// rare words, Chinese, punctuation, typed "%" and "_"; each class holds
// queries found often, rarely and never. None is exempt.
//
// Goal: the first page in at most 100 ms (median) for every query; each
// class prints its median and its worst round.
//
//     bench_search [notes, default 100000] [rounds, default 9]

#include "app/data/store/notes_db.h"
#include "app/data/store/search_index.h"
#include "app/data/store/sqlite_connection.h"
#include "bench/bench_summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultNotes = 100000;
constexpr int defaultRounds = 9;
constexpr int firstRows = 60;
constexpr double goalMs = 100;
constexpr int labelWidth = 40;
// As many notes per slice as the store takes.
constexpr int fillSlice = 200;

const QStringList &chineseWords()
{
    static const QStringList words = {u"记录"_s, u"时间"_s, u"问题"_s, u"工作"_s, u"学习"_s, u"方法"_s,
                                      u"系统"_s, u"设计"_s, u"文档"_s, u"会议"_s, u"计划"_s, u"项目"_s,
                                      u"阅读"_s, u"写作"_s, u"想法"_s, u"总结"_s, u"生活"_s, u"朋友"_s};
    return words;
}

QString pseudoWord(quint32 n)
{
    static const QStringList syllables = {u"ka"_s, u"lo"_s,  u"mi"_s, u"ter"_s, u"vo"_s,  u"nax"_s,
                                          u"ri"_s, u"pel"_s, u"su"_s, u"dor"_s, u"ben"_s, u"qui"_s};
    return syllables[n % 12] + syllables[(n / 12) % 12] + syllables[(n / 144) % 12];
}

// The i-th note's text: about 600 characters of pseudo-words, a Chinese word
// in every dozen, commas and full stops; rare words in some notes.
QString noteText(int i)
{
    std::mt19937 random(quint32(i) * 2654435761u);
    QString text;
    while (text.size() < 600) {
        const quint32 pick = random();
        if (pick % 12 == 0)
            text += chineseWords()[int(pick / 12 % quint32(chineseWords().size()))];
        else
            text += pseudoWord(pick / 12 % 1728);
        text += pick % 9 == 0 ? u", "_s : pick % 13 == 0 ? u". "_s : u" "_s;
    }
    if (i % 97 == 0)
        text += u" zephyr"_s;
    if (i % 89 == 0)
        text += u" 数据库索引"_s;
    if (i % 113 == 0)
        text += u" it's 100% \"quoted\" snake_case"_s;
    if (i % 127 == 0)
        text += u" Orchard NEAR the river"_s;
    return text;
}

void check(int code, sqlite3 *db, const char *what)
{
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        qFatal("%s: %s", what, sqlite3_errmsg(db));
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// The library, written in one transaction; returns the megabytes of text.
double writeLibrary(const QString &path, int count)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO notes(uuid, kind, title, excerpt, text, created_at, updated_at, hlc, rev) "
                             "VALUES (?, 'memo', ?, ?, ?, ?, ?, ?, 1)",
                             -1, &insert, nullptr),
          db, "prepare");
    sqlite3_stmt *tag = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO note_tags(note_id, name) VALUES (?, ?)", -1, &tag, nullptr), db,
          "prepare");
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString text = noteText(i);
        bytes += text.toUtf8().size();
        bindText(insert, 1, u"bench-%1"_s.arg(i));
        bindText(insert, 2, text.left(40));
        bindText(insert, 3, text.left(120));
        bindText(insert, 4, text);
        sqlite3_bind_int64(insert, 5, 1000 + i);
        sqlite3_bind_int64(insert, 6, 1000 + i);
        bindText(insert, 7, u"%1-0000-bench"_s.arg(1000 + i));
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
        sqlite3_bind_int64(tag, 1, sqlite3_last_insert_rowid(db));
        bindText(tag, 2, u"tag%1"_s.arg(i % 40));
        check(sqlite3_step(tag), db, "tag");
        sqlite3_reset(tag);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(tag);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return double(bytes) / 1e6;
}

// "%" + text + "%" with the text's "\", "%" and "_" escaped, as the store
// builds it.
QString containsPattern(const QString &text)
{
    QString pattern = u"%"_s;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}

const char *const likeWhere = "deleted_at IS NULL AND (text LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\' "
                              "OR content LIKE ?1 ESCAPE '\\' OR id IN (SELECT note_id FROM note_tags WHERE name "
                              "LIKE ?1 ESCAPE '\\'))";

// The plain scan on a connection of its own.
class Scan {
public:
    explicit Scan(const QString &path)
    {
        check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
              m_db, "open");
        sqlite3_exec(m_db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
        const QByteArray count = "SELECT count(*) FROM notes WHERE "_ba + likeWhere;
        const QByteArray rows = "SELECT uuid FROM notes WHERE "_ba + likeWhere +
                                " ORDER BY pinned DESC, created_at DESC, id LIMIT ?2";
        check(sqlite3_prepare_v2(m_db, count.constData(), -1, &m_count, nullptr), m_db, "prepare");
        check(sqlite3_prepare_v2(m_db, rows.constData(), -1, &m_rows, nullptr), m_db, "prepare");
    }
    ~Scan()
    {
        sqlite3_finalize(m_count);
        sqlite3_finalize(m_rows);
        sqlite3_close(m_db);
    }
    Q_DISABLE_COPY_MOVE(Scan)

    // The count and the uuids of the first `limit` notes (all when negative).
    std::pair<qint64, QStringList> run(const QString &query, int limit)
    {
        const QString pattern = containsPattern(query);
        bindText(m_count, 1, pattern);
        qint64 count = 0;
        if (sqlite3_step(m_count) == SQLITE_ROW)
            count = sqlite3_column_int64(m_count, 0);
        sqlite3_reset(m_count);
        bindText(m_rows, 1, pattern);
        sqlite3_bind_int(m_rows, 2, limit);
        QStringList uuids;
        while (sqlite3_step(m_rows) == SQLITE_ROW)
            uuids << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_rows, 0)));
        sqlite3_reset(m_rows);
        return {count, uuids};
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_count = nullptr;
    sqlite3_stmt *m_rows = nullptr;
};

NoteListOptions searchFor(const QString &query)
{
    NoteListOptions options;
    options.query = query;
    return options;
}

// The first notes found, as the note list reads them (all when no limit).
QStringList firstPage(const QString &query, std::optional<int> limit)
{
    NoteListOptions options = searchFor(query);
    options.limit = limit;
    QStringList uuids;
    for (const Note &note : QCoro::waitFor(NotesDb::instance().list(options)))
        uuids << note.uuid;
    return uuids;
}

int countFound(const QString &query)
{
    return QCoro::waitFor(NotesDb::instance().countListed(searchFor(query)));
}

// The store's whole search: its count and every note found.
std::pair<qint64, QStringList> storeSearch(const QString &query, std::optional<int> limit)
{
    return {countFound(query), firstPage(query, limit)};
}

// Takes the index out of the file, as a library from before it.
void dropIndex(const QString &path)
{
    SqliteConnection db;
    db.openFile(path);
    for (const QString &sql :
         {u"DROP TRIGGER notes_fts_ins"_s, u"DROP TRIGGER notes_fts_upd"_s, u"DROP TRIGGER notes_fts_del"_s,
          u"DROP TABLE notes_fts"_s, u"DROP VIEW notes_fts_rows"_s, u"DROP INDEX notes_fts_outside"_s,
          u"DROP TABLE search_index_mark"_s})
        db.execute(sql);
}

// Fills the index of the file from nothing as the store does, slice by
// slice; prints the total and the slices' spread.
void timeFill(const QString &path)
{
    SqliteConnection db;
    db.openFile(path);
    QElapsedTimer total;
    total.start();
    SearchIndex::ensure(db);
    std::vector<double> slices;
    for (bool whole = false; !whole;) {
        QElapsedTimer slice;
        slice.start();
        whole = SearchIndex::addNextNotes(db, fillSlice);
        slices.push_back(elapsedMs(slice));
    }
    const double totalMs = elapsedMs(total);
    std::printf("filling the index of an old library (in the background, %d notes a slice)\n", fillSlice);
    printRow("one slice", summarise(slices), labelWidth);
    std::printf("  %-*s %10.0f ms in %zu slices\n", labelWidth, "all slices", totalMs, slices.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : defaultNotes;
    const int rounds = argc > 2 ? std::max(kMinimumRounds, QString::fromLocal8Bit(argv[2]).toInt()) : defaultRounds;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(NotesDb::fileName));

    QCoro::waitFor(NotesDb::instance().open(dir.path()));
    NotesDb::resetInstanceForTesting();
    dropIndex(path);
    QElapsedTimer writing;
    writing.start();
    const double megabytes = writeLibrary(path, count);
    std::printf("%d notes, %.1f MB of text, written without the index in %.1f s; %d rounds\n", count, megabytes,
                elapsedMs(writing) / 1000, rounds);
    timeFill(path);
    QCoro::waitFor(NotesDb::instance().open(dir.path()));
    if (!NotesDb::instance().isSearchIndexed())
        qFatal("the store opened without its index");

    struct QueryClass {
        const char *name;
        QStringList queries;
    };
    const QList<QueryClass> classes = {
        {"one character", {u"q"_s, u"k"_s, u"Z"_s, u"囧"_s}},
        {"two characters", {u"ka"_s, u"数据"_s, u"ze"_s, u"xq"_s}},
        {"common words", {u"kalomi"_s, u"lomi"_s, u"pel su"_s}},
        {"rare words", {u"zephyr"_s, u"ZePhYr"_s, u"NEAR"_s, u"orchard near"_s, u"no such words"_s}},
        {"Chinese", {u"记录"_s, u"数据库"_s, u"数据库索引"_s, u"记录 时间"_s, u"记"_s}},
        {"punctuation", {u","_s, u". "_s, u"it's"_s, u"\"quoted\""_s, u"'"_s}},
        {"typed % and _", {u"%"_s, u"_"_s, u"100%"_s, u"snake_case"_s, u"%_"_s}},
    };
    Scan scan(path);
    bool met = true;
    std::printf("per query: the first %d notes found, then the count; min / median / max\n", firstRows);
    for (const QueryClass &queryClass : classes) {
        std::vector<double> classTimes;
        for (const QString &query : queryClass.queries) {
            const auto [found, all] = storeSearch(query, std::nullopt);
            const auto [scanned, scannedAll] = scan.run(query, -1);
            if (found != scanned || all != scannedAll)
                qFatal("\"%s\": the store found %lld notes, the scan %lld, or in another order", qPrintable(query),
                       qlonglong(found), qlonglong(scanned));
            std::vector<double> ours;
            std::vector<double> counts;
            std::vector<double> plain;
            for (int round = 0; round < rounds; ++round) {
                for (int side = 0; side < 2; ++side) {
                    QElapsedTimer timer;
                    timer.start();
                    if ((side + round) % 2 == 0) {
                        firstPage(query, firstRows);
                        ours.push_back(elapsedMs(timer));
                        timer.restart();
                        countFound(query);
                        counts.push_back(elapsedMs(timer));
                    } else {
                        scan.run(query, firstRows);
                        plain.push_back(elapsedMs(timer));
                    }
                }
            }
            classTimes.insert(classTimes.end(), ours.begin(), ours.end());
            const Summary mine = *summarise(ours);
            const Summary anchor = *summarise(plain);
            std::printf("\"%s\" (%lld notes)\n", qPrintable(query), qlonglong(found));
            printRow("NotesDb first page", mine, labelWidth);
            printRow("NotesDb count (no goal)", summarise(counts), labelWidth);
            printRow("plain LIKE scan, first page (C API)", anchor, labelWidth);
            const bool ok = mine.median <= goalMs;
            met = met && ok;
            std::printf("  %.1f ms (median; %.2fx the scan); goal <= %.0f ms: %s\n", mine.median,
                        mine.median / anchor.median, goalMs, ok ? "met" : "NOT met");
        }
        const Summary whole = *summarise(classTimes);
        std::printf("class %s: first page %.1f ms median, %.1f ms worst; goal <= %.0f ms per query\n", queryClass.name,
                    whole.median, whole.max, goalMs);
    }
    NotesDb::resetInstanceForTesting();
    std::printf("search at %d notes: %s\n", count, met ? "every query met the goal" : "NOT every query met the goal");
    return met ? 0 : 1;
}
