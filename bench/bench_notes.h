#pragma once

#include "app/data/notes/note_doc.h"

#include <QList>
#include <QString>

// One note of the libraries the store and home-screen benches generate:
// three memos in five (a to-do line and a paragraph, with their blocks), the
// rest documents (a heading, a paragraph and a list), every note with one of
// 40 tags, made of pseudo-words so that no two notes read alike.
struct BenchNote {
    bool memo = true;
    QString text;     // a memo's text, list markers included
    NoteDoc doc;      // a memo's blocks
    QString markdown; // a document's Markdown
    // A tenth of the documents belong to a Space.
    bool inSpace = false;
};

// The word about one note in a hundred holds, for searches.
QString benchSearchWord();
// The i-th note of a generated library.
BenchNote benchNote(int i);
// The first count notes.
QList<BenchNote> benchNotes(int count);
// A pseudo-word, for names.
QString benchWord(int i);
