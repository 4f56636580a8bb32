#include "bench/home/bench_library.h"

#include "app/data/notes_db.h"

#include <QStringList>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString wordAt(int i)
{
    static const QStringList syllables = {u"ka"_s, u"lo"_s,  u"mi"_s, u"ter"_s, u"vo"_s,  u"nax"_s,
                                          u"ri"_s, u"pel"_s, u"su"_s, u"dor"_s, u"ben"_s, u"qui"_s};
    return syllables[i % 12] + syllables[(i / 12) % 12] + syllables[(i / 144) % 12];
}

QString sentence(int seed, int words)
{
    QStringList out;
    for (int w = 0; w < words; ++w)
        out << wordAt(seed * 31 + w * 17);
    return out.join(u' ');
}

// One generated note, written through the store.
QCoro::Task<> writeNote(NotesDb &db, int i, QStringList spaces)
{
    const QString tag = u" #tag"_s + QString::number(i % 40);
    if (i % 5 < 3) {
        co_await db.insert(sentence(i, 6) + u"\n"_s + sentence(i + 1, 24) + tag);
        co_return;
    }
    CreateDocOptions options;
    if (i % 10 == 3)
        options.projectUuid = spaces[i % spaces.size()];
    const QString markdown = u"# "_s + sentence(i, 5) + u"\n\n"_s + sentence(i + 2, 40) + u"\n\n- "_s +
                             sentence(i + 3, 8) + u"\n- **"_s + sentence(i + 4, 4) + u"**"_s + tag + u"\n"_s;
    co_await db.createDoc(markdown, options);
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
        const Project project = co_await db.createProject(u"Space "_s + wordAt(s * 7), QString());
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
