/*
 * Decodes in two steps, escapes to raw bytes and then all bytes to text, because one character may
 * span several escapes: %C3%A9 is a single é. A plus sign stays a plus.
 */
#include "app/sync/transport/percent_decoding.h"

#include "app/sync/exchange/wire_json.h"

#include <QStringDecoder>
#include <cctype>

namespace PercentDecoding {

QString decode(const QByteArray &encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // mid returns fewer than two characters near the end, so a trailing "%4" fails the size
        // check before a digit is read.
        const QByteArray digits = encoded.mid(i + 1, 2);
        // Checked by hand because fromHex skips characters that are not hex instead of failing.
        if (digits.size() != 2 || !std::isxdigit(uchar(digits.at(0))) || !std::isxdigit(uchar(digits.at(1))))
            throw WireJson::Invalid("invalid percent-encoding");
        bytes.append(QByteArray::fromHex(digits));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        throw WireJson::Invalid("invalid percent-encoding");
    return text;
}

} // namespace PercentDecoding
