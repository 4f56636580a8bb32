/*
 * Joins randomly picked pieces into strings with a small generator of its own, so that a failing
 * text comes up again on the next run.
 */
#include "tests/engine/scanner_reference.h"

QStringList scannerReferenceTexts(const QStringList &pieces, int count)
{
    QStringList texts;
    quint32 state = 20251216;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so higher ones are used.
        return (state >> 16) & 0x7fff;
    };
    for (int n = 0; n < count; ++n) {
        QString text;
        const int length = 1 + int(next() % 12);
        for (int k = 0; k < length; ++k)
            text += pieces.at(int(next() % pieces.size()));
        texts.append(text);
    }
    return texts;
}
