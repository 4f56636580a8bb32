/*
 * Decodes percent-encoded UTF-8 strictly. Bytes are collected first and converted at the end,
 * since one character can span several escapes; a broken escape or invalid UTF-8 throws.
 */
#include "app/sync/percent_decoding.h"

#include "app/sync/wire_json.h"

#include <QStringDecoder>

namespace PercentDecoding {

namespace {

int _hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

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
        // A digit past the end counts as invalid, so "a%4" throws.
        const int high = i + 1 < encoded.size() ? _hexValue(encoded.at(i + 1)) : -1;
        const int low = i + 2 < encoded.size() ? _hexValue(encoded.at(i + 2)) : -1;
        if (high < 0 || low < 0)
            throw WireJson::Invalid("invalid percent-encoding");
        // "%2F" gives 2 * 16 + 15 = 47, a slash.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        throw WireJson::Invalid("invalid percent-encoding");
    return text;
}

} // namespace PercentDecoding
