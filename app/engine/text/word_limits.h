#pragma once

#include <QtGlobal>

// The longest word (in UTF-16 code units) that the pronunciation rules, the
// letter-to-sound network and the letter aligner try to read. Dictionary
// words stay under 45 letters; a longer run of letters is pasted data, a code
// or a key held down, and is spelled letter by letter instead. The bound
// keeps the work per word fixed: compound splitting tries every split point,
// the aligner fills a table of phones by letters, and the network runs
// several frames per letter, so each grows faster than the word.
inline constexpr qsizetype kLongestReadWord = 64;
