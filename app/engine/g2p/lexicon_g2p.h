#pragma once

#include "app/common/ecma_regex.h"
#include "app/engine/text/clause_rules.h"
#include "app/engine/g2p/g2p_tables.h"
#include "app/engine/g2p/homographs.h"
#include "app/engine/g2p/oov_model.h"
#include "app/engine/g2p/phone_set.h"
#include "app/engine/text/tokenized_text.h"
#include "app/engine/g2p/zh_g2p.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// The read-aloud front end: one speech chunk (English, Mandarin or both) to
// the synthesis model's phone ids, stress values and word spans.
//
// tokenize normalises the text, cuts it into tokens, hands Han runs to the
// Mandarin converter and looks every English word up through a fixed chain:
// phrase table, homograph chooser, function words, exceptions and lexicon,
// morphology, the out-of-vocabulary model and letter spelling. Each clause
// (the English words between two punctuation marks, Han runs or the ends of
// the text) then passes the clause rules before its phones are written out.
//
// Not thread-safe: tokenize fills the word cache. The speech service owns one
// instance and uses it from the UI thread only.
class LexiconG2P {
public:
    // A word's pronunciation with the source that gave it: "dictionary",
    // "ending", "oov", "letters" or "empty" (nothing found).
    struct CachedWord {
        PhoneList phones;
        QString source;

        friend bool operator==(const CachedWord &, const CachedWord &) = default;
    };

    // Word -> phones from "lexicon.tsv", keys as written in the file (lookups
    // use lower-case keys).
    QHash<QString, PhoneList> lexicon;
    // Word key -> what the lookup chain's dictionary/fallback step gave,
    // failures included. Emptied by load.
    QHash<QString, CachedWord> cache;
    G2pTables tables;
    Homographs homographs;
    OovModel oov;
    ZhG2P zh;
    // Measures of the unit tables; none before load or without units.
    std::optional<EcmaRegex> unitPattern;

    LexiconG2P() = default;

    // Reads the phonemizer folder. path is the folder or its "lexicon.tsv".
    // Lexicon rows add to (never clear) the lexicon; unparsable rows are
    // skipped. Then the tables, homographs, the out-of-vocabulary model and
    // the Mandarin tables are read, the measure pattern rebuilt and the cache
    // emptied. Returns the time taken. Throws AppError with the file system's
    // message when the lexicon is missing or unreadable, and passes on the
    // errors of the other loaders (a table row whose phones do not parse, a
    // malformed model description).
    std::chrono::microseconds load(const QString &path);

    // Phone ids framed by "<bos>" and "<eos>", a parallel stress list and a
    // span per spoken word. Before load only "<bos>", punctuation and "<eos>"
    // come out. Throws AppError only when the out-of-vocabulary model needs a
    // tensor its description does not list.
    TokenizedText tokenize(const QString &text);

private:
    // An English token waiting for the end of its clause.
    struct WordToken {
        QString text; // the lookup key
        bool joined = false;
        bool spelled = false;
    };

    struct Emitter;

    std::optional<PhoneList> _known(const QString &word) const;
    std::optional<PhoneList> _ordinary(const QString &word) const;
    static int _bos();
    static int _eos();

    QList<Unit> _units(const QList<WordToken> &tokens, const QStringList &words, const QList<int> &positions);
    int _phraseSize(const QList<WordToken> &tokens, qsizetype i) const;
    CachedWord _word(const QString &word);
    std::optional<PhoneList> _spell(const QString &word) const;
    static PhoneList _settleStress(const PhoneList &phones);
};
