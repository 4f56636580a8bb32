// The seven pronunciation tables of the phonemizer folder. Input: the files
// in the order they are read, separated by "@@" lines; an empty part leaves
// its file out.
#include "app/common/app_error.h"
#include "app/engine/g2p/g2p_tables.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList names = {QStringLiteral("exceptions.tsv"), QStringLiteral("function_words.tsv"),
                                      QStringLiteral("phrases.tsv"),    QStringLiteral("letters.tsv"),
                                      QStringLiteral("units.tsv"),      QStringLiteral("abbreviations.tsv"),
                                      QStringLiteral("chat.tsv")};
    const QString folder = FuzzInput::folderWith(names, FuzzInput::parts(data, size, int(names.size())));
    G2pTables tables;
    try {
        tables.loadFrom(folder);
    } catch (const AppError &) {
        // A row whose phones do not parse refuses the table: the caller's
        // business.
    }
    FUZZ_CHECK(tables.maxPhraseWords >= 1);
    return 0;
}
