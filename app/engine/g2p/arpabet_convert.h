#pragma once

#include "app/engine/g2p/phone_set.h"

#include <QString>
#include <QStringList>
#include <optional>

// Turns a predicted ARPAbet pronunciation into the synthesis model's phones.
// The model's vowel inventory is richer than ARPAbet's (r-coloured and
// centring vowels, several reduced vowels, syllabic l and n), so the choice
// of each vowel looks at the neighbouring tokens, their stress digits and,
// when the letters of the word are aligned to the tokens, at the spelling.
// After the choice: t is flapped, n before k or ɡ becomes ŋ, only the last
// primary stress stays, and symbols outside phoneSet() are dropped.

// word: the word in lower case, reduced to the model's letters.
// tokens: ARPAbet symbols, each optionally ending in a stress digit 0, 1, 2.
// chunks: one letter chunk per token whose concatenation is word (a chunk
// may be empty), or nothing when the word could not be aligned.
// Pure: the result may carry no primary stress; callers that need one apply
// promote() afterwards.
PhoneList convertWord(const QString &word, const QStringList &tokens, const std::optional<QStringList> &chunks);

// s without every character other than the vowel letters a, e, i, o, u, y.
QString vowelLettersOf(const QString &s);
