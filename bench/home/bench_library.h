#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The generated library the home-screen benches load: three memos in five,
// the rest documents, a tenth of the documents in one of twelve Spaces,
// every note with a tag. Written through the store into root (opened as
// NotesDb::instance()).
QCoro::Task<> writeBenchLibrary(QString root, int count);
