#pragma once

#include "app/engine/g2p/phone_set.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Connected-speech passes over one English clause, run in this order by the
// tokenizer: stressClause, joinClause, then spokenGroups (or takeSpokenGroups).

// One word (or phrase read as one unit) of a clause, between the word lookup
// and the clause rules. The passes replace phones; they never edit a list in
// place, so a unit may share its list with a table.
struct Unit {
    // The word in lower case; a phrase's words joined by single spaces.
    QString text;
    PhoneList phones;
    // Stress class: "u", "uf", "ur", "s", "si" and "pf" are acted on; "c"
    // (content words), "p" (spelled words) and anything else are left alone.
    QString kind;
    // The strong form a function word or phrase has in the tables.
    std::optional<PhoneList> strong;
    // Joined to the previous word by a hyphen.
    bool joined = false;
    // "phrase", "homograph", "function", "letters", "dictionary", "ending",
    // "oov" or "empty".
    QString source;

    friend bool operator==(const Unit &, const Unit &) = default;
};

// One spoken word: a unit, or hyphen-joined units run together.
struct SpokenGroup {
    bool merged = false; // made of hyphen-joined units
    PhoneList phones;
    QString source; // the source of its first unit
    QString text;   // the units' texts concatenated without separator

    friend bool operator==(const SpokenGroup &, const SpokenGroup &) = default;
};

// Weakens or strengthens function words by their place in the clause and
// makes sure a clause with vowels carries some stress.
void stressClause(QList<Unit> &units);

// Sound changes between neighbouring words: "the"/"to" before a vowel,
// linking r, flapped t of "it" and "at".
void joinClause(QList<Unit> &units);

// The clause's spoken words: hyphen-joined units merged into the group
// before them; groups without phones left out.
QList<SpokenGroup> spokenGroups(const QList<Unit> &units);

// The same groups handed to take one by one, in order, each as soon as it
// is whole; the units' texts and phones are moved into them, so a long
// clause is spoken without a second list of it.
void takeSpokenGroups(QList<Unit> &units, const std::function<void(SpokenGroup &&group)> &take);

// phones unchanged when they hold a primary stress or no vowel; otherwise a
// copy whose last secondary stress, or else first vowel, becomes primary.
PhoneList promote(const PhoneList &phones);
