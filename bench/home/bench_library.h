#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The generated library the home-screen benches load: count notes as
// benchNote() makes them (bench/bench_notes.h), the documents meant for a
// Space spread over twelve Spaces. Written through the store into root
// (opened as NotesDb::instance()).
QCoro::Task<> writeBenchLibrary(QString root, int count);
