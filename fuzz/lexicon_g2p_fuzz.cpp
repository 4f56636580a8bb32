// The lexicon and homograph files of the phonemizer folder, and a text
// read aloud with them. Input: lexicon.tsv, homographs.json,
// homograph_rules.tsv and the text, separated by "@@" lines.
#include "app/common/app_error.h"
#include "app/engine/g2p/lexicon_g2p.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList names = {QStringLiteral("lexicon.tsv"), QStringLiteral("homographs.json"),
                                      QStringLiteral("homograph_rules.tsv")};
    const QList<QByteArray> parts = FuzzInput::parts(data, size, 4);
    LexiconG2P g2p;
    try {
        g2p.load(FuzzInput::folderWith(names, parts));
    } catch (const AppError &) {
        // Malformed files are refused with a message: the caller's business.
    }
    // Throws only when the out-of-vocabulary model misses a tensor, and that
    // model is not among these files.
    const TokenizedText tokens = g2p.tokenize(QString::fromUtf8(parts[3]));
    FUZZ_CHECK(tokens.ids.size() >= 2 && tokens.stress.size() == tokens.ids.size());
    int previousEnd = 1;
    for (const WordSpan &word : tokens.words) {
        FUZZ_CHECK(word.start >= previousEnd && word.start < word.end && word.end < tokens.ids.size());
        previousEnd = word.end;
    }
    return 0;
}
