#pragma once

#include "app/data/notes/note_doc.h"

#include <functional>
#include <memory>
#include <mutex>

// A note's block document that may be worked out only when first read.
//
// Reading a library gives every note its blocks, but most notes are only
// listed: their blocks are wanted once a note is opened. A LazyNoteDoc made
// with later() keeps the recipe and runs it on the first read, once, even
// when the note was copied or is read from two threads; copies share the
// result. Assigning a ready document replaces the recipe.
class LazyNoteDoc {
public:
    // The blank document (NoteDoc()).
    LazyNoteDoc() = default;
    // A ready document.
    LazyNoteDoc(NoteDoc doc);

    // A document that make() gives on its first read.
    static LazyNoteDoc later(std::function<NoteDoc()> make);

    // The document, worked out now if it was not yet.
    const NoteDoc &value() const;
    operator const NoteDoc &() const { return value(); }
    const NoteDoc *operator->() const { return &value(); }

    // The reads of NoteDoc that callers use most, so they read as before.
    const QList<DocBlock> &blocks() const { return value().blocks(); }
    QString join(bool markers) const { return value().join(markers); }
    QString encode() const { return value().encode(); }
    bool isEmpty() const { return value().isEmpty(); }

    friend bool operator==(const LazyNoteDoc &a, const LazyNoteDoc &b) { return a.value() == b.value(); }
    friend bool operator==(const LazyNoteDoc &a, const NoteDoc &b) { return a.value() == b; }

private:
    struct State {
        std::once_flag once;
        std::function<NoteDoc()> make; // none for a ready document
        NoteDoc doc;
    };

    std::shared_ptr<State> m_state; // none for the blank document
};
