#pragma once

#include <QList>
#include <QString>

// What the read-aloud front end makes of one speech chunk: the synthesis
// model's phone ids, a stress value per id and the id range of every spoken
// word, so that the engine's per-id durations can be mapped back to words.

// One spoken unit and the ids it occupies, end exclusive. text is the unit as
// the front end wrote it: an English lookup key, hyphen-joined words run
// together, a phrase key or a Mandarin syllable.
struct WordSpan {
    QString text;
    int start = 0;
    int end = 0;

    friend bool operator==(const WordSpan &, const WordSpan &) = default;
};
// A list of spans grows by moving its memory, not span by span: a long text
// has as many spans as words.
Q_DECLARE_TYPEINFO(WordSpan, Q_RELOCATABLE_TYPE);

struct TokenizedText {
    // Always framed by the ids of "<bos>" and "<eos>". Ids are positions in
    // the model's symbol table of a few hundred entries, so two bytes hold
    // them: a long text has millions, and the engine gets them widened only
    // per chunk.
    QList<qint16> ids;
    // Parallel to ids: English stress 0-2 or the Mandarin tone; 0 for specials
    // and punctuation. A byte each, for the same reason.
    QList<qint8> stress;
    // In increasing order, never overlapping, never covering "<bos>", "<eos>",
    // "<sp>" or punctuation.
    QList<WordSpan> words;

    // Nothing to speak: the speech service synthesises no empty result (it
    // may still hold punctuation ids).
    bool isEmpty() const { return words.isEmpty(); }

    friend bool operator==(const TokenizedText &, const TokenizedText &) = default;
};
