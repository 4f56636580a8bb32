#include "app/data/store/search_index.h"

#include "app/data/store/sqlite_connection.h"

#include <QList>
#include <algorithm>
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

// A note larger than this (its text, title and Markdown together, in bytes)
// stays out of the index, and searches compare it directly. Indexing text
// costs far more than comparing it once, and grows faster than the text: a
// document of a few megabytes took seconds at every save, the worker's
// other jobs waiting behind it. A large note holds most runs of three
// characters anyway, so the index could rarely leave it out of a search.
constexpr qint64 largestIndexedBytes = 256 * 1024;

// The size of a notes row; prefix names the row in a trigger ("NEW.").
// Bytes, read without walking the characters.
QString rowBytes(const QString &prefix)
{
    QStringList parts;
    for (const QString &column : columns.split(u", "_s))
        parts << u"ifnull(length(CAST(%1%2 AS BLOB)), 0)"_s.arg(prefix, column);
    return u"(%1)"_s.arg(parts.join(u" + "_s));
}

// Whether the index holds the row.
QString isIndexed(const QString &prefix)
{
    return u"%1id <= %2 AND %3 <= %4"_s.arg(prefix, mark, rowBytes(prefix)).arg(largestIndexedBytes);
}

// The values the index holds for a row: each column followed by two U+0001
// characters, so that every character of the text, the last ones and those
// of a one- or two-character column included, begins a run of three. The
// runs that begin with a character or a pair then name every note holding
// it (narrowing). No column sizes: nothing ranks.
QString indexedValues(const QString &prefix)
{
    QStringList values{prefix + u"id"_s};
    for (const QString &column : columns.split(u", "_s))
        values << u"%1%2 || char(1, 1)"_s.arg(prefix, column);
    return values.join(u", "_s);
}

// Letters are folded by the index (case_sensitive 0 is the trigram
// tokenizer's default): it finds at least what the search's comparison
// finds, which folds ASCII letters only. The table reads its values from a
// view of the indexed rows as indexed, so that FTS5's own checks and
// rebuild agree with what the triggers write.
QString createTable()
{
    return u"CREATE VIRTUAL TABLE notes_fts USING fts5(%1, content='notes_fts_rows', content_rowid='id', "
           "tokenize='trigram', columnsize=0)"_s.arg(columns);
}

QString createView()
{
    QStringList values{u"id"_s};
    for (const QString &column : columns.split(u", "_s))
        values << u"%1 || char(1, 1) AS %1"_s.arg(column);
    return u"CREATE VIEW notes_fts_rows AS SELECT %1 FROM notes WHERE %2"_s.arg(values.join(u", "_s),
                                                                                isIndexed(QString()));
}

// The notes too large for the index, found without reading the others.
QString createOutsideIndex()
{
    return u"CREATE INDEX notes_fts_outside ON notes(id) WHERE %1 > %2"_s.arg(rowBytes(QString()))
        .arg(largestIndexedBytes);
}

QString added(const QString &row)
{
    return u"INSERT INTO notes_fts(rowid, %1) SELECT %2 WHERE %3;"_s.arg(columns, indexedValues(row + u'.'),
                                                                         isIndexed(row + u'.'));
}

// A row leaves the index with the values it went in with, which are the
// row's values before the change (the triggers saw every change since).
QString removed(const QString &row)
{
    return u"INSERT INTO notes_fts(notes_fts, rowid, %1) SELECT 'delete', %2 WHERE %3;"_s.arg(
        columns, indexedValues(row + u'.'), isIndexed(row + u'.'));
}

