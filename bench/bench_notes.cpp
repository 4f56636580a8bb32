/*
 * Builds note libraries by arithmetic on the index alone, so an index gives the same note in every
 * run. benchNotes() asks benchNote() for each index from 0, which joins sentences of pseudo-words
 * seeded with that index and its near successors.
 */
#include "bench/bench_notes.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString benchSearchWord()
{
    return u"zephyr"_s;
}

QString benchWord(int i)
{
    static const QStringList syllables = {u"ka"_s, u"lo"_s,  u"mi"_s, u"ter"_s, u"vo"_s,  u"nax"_s,
                                          u"ri"_s, u"pel"_s, u"su"_s, u"dor"_s, u"ben"_s, u"qui"_s};
    // Base-12 digits of i, lowest first: 17 gives 5, 1, 0, so "naxloka". Words repeat after 1,728,
    // and i must not be negative.
    return syllables[i % 12] + syllables[(i / 12) % 12] + syllables[(i / 144) % 12];
}

namespace {

QString sentence(int seed, int words)
{
    QStringList out;
    for (int w = 0; w < words; ++w)
        out << benchWord(seed * 31 + w * 17);
    // An extra word beyond the count asked for; seed 0 gets it too.
    if (seed % 97 == 0)
        out << benchSearchWord();
    return out.join(u' ');
}

} // namespace

BenchNote benchNote(int i)
{
    BenchNote note;
    note.memo = i % 5 < 3;
    const QString tag = u" #tag%1"_s.arg(i % 40);
    if (note.memo) {
        note.text = u"☐ "_s + sentence(i, 6) + u"\n"_s + sentence(i + 1, 24) + tag;
        // Same seeds and lengths as in text, so the blocks match it.
        note.doc = NoteDoc(QList<DocBlock>{
            DocBlock{.kind = BlockKind::Todo, .text = sentence(i, 6)},
            DocBlock{.text = sentence(i + 1, 24) + tag},
        });
        return note;
    }
    note.markdown = u"# "_s + sentence(i, 5) + u"\n\n"_s + sentence(i + 2, 40) + u"\n\n- "_s + sentence(i + 3, 8) +
                    u"\n- **"_s + sentence(i + 4, 4) + u"**"_s + tag + u"\n"_s;
    note.inSpace = i % 10 == 3;
    return note;
}

QList<BenchNote> benchNotes(int count)
{
    QList<BenchNote> notes;
    notes.reserve(count);
    for (int i = 0; i < count; ++i)
        notes << benchNote(i);
    return notes;
}
