/*
 * Takes one off the UTF-16 length for each surrogate pair.
 */
#include "app/common/code_points.h"

qsizetype codePointCount(QStringView text)
{
    qsizetype pairs = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            ++pairs;
            // Steps over the low half, already counted with its pair.
            ++i;
        }
    }
    return size - pairs;
}
