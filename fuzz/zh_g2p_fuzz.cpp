// The Mandarin tables and a text read with them. Input: zh_chars.tsv,
// zh_phrases.tsv, zh_pinyin.tsv and the text, separated by "@@" lines.
#include "app/engine/g2p/zh_g2p.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList names = {QStringLiteral("zh_chars.tsv"), QStringLiteral("zh_phrases.tsv"),
                                      QStringLiteral("zh_pinyin.tsv")};
    const QList<QByteArray> parts = FuzzInput::parts(data, size, 4);
    ZhG2P zh;
    zh.load(FuzzInput::folderWith(names, parts));
    const QString text = QString::fromUtf8(parts[3]);
    FUZZ_CHECK(zh.cut(text).join(QString()) == text);
    zh.phonemize(text);
    return 0;
}
