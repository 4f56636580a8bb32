#pragma once

#include <QStringView>
#include <optional>

// The tokenizer's cut of normalised text, one token at a time: Han runs,
// spelled words (U+E000, ASCII letters, U+E001), English words (ASCII
// letters, apostrophes only between letters), digit runs, and any other
// single character that is not white space (a surrogate pair counts as one).
// White space (ECMAScript's \s) separates tokens and is no token itself.
//
// The tokens are the matches, left to right, of
//     [\u4E00-\u9FFF]+|\uE000[A-Za-z]+\uE001|[A-Za-z]+(?:'[A-Za-z]+)*|[0-9]+|[^\sA-Za-z0-9]
// found by a plain scan: the tokenizer meets every word of a note here.
namespace TokenScanner {

struct Range {
    qsizetype start = 0;
    qsizetype end = 0;
};

// The first token at or after from; nothing when only white space is left.
std::optional<Range> next(QStringView text, qsizetype from);

} // namespace TokenScanner
