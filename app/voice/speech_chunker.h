#pragma once

#include "app/engine/text/tokenized_text.h"

#include <QList>
#include <QString>

// Read-aloud speaks a note in chunks short enough for one synthesis request,
// cut at sentence ends where possible so the highlight follows whole
// sentences; after synthesis, every spoken word is placed back on the chunk
// text with its start and end time. Pure functions, no state.
//
// All offsets count UTF-16 code units; ends are exclusive.

struct SpeechChunk {
    QString text; // always the note text from start to end
    int start = 0;
    int end = 0;

    friend bool operator==(const SpeechChunk &, const SpeechChunk &) = default;
};

struct SpeechWordTiming {
    QString text;  // the word as written in the chunk text
    int start = 0; // offsets in the chunk text
    int end = 0;
    double startMs = 0; // from the start of the chunk's audio
    double endMs = 0;

    friend bool operator==(const SpeechWordTiming &, const SpeechWordTiming &) = default;
};

// The note text cut into chunks, in text order: paragraphs at line feeds,
// sentences at sentence ends (not after abbreviations, initials, decimal
// points or inside an ellipsis), long sentences at clause breaks and then at
// blanks, and short neighbours of one paragraph merged. A chunk weighs at
// most 130 (2 per CJK ideograph, 1 per other visible unit); a merged chunk
// also holds the text between its parts, which counts towards the 130 like
// the rest. Empty for text without any letter, digit or ideograph.
QList<SpeechChunk> splitSpeechChunks(const QString &text);

// Word timings of one synthesised chunk. durations holds the engine's frame
// count per phone id of the tokenized chunk, words the tokenizer's spans into
// those ids, durationSec the audio length and frameSec the length of one
// frame. Frame times are stretched to the audio length; without usable frame
// counts the audio is shared out by the words' written weight. Words are then
// found in the chunk text from left to right; spoken words that are not
// written as such (the words of a number) fall on the written token at hand.
QList<SpeechWordTiming> buildWordTimings(const QString &text, const QList<int> &durations, const QList<WordSpan> &words,
                                         double durationSec, double frameSec);
