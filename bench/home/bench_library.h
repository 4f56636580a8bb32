#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// The generated library the home-screen benches load: count notes as
// benchNote() makes them (bench/bench_notes.h), the documents meant for a
// Space spread over twelve Spaces. Written into root (opened as
// NotesDb::instance()) with the rows and tags the store's own inserts make,
// but many notes to a transaction. documents (their Markdown) are written
// first, outside any Space, so they are older than every generated note and
// listed after them.
QCoro::Task<> writeBenchLibrary(QString root, int count, QStringList documents = {});
