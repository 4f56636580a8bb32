#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

// The words of ASCII letters that the normaliser's word passes rewrite, found
// by one scan of the text instead of a regular expression: every pass visits
// each word of a note, and the scan costs a fraction of a pattern match.
//
// A word is a whole run of ASCII letters and apostrophes (U+0027) that is not
// preceded by one and starts with a letter. With Apostrophes::Inner it must
// also end with a letter and hold no two apostrophes in a row ("rock'n'roll"
// is a word, "dogs'" and "rock''n" are not, nor is any part of them). These
// are exactly the matches of
//     (?<![A-Za-z'])([A-Za-z][A-Za-z']*)(?![A-Za-z'])          (Anywhere)
//     (?<![A-Za-z'])([A-Za-z]+(?:'[A-Za-z]+)*)(?![A-Za-z'])    (Inner)
// taken left to right.
namespace LetterWords {

enum class Apostrophes { Anywhere, Inner };

// Answers the replacement of the word at [start, end) of the text, or
// nothing to keep it as it is.
using Rewrite = std::function<std::optional<QString>(QStringView word, qsizetype start, qsizetype end)>;

// text with each word replaced by rewrite's answer. Words right after
// notAfter (when it is not null) are left out. Returns text itself, shared,
// when nothing changes.
QString rewrite(const QString &text, Apostrophes apostrophes, const Rewrite &rewrite, QChar notAfter = QChar());

} // namespace LetterWords
