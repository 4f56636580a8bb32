#pragma once

#include "app/common/result.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The synthesis model's phone inventory: 138 symbols whose position in one
// fixed list is the id the model reads. The order is part of the contract
// with the model file and never changes.

// One phone as the front end passes it around. A value: to change the stress,
// build a new Phone rather than editing one held in a shared list.
struct Phone {
    QString symbol;
    // English vowels: 0 unstressed, 1 primary, 2 secondary. Mandarin finals:
    // the tone 0-5 (0 without a tone digit). Consonants and initials: 0.
    int stress = 0;

    friend bool operator==(const Phone &, const Phone &) = default;

    // "ˈ" + symbol for stress 1, "ˌ" + symbol for stress 2, else the symbol.
    QString toString() const;
};
// Phone lists grow and copy by moving memory: every word builds a few.
Q_DECLARE_TYPEINFO(Phone, Q_RELOCATABLE_TYPE);

size_t qHash(const Phone &phone, size_t seed = 0) noexcept;

using PhoneList = QList<Phone>;

// All 138 symbols in id order (specials, punctuation, English consonants and
// vowels, Mandarin initials and finals).
const QStringList &symbolTable();

// Symbol to id (its position in symbolTable()).
const QHash<QString, int> &symbolIds();

// The id of the first phone: phoneSet() holds exactly the symbols from this
// id on.
inline constexpr int kFirstPhoneId = 17;

// The 121 phone symbols: everything but the specials and the punctuation.
const QSet<QString> &phoneSet();

// The 82 symbols that can carry stress: English vowels and Mandarin finals.
const QSet<QString> &vowelSet();

// Error code of the phone-string format errors below.
inline const QString kPhoneFormatError = QStringLiteral("format");

// Reads a phone string: symbols separated by spaces, each optionally led by
// one stress mark "ˈ" (stress 1) or "ˌ" (stress 2). Fails on the first bad
// piece with a message ready for display: "<symbol> 不在音素表内" for an
// unknown symbol, "重音标在辅音 <symbol> 上" for a mark on a non-vowel.
Result<PhoneList> parsePhones(const QString &text);
Result<PhoneList> parsePhones(QStringView text);
