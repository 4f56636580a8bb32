#pragma once

#include "app/engine/aligner.h"
#include "app/engine/g2p/phone_set.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

// Pronounces English words that no table or rule covers: a small
// bidirectional GRU network reads the word's letters and a greedy CTC
// decoding yields ARPAbet symbols, which the aligner and convertWord() turn
// into phones. Weights come from "g2p.json" and "g2p.bin" of the phonemizer
// folder; "align.json" is optional.
//
// A model whose files disagree (a tensor reaching past the end of
// "g2p.bin", tensors sharing floats, sizes that do not fit together) or that
// exceeds the sane limits of such a network (more than 4 slots per letter, a
// weight file over 8 MB) is refused at load: the model stays empty, `refusal`
// says why, and every prediction is nothing, so callers fall back to spelling
// the word.
class OovModel {
public:
    // A run of `weights`: `size` floats starting at `offset`. Offsets rather
    // than pointers, so a copied model stays valid.
    struct TensorView {
        qsizetype offset = 0;
        qsizetype size = 0;
    };

    QStringList letters;           // the alphabet, one code unit each, in index order
    QHash<QChar, int> letterIndex; // letter -> index counted from 1 (0 is no letter)
    QStringList symbols;           // output class c >= 1 is symbols[c - 1]; 0 is the blank
    int slotCount = 1;             // frames per letter ("slots" of "g2p.json")
    std::optional<Aligner> aligner;
    // Why the last load turned the model off although its files exist (a
    // shape that does not fit, a network beyond the sane limits); empty
    // otherwise. Also logged.
    QString refusal;
    std::vector<float> weights; // the whole of "g2p.bin"
    QHash<QString, TensorView> tensors;

    // Reads "g2p.json", "g2p.bin" and "align.json" of folder. False, with
    // the model empty, when "g2p.json" or "g2p.bin" is missing or when the
    // tensors do not fit the weight file and each other. Throws AppError when
    // "g2p.json" or "align.json" is not valid JSON, when "g2p.json" lacks a
    // key, or when a file exists but cannot be read.
    bool load(const QString &folder);

    // Weights are loaded.
    bool ready() const;

    // The word lower-cased, reduced to the alphabet, without apostrophes at
    // either end.
    QString spellable(const QString &word) const;

    // The word's phones with one primary stress, or nothing when the word
    // has no letter of the alphabet or more than kLongestReadWord
    // (word_limits.h), the model is not ready, or the network
    // predicts nothing or nothing with a vowel. Throws AppError when the
    // network needs a tensor that "g2p.json" does not list.
    std::optional<PhoneList> predict(const QString &word) const;

private:
    // Frames in order, each `width` floats, stored one after the other.
    struct Frames {
        qsizetype width = 0;
        std::vector<float> values;

        qsizetype count() const { return width > 0 ? qsizetype(values.size()) / width : 0; }
        const float *at(qsizetype t) const { return values.data() + t * width; }
    };

    // The view of a listed tensor. Throws AppError when it is not listed or
    // does not lie inside `weights`.
    std::span<const float> _tensor(const QString &name) const;
    QStringList _greedy(const QString &s) const;
    Frames _gruLayer(const Frames &frames, int l, bool reverse) const;
};
