// Phone strings of the pronunciation tables, and predicted ARPAbet symbols
// turned into phones. Input: a phone string, "@@", a word, "@@", ARPAbet
// tokens separated by spaces, "@@", letter chunks separated by spaces
// (left out when empty).
#include "app/engine/aligner.h"
#include "app/engine/g2p/arpabet_convert.h"
#include "app/engine/g2p/phone_set.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = FuzzInput::parts(data, size, 4);
    const Result<PhoneList> phones = parsePhones(QString::fromUtf8(parts[0]));
    if (phones) {
        for (const Phone &phone : *phones) {
            FUZZ_CHECK(phoneSet().contains(phone.symbol));
            phone.toString();
        }
    }
    const QString word = QString::fromUtf8(parts[1]);
    const QStringList tokens = QString::fromUtf8(parts[2]).split(u' ', Qt::SkipEmptyParts);
    std::optional<QStringList> chunks;
    if (!parts[3].isEmpty())
        chunks = QString::fromUtf8(parts[3]).split(u' ');
    for (const Phone &phone : convertWord(word, tokens, chunks))
        FUZZ_CHECK(phoneSet().contains(phone.symbol));
    if (const std::optional<QStringList> aligned = Aligner().align(word, tokens))
        FUZZ_CHECK(aligned->size() == tokens.size() && aligned->join(QString()) == word);
    vowelLettersOf(word);
    return 0;
}
