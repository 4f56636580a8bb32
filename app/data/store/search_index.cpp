#include "app/data/store/search_index.h"

#include "app/data/store/sqlite_connection.h"

#include <QList>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace SearchIndex {

namespace {

// The mark that lets every note in: the index is whole.
constexpr qint64 everyNote = std::numeric_limits<qint64>::max();

// The mark lives in a table of its own, of one row.
const QString markTable = u"CREATE TABLE IF NOT EXISTS search_index_mark(through INTEGER NOT NULL)"_s;
const QString mark = u"(SELECT through FROM search_index_mark)"_s;

// The columns the search compares, in the index's order.
const QString columns = u"text, title, content"_s;

// Letters are folded by the index (case_sensitive 0 is the trigram
// tokenizer's default): it finds at least what the search's comparison
// finds, which folds ASCII letters only. No column sizes: nothing ranks.
QString createTable()
{
    return u"CREATE VIRTUAL TABLE notes_fts USING fts5(%1, content='notes', content_rowid='id', "
           "tokenize='trigram', columnsize=0)"_s.arg(columns);
}

QString added(const QString &row)
{
    return u"INSERT INTO notes_fts(rowid, %1) SELECT %2.id, %2.text, %2.title, %2.content WHERE %2.id <= %3;"_s.arg(
        columns, row, mark);
}

// A row leaves the index with the values it went in with, which are the
// row's values before the change (the triggers saw every change since).
QString removed(const QString &row)
{
    return u"INSERT INTO notes_fts(notes_fts, rowid, %1) SELECT 'delete', %2.id, %2.text, %2.title, %2.content "
           "WHERE %2.id <= %3;"_s.arg(columns, row, mark);
}

// name -> the statement that makes it, for the table and every trigger.
QList<std::pair<QString, QString>> objects()
{
    return {
        {u"notes_fts"_s, createTable()},
        {u"notes_fts_ins"_s, u"CREATE TRIGGER notes_fts_ins AFTER INSERT ON notes BEGIN %1 END"_s.arg(added(u"NEW"_s))},
        {u"notes_fts_del"_s,
         u"CREATE TRIGGER notes_fts_del AFTER DELETE ON notes BEGIN %1 END"_s.arg(removed(u"OLD"_s))},
        {u"notes_fts_upd"_s, u"CREATE TRIGGER notes_fts_upd AFTER UPDATE OF id, %1 ON notes BEGIN %2 %3 END"_s.arg(
                                 columns, removed(u"OLD"_s), added(u"NEW"_s))},
    };
}

std::optional<qint64> storedMark(SqliteConnection &db)
{
    const SqlRows rows = db.rawQuery(u"SELECT through FROM search_index_mark"_s);
    if (rows.size() != 1 || rows.first().value(u"through"_s).typeId() != QMetaType::LongLong)
        return std::nullopt;
    return rows.first().value(u"through"_s).toLongLong();
}

void setMark(SqliteConnection &db, qint64 value)
{
    db.execute(u"DELETE FROM search_index_mark"_s);
    db.execute(u"INSERT INTO search_index_mark(through) VALUES (?)"_s, {value});
}

// Whether the file holds the table and triggers exactly as made here, and a
// mark: then the index holds every note at or below the mark.
bool isIntact(SqliteConnection &db)
{
    const QList<std::pair<QString, QString>> wanted = objects();
    int same = 0;
    db.forEachRow(u"SELECT name, sql FROM sqlite_master WHERE name IN ('notes_fts', 'notes_fts_ins', "
                  "'notes_fts_del', 'notes_fts_upd')"_s,
                  {}, [&](const SqlRow &row) {
                      for (const auto &[name, sql] : wanted)
                          same += row.value(u"name"_s).toString() == name && row.value(u"sql"_s).toString() == sql;
                  });
    return same == wanted.size() && storedMark(db).has_value();
}

// Frees the pages of an index about to be dropped, in a statement of its
// own outside any transaction. Dropping the table drops its shadow tables
// from within the DROP statement, and a statement inside another keeps the
// old content of every page it changes in a statement journal in the temp
// directory; with secure deletion that is every page of the index, as much
// as the index itself (often a small tmpfs: "disk is full"). Emptied here,
// the drop changes a few pages. The records numbered up to 10 (the index's
// totals and structure) stay: the table cannot be opened to be dropped
// without them.
void emptyOldIndex(SqliteConnection &db)
{
    const bool exists = !db.rawQuery(u"SELECT 1 AS one FROM sqlite_master WHERE type = 'table' AND "
                                     "name = 'notes_fts_data'"_s)
                             .isEmpty();
    if (exists)
        db.execute(u"DELETE FROM notes_fts_data WHERE id > 10"_s);
}

} // namespace

bool ensure(SqliteConnection &db)
{
    db.execute(markTable);
    if (isIntact(db))
        return storedMark(db) == everyNote;
    // Anything missing or made otherwise: writes may have passed the index
    // unseen, so it is made anew and filled again. First nothing keeps or
    // trusts the old index any more.
    db.inTransaction([&] {
        for (const QString &trigger : {u"notes_fts_ins"_s, u"notes_fts_del"_s, u"notes_fts_upd"_s})
            db.execute(u"DROP TRIGGER IF EXISTS %1"_s.arg(trigger));
        setMark(db, 0);
    });
    emptyOldIndex(db);
    bool whole = false;
    db.inTransaction([&] {
        db.execute(u"DROP TABLE IF EXISTS notes_fts"_s);
        whole = db.rawQuery(u"SELECT 1 AS one FROM notes LIMIT 1"_s).isEmpty();
        setMark(db, whole ? everyNote : 0);
        for (const auto &[name, sql] : objects())
            db.execute(sql);
    });
    return whole;
}

void deferNewNotes(SqliteConnection &db)
{
    if (storedMark(db) != everyNote)
        return; // notes above the mark are already left to the fill
    const SqlRows last = db.rawQuery(u"SELECT COALESCE(MAX(id), 0) AS id FROM notes"_s);
    setMark(db, last.first().value(u"id"_s).toLongLong());
}

bool addNextNotes(SqliteConnection &db, int rows)
{
    bool whole = false;
    db.inTransaction([&] {
        const qint64 from = storedMark(db).value_or(everyNote);
        if (from == everyNote) {
            whole = true;
            return;
        }
        // The id of the last note of this slice; none when the rest fits.
        const SqlRows last =
            db.rawQuery(u"SELECT id FROM notes WHERE id > ? ORDER BY id LIMIT 1 OFFSET ?"_s, {from, rows - 1});
        const qint64 through = last.isEmpty() ? everyNote : last.first().value(u"id"_s).toLongLong();
        db.execute(u"INSERT INTO notes_fts(rowid, %1) SELECT id, %1 FROM notes WHERE id > ? AND id <= ?"_s.arg(columns),
                   {from, through});
        setMark(db, through);
        whole = through == everyNote;
    });
    return whole;
}

std::optional<QString> matchPhrase(const QString &text)
{
    if (text.contains(QChar(0)) || !text.isValidUtf16())
        return std::nullopt;
    qsizetype characters = 0;
    for (const QChar c : text)
        characters += !c.isLowSurrogate();
    if (characters < 3)
        return std::nullopt;
    // One quoted phrase: nothing inside is query syntax but the doubled quote.
    QString phrase = text;
    phrase.replace(u'"', u"\"\""_s);
    return u"\""_s + phrase + u"\""_s;
}

} // namespace SearchIndex
