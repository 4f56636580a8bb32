// The out-of-vocabulary model's files and a word predicted with them.
// Input: g2p.json, g2p.bin, align.json and the word, separated by "@@"
// lines.
#include "app/common/app_error.h"
#include "app/engine/g2p/oov_model.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList names = {QStringLiteral("g2p.json"), QStringLiteral("g2p.bin"),
                                      QStringLiteral("align.json")};
    const QList<QByteArray> parts = FuzzInput::parts(data, size, 4);
    OovModel model;
    try {
        if (!model.load(FuzzInput::folderWith(names, parts)))
            FUZZ_CHECK(!model.ready());
    } catch (const AppError &) {
        // Malformed descriptions are refused with a message.
        return 0;
    }
    try {
        if (const std::optional<PhoneList> phones = model.predict(QString::fromUtf8(parts[3]))) {
            for (const Phone &phone : *phones)
                FUZZ_CHECK(phoneSet().contains(phone.symbol));
        }
    } catch (const AppError &) {
        // A tensor the description does not list: documented.
    }
    return 0;
}
