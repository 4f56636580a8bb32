#pragma once

#include "app/engine/g2p/phone_set.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// One Mandarin syllable of a phonemized run.
struct ZhSyllable {
    QString word;     // the word of the cut this syllable belongs to
    QString text;     // its own character, or the whole word when the word's
                      // pinyin does not have one syllable per character
    QString pinyin;   // as in the table, tone digit included
    PhoneList phones; // initial (stress 0) and final (stress = tone)
    bool wordStart = false;

    friend bool operator==(const ZhSyllable &, const ZhSyllable &) = default;
};

// The longest phrase key (in UTF-16 code units) the Mandarin tables keep.
// Cutting looks up every prefix of the text at each position up to the
// longest key, and the prefix set grows with the square of a key's length;
// dictionary words and set phrases are far shorter.
inline constexpr qsizetype kLongestZhPhrase = 16;

// Mandarin grapheme-to-phoneme: cuts a run of Han characters into words by
// forward maximum matching, reads each word's pinyin from the phrase or
// character table, turns each syllable into phones with the tone on the final
// and applies the tone changes of yi, bu and consecutive third tones.
class ZhG2P {
public:
    QHash<QString, QString> chars;   // one character -> pinyin
    QHash<QString, QString> phrases; // word -> pinyin, syllables separated by " "
    QHash<QString, QString> pinyin;  // toneless syllable -> phone symbols run together
    QSet<QString> prefixes;          // every non-empty prefix of every phrase key

    // Reads "zh_chars.tsv", "zh_phrases.tsv" and "zh_pinyin.tsv" of folder,
    // in that order; a missing file leaves its map as it was. Phrase keys
    // longer than kLongestZhPhrase are skipped (with a warning). Throws
    // AppError when a file exists but cannot be read.
    void load(const QString &folder);

    // Both the character and the pinyin table hold entries.
    bool ready() const;

    // U+4E00 <= codePoint <= U+9FFF.
    static bool isHan(char32_t codePoint);

    // Words of text by forward maximum matching against phrases.
    QStringList cut(const QString &text) const;

    // Syllables of a run of Han characters, tone changes applied.
    QList<ZhSyllable> phonemize(const QString &text) const;

    // The syllables of phonemize, handed to visit one by one as they are
    // read: a long run is never held in memory as a whole.
    void forEachSyllable(const QString &text, const std::function<void(ZhSyllable &&)> &visit) const;

private:
    // The length of the word of the cut that starts at position.
    qsizetype _wordLength(const QString &text, qsizetype position) const;
    PhoneList _syllable(const QString &syllable) const;
    // The tone change of one syllable before a syllable of nextTone.
    static void _sandhi(ZhSyllable &syllable, int nextTone);
};
