#include "bench/home/bench_library.h"

#include "app/data/notes_db.h"
#include "bench/bench_notes.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One generated note, written through the store.
QCoro::Task<> writeNote(NotesDb &db, int i, QStringList spaces)
{
    const BenchNote note = benchNote(i);
    if (note.memo) {
        co_await db.insert(note.text, note.doc);
        co_return;
    }
    CreateDocOptions options;
    if (note.inSpace)
        options.projectUuid = spaces[i % spaces.size()];
    co_await db.createDoc(note.markdown, options);
}

} // namespace

// The writes go out in batches: the store's worker runs them in the order
// sent.
QCoro::Task<> writeBenchLibrary(QString root, int count)
{
    NotesDb &db = NotesDb::instance();
    co_await db.open(root);
    QStringList spaces;
    for (int s = 0; s < 12; ++s) {
        const Project project = co_await db.createProject(u"Space "_s + benchWord(s * 7), QString());
        spaces << project.uuid;
    }
    constexpr int batch = 250;
    for (int first = 0; first < count; first += batch) {
        std::vector<QCoro::Task<>> writes;
        for (int i = first; i < std::min(count, first + batch); ++i)
            writes.push_back(writeNote(db, i, spaces));
        for (QCoro::Task<> &write : writes)
            co_await std::move(write);
    }
}
