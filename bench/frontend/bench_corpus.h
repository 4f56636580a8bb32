#pragma once

#include <QString>
#include <QStringList>

// Deterministic English test material for the front-end benchmark, made up
// here so that the project holds no outside text: a word list of everyday
// English, a lexicon with made-up (plausible, not accurate) pronunciations
// for it and for many filler words, and a running text built from the words.
namespace BenchCorpus {

// The everyday words, lower case, no duplicates.
const QStringList &commonWords();

// "lexicon.tsv" content: every common word and number word with a
// pronunciation from simple spelling rules, plus fillerWords generated
// pseudo-words so that the table has the size of a real lexicon.
QString lexiconFile(int fillerWords);

// Paragraphs of sentences holding exactly wordCount written words (a number
// counts as one word), with commas, question marks, numbers in several
// written forms and some inflected forms that the lexicon does not list.
// The same seed gives the same text.
QString text(int wordCount, quint32 seed = 20240601);

} // namespace BenchCorpus
