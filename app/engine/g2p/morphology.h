#pragma once

#include "app/engine/g2p/phone_set.h"

#include <QString>
#include <functional>
#include <optional>

// Pronunciations built from a known stem: inflections, derivational suffixes,
// prefixes, British spellings and two-word compounds, each ending attached
// with the sound changes at the junction. Results are not cached here; the
// word lookup caches them.

// A pronunciation source for derive: the phones of a lower-case word, or
// nothing. An empty list counts as nothing.
using PhoneLookup = std::function<std::optional<PhoneList>(const QString &word)>;

// A pronunciation for the lower-case word built from stems that known (the
// exception table, then the lexicon) answers; ordinary answers only words
// with an inflected form in the lexicon and is used for compound halves.
// Stems are themselves derived while depth < 2; compounds are tried only at
// depth 0. Nothing when no rule applies or the word is longer than
// kLongestReadWord (word_limits.h); never throws.
std::optional<PhoneList> derive(const QString &word, const PhoneLookup &known, const PhoneLookup &ordinary,
                                int depth = 0);

// phones with the plural ending: ᵻ z after a sibilant, s after a voiceless
// stop or fricative, z otherwise. Callers pass a non-empty list; an empty one
// gets z.
PhoneList plural(const PhoneList &phones);

// phones with the past ending: ᵻ d after t, d or ɾ, t after a voiceless
// consonant, d otherwise. An empty list gets d.
PhoneList past(const PhoneList &phones);

// phones with the adverb ending: i after "əl" or "l", l i otherwise.
PhoneList adverb(const PhoneList &phones);

// left joined with right, right's primary stresses lowered to secondary.
PhoneList compound(const PhoneList &left, const PhoneList &right);

// stem followed by ending with the junction's sound changes (r-linking,
// t-flapping, i-laxing, n before a velar). Neither input is changed.
PhoneList joinPhones(const PhoneList &stem, const PhoneList &ending);
