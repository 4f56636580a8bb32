/*
 * Checks that a document made by LazyNoteDoc::later() is worked out at most once, on first read,
 * and that copies share the result whichever thread asks first. Each recipe counts its runs in
 * made, which shows when it ran and how often.
 */
#include "app/data/notes/lazy_note_doc.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

NoteDoc textDoc(const QString &text)
{
    return NoteDoc({DocBlock{.text = text}});
}

TEST(LazyNoteDoc, WorksTheDocumentOutOnceOnFirstReadForEveryCopy)
{
    int made = 0;
    const LazyNoteDoc lazy = LazyNoteDoc::later([&made] {
        ++made;
        return textDoc(u"late"_s);
    });
    const LazyNoteDoc copy = lazy;
    // Copying is not a read, so the recipe hasn't run.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(copy.blocks().first().text, u"late"_s);
    EXPECT_EQ(lazy, textDoc(u"late"_s));
    EXPECT_EQ(made, 1);
}

TEST(LazyNoteDoc, AssigningAReadyDocumentReplacesOnlyThatCopy)
{
    int made = 0;
    const LazyNoteDoc lazy = LazyNoteDoc::later([&made] {
        ++made;
        return textDoc(u"late"_s);
    });
    LazyNoteDoc edited = lazy;
    edited = textDoc(u"edited"_s);
    EXPECT_EQ(edited.join(false), u"edited"_s);
    // Reading the edited copy doesn't run the recipe; it first runs for lazy in the next line.
    EXPECT_EQ(made, 0) << "the replaced recipe never ran";
    EXPECT_EQ(lazy.join(false), u"late"_s);
    EXPECT_EQ(LazyNoteDoc(), NoteDoc()) << "the default is the blank document";
}

TEST(LazyNoteDoc, ReadersOnSeveralThreadsShareOneResult)
{
    // Atomic, so that a recipe wrongly run on two threads would still be counted correctly.
    std::atomic<int> made = 0;
    const LazyNoteDoc lazy = LazyNoteDoc::later([&made] {
        ++made;
        // Gives other readers a chance to arrive while the recipe is still running.
        std::this_thread::yield();
        return textDoc(u"shared"_s);
    });
    std::vector<std::thread> readers;
    // Sized before the threads start, and each thread writes only its own slot, so no lock is
    // needed.
    std::vector<const NoteDoc *> seen(8, nullptr);
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&lazy, &seen, i] { seen[i] = &lazy.value(); });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(made.load(), 1);
    // Addresses are compared, so equal but separate documents would fail.
    for (const NoteDoc *doc : seen)
        EXPECT_EQ(doc, &lazy.value());
}

} // namespace
