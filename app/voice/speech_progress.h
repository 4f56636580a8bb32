#pragma once

#include <QString>

// Where a read-aloud run is: the chunk being spoken (its index among the
// run's chunks, its text and its place in the note text) and the word being
// spoken inside that chunk. Offsets count UTF-16 code units; ends are
// exclusive. preparing is true only in the value published when a run
// starts, before its first chunk plays.
struct SpeechProgress {
    QString noteUuid;
    int sentenceIndex = 0;
    int sentenceCount = 0;
    QString sentenceText;
    int sentenceStart = 0;
    int sentenceEnd = 0;
    QString word;      // as written in sentenceText; "" when none
    int wordStart = 0; // in sentenceText; 0 when none
    int wordEnd = 0;
    bool preparing = false;

    friend bool operator==(const SpeechProgress &, const SpeechProgress &) = default;
};
