/*
 * Builds each note's column values and tag text in memory, then hands them in batches to the
 * database, which runs the inserts as jobs on its own connection. The database is opened first,
 * because stamps, Spaces and jobs all go through that one instance. Spaces come before the
 * generated notes, whose rows need their uuids. Each batch is awaited before the next is built.
 */
#include "bench/home/bench_library.h"

#include "app/data/markdown/markdown_convert.h"
#include "app/data/store/note_row_values.h"
#include "app/data/store/notes_db.h"
#include "bench/bench_notes.h"

#include <algorithm>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Notes written per transaction: few commits, and a bounded share of the
// library held at once.
constexpr int notesPerBatch = 10000;

// One note's row as the store's insert makes it, and the text its tags come
// from.
struct NewRow {
    QVariantMap values;
    // Parsed for tags only after the insert, when the note's id is known.
    QString tagText;
};

NewRow docRow(NotesDb &db, const QString &markdown, const CreateDocOptions &options)
{
    const QString plain = markdownPlainText(markdown);
    return {NoteRowValues::newDoc(markdown, plain, options, db.stamp()), plain};
}

// The index alone picks the Space: with twelve Spaces, note 25 goes to spaces[1] if it is meant
// for one. The list must not be empty then, as its size is the divisor.
NewRow newRow(NotesDb &db, int i, const QStringList &spaces)
{
    const BenchNote note = benchNote(i);
    if (note.memo)
        return {NoteRowValues::newMemo(note.text, note.doc, std::nullopt, db.stamp()), note.text};
    CreateDocOptions options;
    if (note.inSpace)
        options.projectUuid = spaces[i % spaces.size()];
    return docRow(db, note.markdown, options);
}

// The rows and their tags in one transaction, each statement prepared once.
void insertRows(SqliteConnection &db, const QList<NewRow> &rows)
{
    std::map<QStringList, std::unique_ptr<SqliteStatement>> inserts; // by the columns a row sets
    const std::unique_ptr<SqliteStatement> tag =
        db.prepare(u"INSERT OR IGNORE INTO note_tags(note_id, name) VALUES (?, ?)"_s);
    db.inTransaction([&] {
        for (const NewRow &row : rows) {
            // QVariantMap keeps its keys sorted, so keys() and values() run in the same order and
            // each value binds to its own column. Rows that set the same columns share one
            // statement.
            const QStringList columns = row.values.keys();
            std::unique_ptr<SqliteStatement> &insert = inserts[columns];
            if (!insert) {
                QStringList marks;
                marks.fill(u"?"_s, columns.size());
                insert = db.prepare(u"INSERT INTO notes(%1) VALUES (%2) RETURNING id"_s.arg(columns.join(u", "_s),
                                                                                            marks.join(u", "_s)));
            }
            insert->reset();
            insert->bind(row.values.values());
            insert->step();
            // The id has to be read while the returned row is current; the loop below then runs
            // the statement to its end.
            const qint64 id = insert->integer(0);
            while (insert->step()) {
            }
            // OR IGNORE skips a tag row that would break a uniqueness constraint, so the batch
            // carries on.
            for (const QString &name : Note::parseTags(row.tagText)) {
                tag->reset();
                tag->bind({id, name});
                tag->step();
            }
        }
    });
}

} // namespace

QCoro::Task<> writeBenchLibrary(QString root, int count, QStringList documents)
{
    NotesDb &db = NotesDb::instance();
    co_await db.open(root);
    if (!documents.isEmpty()) {
        QList<NewRow> rows;
        for (const QString &markdown : std::as_const(documents))
            rows.append(docRow(db, markdown, {}));
        auto job = [rows = std::move(rows)](SqliteConnection &connection) { insertRows(connection, rows); };
        co_await db.run(std::move(job));
    }
    QStringList spaces;
    for (int s = 0; s < 12; ++s) {
        const Project project = co_await db.createProject(u"Space "_s + benchWord(s * 7), QString());
        spaces << project.uuid;
    }
    // A count of 25000 gives batches of 10000, 10000 and 5000; a count of 0 writes none, though
    // the Spaces are still created.
    for (int first = 0; first < count; first += notesPerBatch) {
        QList<NewRow> rows;
        rows.reserve(notesPerBatch);
        for (int i = first; i < std::min(count, first + notesPerBatch); ++i)
            rows.append(newRow(db, i, spaces));
        // A named job: g++ 12 may destroy a temporary of a co_await
        // expression twice.
        auto job = [rows = std::move(rows)](SqliteConnection &connection) { insertRows(connection, rows); };
        co_await db.run(std::move(job));
    }
}
