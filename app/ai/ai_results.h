#pragma once

#include <QList>
#include <QString>

// What the AI client's reading aids give back. Texts are trimmed; lists
// keep the model's order. Nothing here checks that a quote, word or text
// really occurs in the paragraph.

struct KeyPointItem {
    QString quote;   // the sentence or clause, as the model quotes it
    QString summary; // a one-line takeaway in Chinese

    friend bool operator==(const KeyPointItem &, const KeyPointItem &) = default;
};

struct VocabNoteItem {
    QString word;
    QString meaning; // a short Chinese meaning

    friend bool operator==(const VocabNoteItem &, const VocabNoteItem &) = default;
};

struct PhraseNoteItem {
    QString text;    // the collocation or pattern as quoted
    QString kind;    // "搭配" (collocation) or "句式" (sentence pattern)
    QString meaning;
    QString pattern; // a usage template; may be empty

    friend bool operator==(const PhraseNoteItem &, const PhraseNoteItem &) = default;
};

struct LanguageNotesResult {
    QList<VocabNoteItem> vocab;
    QList<PhraseNoteItem> phrases;
};

struct TranslationResult {
    QString translation; // never empty
    QString note;        // may be empty
};
