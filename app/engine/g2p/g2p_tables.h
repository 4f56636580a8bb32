#pragma once

#include "app/engine/g2p/phone_set.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// A function word of the clause rules: its weak form by default and,
// optionally, the form used when the clause stresses it.
struct FunctionWord {
    QString kind; // clause-rule code: "u", "uf", "ur", "s", "si" or "pf"
    PhoneList phones;
    std::optional<PhoneList> strong;

    friend bool operator==(const FunctionWord &, const FunctionWord &) = default;
};

// A multi-word expression read as one unit.
struct PhraseEntry {
    QString kind;
    // Either one list for the whole phrase or one list per word, in order.
    QList<PhoneList> phones;
    // The stressed whole-phrase form, when the table gives one.
    std::optional<PhoneList> alt;

    friend bool operator==(const PhraseEntry &, const PhraseEntry &) = default;
};

// A measurement unit as words written into the text.
struct UnitWord {
    QString singular;
    QString pluralWord;

    friend bool operator==(const UnitWord &, const UnitWord &) = default;
};

// An abbreviation's expansion. kind is "title", "number", "small" or anything
// else (expanded plainly).
struct Abbreviation {
    QString kind;
    QString expansion;

    friend bool operator==(const Abbreviation &, const Abbreviation &) = default;
};

// A chat word's replacement: "-" removes the word, a leading "*" spells the
// rest. lowerOnly restricts the entry to the word written in lower case.
struct ChatEntry {
    QString replacement;
    bool lowerOnly = false;

    friend bool operator==(const ChatEntry &, const ChatEntry &) = default;
};

// The most words a phrase key may have. The tokenizer tries every length up
// to the longest key at each word, so one absurdly long key would make every
// word cost as much as the key; listed expressions have two to five words.
inline constexpr int kMaxPhraseWords = 8;

// The seven tab-separated tables of the phonemizer folder. Loaded once, then
// only read: lookups never touch the files again.
struct G2pTables {
    QHash<QString, PhoneList> exceptions;       // word -> phones
    QHash<QString, FunctionWord> functionWords; // word -> entry
    QHash<QString, PhraseEntry> phrases;        // lower-case words joined by " " -> entry
    QHash<QString, PhoneList> letters;          // one character -> phones
    QHash<QString, UnitWord> units;             // lower-cased unit, matched in any case
    QHash<QString, UnitWord> unitsCased;        // unit as written, matched in that case only
    QHash<QString, Abbreviation> abbreviations; // lower case, no period -> entry
    QHash<QString, ChatEntry> chat;             // lower-case chat word -> entry
    // The largest number of words of a phrase key; 1 before any phrase.
    int maxPhraseWords = 1;
    // The first word of every phrase key: most words start none, and need
    // no longer keys built to learn it.
    QSet<QString> phraseStarts;

    // Reads "exceptions.tsv", "function_words.tsv", "phrases.tsv",
    // "letters.tsv", "units.tsv", "abbreviations.tsv" and "chat.tsv" from
    // folder, in that order, adding to the maps (a row replaces an equal key,
    // nothing is removed). A missing file is skipped, and so is a phrase of
    // more than kMaxPhraseWords words (with a warning). Throws AppError with the
    // phone-string message when a row's phones do not parse, or with the file
    // system's message when a file exists but cannot be read; rows read
    // before the failure stay.
    void loadFrom(const QString &folder);
};