// name -> the statement that makes it, for the table and every trigger.
QList<std::pair<QString, QString>> objects()
{
    return {
        {u"notes_fts_rows"_s, createView()},
        {u"notes_fts_outside"_s, createOutsideIndex()},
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
                  "'notes_fts_del', 'notes_fts_upd', 'notes_fts_rows', 'notes_fts_outside')"_s,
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

// Text a search can look up: no NUL (it would end the text early) and no
// half of a surrogate pair.
bool isSearchable(const QString &text)
{
    return !text.contains(QChar(0)) && text.isValidUtf16();
}

qsizetype characters(const QString &text)
{
    return text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

// The ways the index may have stored text: it folds every letter that has
// a case, as Unicode's simple lower-case mapping or case folding does; ASCII
// letters only to lower case.
QStringList foldings(const QString &text)
{
    QStringList ways{QString()};
    for (const char32_t c : text.toUcs4()) {
        QList<char32_t> forms{c};
        if (c < 0x80) {
            forms = {QChar::toLower(c)};
        } else {
            for (const char32_t form : {QChar::toLower(c), QChar::toCaseFolded(c)})
                if (!forms.contains(form))
                    forms << form;
        }
        QStringList longer;
        for (const QString &way : std::as_const(ways))
            for (const char32_t form : forms)
                longer << way + QString::fromUcs4(&form, 1);
        ways = longer;
    }
    return ways;
}

} // namespace

bool ensure(SqliteConnection &db)
{
    db.execute(markTable);
    // This connection's look into the index's runs (not part of the file).
    db.execute(u"CREATE VIRTUAL TABLE IF NOT EXISTS temp.notes_fts_terms USING fts5vocab(main, notes_fts, instance)"_s);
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
        db.execute(u"DROP VIEW IF EXISTS notes_fts_rows"_s);
        db.execute(u"DROP INDEX IF EXISTS notes_fts_outside"_s);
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
        db.execute(u"INSERT INTO notes_fts(rowid, %1) SELECT %2 FROM notes WHERE id > ? AND id <= ? AND %3 <= %4"_s
                       .arg(columns, indexedValues(QString()), rowBytes(QString()))
                       .arg(largestIndexedBytes),
                   {from, through});
        setMark(db, through);
        whole = through == everyNote;
    });
    return whole;
}

void addWaitingSlice(SqliteConnection &db)
{
    const std::optional<qint64> from = storedMark(db);
    if (!from || *from == everyNote)
        return;
    const SqlRows waiting = db.rawQuery(
        u"SELECT COUNT(*) AS waiting FROM (SELECT 1 FROM notes WHERE id > ? LIMIT ?)"_s, {*from, sliceNotes});
    if (waiting.first().value(u"waiting"_s).toInt() >= sliceNotes)
        addNextNotes(db, sliceNotes);
}

std::optional<QString> matchPhrase(const QString &text)
{
    if (!isSearchable(text) || characters(text) < 3)
        return std::nullopt;
    // One quoted phrase: nothing inside is query syntax but the doubled quote.
    QString phrase = text;
    phrase.replace(u'"', u"\"\""_s);
    return u"\""_s + phrase + u"\""_s;
}

std::optional<Narrowing> narrowing(const QString &text)
{
    if (!isSearchable(text) || text.isEmpty())
        return std::nullopt;
    const QString unindexed = u"SELECT id FROM notes WHERE id > %1 UNION ALL SELECT id FROM notes WHERE %2 > %3"_s
                                  .arg(mark, rowBytes(QString()))
                                  .arg(largestIndexedBytes);
    if (const std::optional<QString> phrase = matchPhrase(text)) {
        return Narrowing{u"SELECT rowid FROM notes_fts WHERE notes_fts MATCH ? UNION ALL %1"_s.arg(unindexed),
                         {*phrase}};
    }
    // Every run of three that begins with the text, in each way the index
    // may have folded its letters; the runs go up to two of the largest
    // characters after it.
    Narrowing found;
    QStringList lookups;
    const QString largest = QString::fromUcs4(U"\U0010FFFF");
    for (const QString &start : foldings(text)) {
        lookups << u"SELECT doc FROM temp.notes_fts_terms WHERE term >= ? AND term <= ?"_s;
        found.args << start << start + largest.repeated(3 - characters(start));
    }
    found.ids = lookups.join(u" UNION ALL "_s) + u" UNION ALL "_s + unindexed;
    return found;
}

} // namespace SearchIndex
