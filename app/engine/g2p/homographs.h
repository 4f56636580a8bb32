#pragma once

#include "app/engine/g2p/phone_set.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>

// One reading of a homograph.
struct Sense {
    QString id;   // the label that rules name
    QString role; // "v" for the verb reading, "n" for the other one
    PhoneList phones;

    friend bool operator==(const Sense &, const Sense &) = default;
};

// The linear model that picks a sense when no rule applies.
struct HomoModel {
    // Noun-verb kind: one score v from bias + weights (plus the pooled model);
    // the first "v" sense wins when v > 0, the first other sense when v < 0.
    bool isNounVerb = false;
    double bias = 0;
    QHash<QString, double> weights;
    // Any other kind: one bias and one weight map per sense, in sense order.
    QList<double> biases;
    QList<QHash<QString, double>> weightsPerSense;

    friend bool operator==(const HomoModel &, const HomoModel &) = default;
};

struct HomographEntry {
    QList<Sense> senses; // in file order; never empty after load
    HomoModel model;

    friend bool operator==(const HomographEntry &, const HomographEntry &) = default;
};

// The chosen reading: the sense's phones (empty when the word is not listed)
// and whether the caller must add the plural ending.
struct HomographReading {
    PhoneList phones;
    bool plural = false;

    friend bool operator==(const HomographReading &, const HomographReading &) = default;
};

// Picks the pronunciation of an English homograph from its sentence:
// hand-written rules first, then a linear model over features of the
// neighbouring words. Filled by load, read only afterwards.
class Homographs {
public:
    // Words this far before or after the homograph form its window: the
    // choice never reads a word further away.
    static constexpr int kWindow = 6;

    // A hand-written rule: its sense applies when every condition holds.
    struct Rule {
        QString sense;
        // Condition name and its values, in file order.
        QList<std::pair<QString, QSet<QString>>> conditions;

        friend bool operator==(const Rule &, const Rule &) = default;
    };

    QHash<QString, HomographEntry> words;
    QHash<QString, QList<Rule>> rules; // per word, in file order
    double pooledBias = 0;
    QHash<QString, double> pooledWeights; // shared noun-verb weights
    QSet<QString> pluralBases;

    // Reads "homographs.json" and then "homograph_rules.tsv" of folder, adding
    // to the current contents. Without "homographs.json" nothing is read, not
    // even the rules. Throws AppError when the JSON is malformed, lacks a
    // required key, holds a value of the wrong type, a sense without phones
    // or a word without senses, or when a file exists but cannot be read.
    void load(const QString &folder);

    // The reading of word (as the lookup holds it) at position index of
    // sentence, the word list of the text being read (punctuation marks are
    // items of their own); kWindow words either side of index suffice. joined tells whether the word is hyphen-joined
    // to the previous one. A word that is not listed but whose form without
    // its last character is gets that form's reading with plural set.
    HomographReading pronounce(const QString &word, const QStringList &sentence, int index, bool joined) const;

    // The coarse word class used by the rules and the features: "<s>"/"</s>"
    // as they are, "W" for empty, "NUM", "PUNCT", a class of the word table
    // ("DET", "PREP", ...), "POS", "LY", "ING", "ED", "S", "CAP" or "W".
    static QString tag(const QString &word);

private:
    const Sense &_choose(const HomographEntry &entry, const QString &word, const QStringList &sentence, int index,
                         bool joined) const;
    QList<double> _scores(const HomographEntry &entry, const QStringList &features) const;
};
