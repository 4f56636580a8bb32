#pragma once

#include "app/common/ecma_regex.h"
#include "app/engine/g2p/g2p_tables.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Text normalisation of the read-aloud front end: rewrites one speech chunk so
// that what is left to read is words, punctuation, Han runs and spelled-word
// marker pairs. Typographic and full-width marks are folded to ASCII, chat
// words and abbreviations are expanded, numbers in their written forms (money,
// percentages, telephone numbers, clock times, dates, measures, ordinals,
// product codes, decimals, years, identifiers) become English words, and
// acronyms are marked to be spelled.
//
// The leading underscore marks these as internals of the read-aloud front end;
// the tokenizer is the only caller of _preNormalize. The individual passes are
// declared here so that each can be exercised on its own.
//
// Offsets are UTF-16 code units. No input makes a pass fail: digit runs too
// long for a 64-bit integer are read digit by digit.
namespace SpeechText {

// U+E000 opens and U+E001 closes a run of ASCII letters read letter by letter.
inline constexpr char16_t kSpellOpen = 0xE000;
inline constexpr char16_t kSpellClose = 0xE001;

// True when the pronunciation lexicon holds the given lower-case key. An
// empty function knows no word.
using KnownWord = std::function<bool(const QString &key)>;

// All passes in their fixed order, each on the output of the one before.
// unitPattern is the measure pattern of _buildUnitPattern (the measure pass
// is skipped without one).
QString _preNormalize(const QString &text, const G2pTables &tables, const std::optional<EcmaRegex> &unitPattern,
                      const KnownWord &known);

// The measure pattern over the keys of both unit tables, longest key first,
// case-insensitive; nothing when both tables are empty.
std::optional<EcmaRegex> _buildUnitPattern(const G2pTables &tables);

// The passes, in the order _preNormalize runs them.
QString _foldCharacters(const QString &text);
QString _chatPass(const QString &text, const G2pTables &tables);
QString _dashPass(const QString &text);
QString _romanPass(const QString &text);
QString _abbreviationPass(const QString &text, const G2pTables &tables);
QString _stripNumberCommas(const QString &text);
QString _moneyPass(const QString &text);
QString _percentPass(const QString &text);
QString _phonePass(const QString &text);
QString _timePass(const QString &text);
QString _halfDayPass(const QString &text);
QString _slashDatePass(const QString &text);
QString _monthFirstDatePass(const QString &text);
QString _dayFirstDatePass(const QString &text);
QString _hyphenUnitPass(const QString &text, const G2pTables &tables);
QString _measurePass(const QString &text, const G2pTables &tables, const EcmaRegex &unitPattern);
QString _ordinalPass(const QString &text);
QString _codePass(const QString &text);
QString _decimalPass(const QString &text);
QString _numberPass(const QString &text, const KnownWord &known);
QString _capitalPass(const QString &text, const G2pTables &tables, const KnownWord &known);

// Whether a period that ends a clock time at position also ends the sentence:
// nothing but white space follows, or the next word is capitalised and one of
// the usual sentence openers ("The", "We", "However", …).
bool _closesSentence(const QString &text, qsizetype position);

// The last count ASCII-letter words, lower-cased, of the current sentence or
// bracket within the 80 characters before position.
QStringList _beforeWords(const QString &text, qsizetype position, int count = 4);

// The kind of identifier the words before position announce: "phone", "pin",
// "strong", "weak", "enter" or "" for none.
QString _identifier(const QString &text, qsizetype position);

// Whether the number ending at position counts the things named by the next
// word («2024 people» counts, «2024 is» does not).
bool _counted(const QString &text, qsizetype position, const KnownWord &known);

} // namespace SpeechText
