#pragma once

#include "app/voice/speech_chunker.h"

#include <QList>
#include <functional>

// The synthesis model takes a bounded number of phone ids per request. A
// chunk longer than 12 code units whose ids (counted by idCount) exceed 220
// is halved at the break character (a blank, "," "，" or "、") nearest its
// middle, and each half is treated the same way, at most four levels deep;
// so one chunk becomes at most 16, which may still be long. Order and the
// offsets into the note text are kept; the halves are trimmed.
QList<SpeechChunk> expandOversizedChunks(const QList<SpeechChunk> &chunks,
                                         const std::function<int(const QString &)> &idCount);
