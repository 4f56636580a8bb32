#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Assigns each predicted ARPAbet symbol the run of the word's letters that
// spells it, by the best-scoring split of the word into one chunk per symbol.
class Aligner {
public:
    // Symbol without stress digit -> letter chunk -> score (higher is more
    // likely). Pairs that are not listed score by chunk length only.
    QHash<QString, QHash<QString, double>> scores;

    // Reads "align.json" of folder: an object from symbol to an object from
    // letter chunk to score. Nothing when the file is missing. Throws
    // AppError when it exists but cannot be read or is not such an object.
    static std::optional<Aligner> loadFrom(const QString &folder);

    // One chunk per token, in token order, whose concatenation is word; a
    // chunk holds at most 4 letters and may be empty. Nothing when there are
    // no tokens, when the word has more than 4 letters per token or more than
    // kLongestReadWord (word_limits.h) letters, or when no split exists.
    // Tokens may carry a final stress digit; it is ignored.
    std::optional<QStringList> align(const QString &word, const QStringList &tokens) const;
};
