#pragma once

#include <QByteArray>

// Makes room for more bytes in a buffer that may grow up to cap. Once it
// holds a megabyte, room for the whole cap is taken at once: address space
// that the kernel backs only as it is written, so a buffer growing to its
// cap is never copied into a larger one, which would hold it twice.
void makeRoomWithinCap(QByteArray &bytes, qsizetype more, qint64 cap);
