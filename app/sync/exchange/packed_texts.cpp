/*
 * Packs texts into one byte array: append writes each size and then the bytes, and Reader::next
 * walks the same layout from its own offset, over a list that must outlive the Reader.
 */
#include "app/sync/exchange/packed_texts.h"

#include "app/sync/transport/capped_growth.h"

void PackedTexts::append(QByteArrayView utf8, qint64 capBytes)
{
    // Ten bytes cover the longest size prefix, as 64 bits fill at most ten 7-bit groups.
    makeRoomWithinCap(m_bytes, utf8.size() + 10, capBytes);
    // The length in 7-bit groups, lowest first, the last without the high bit.
    quint64 length = quint64(utf8.size());
    // A text of 300 bytes gets the prefix 0xAC 0x02: the low seven bits 0x2C with the high bit
    // set, then 300 >> 7 = 2.
    while (length >= 0x80) {
        m_bytes.append(char(0x80 | (length & 0x7f)));
        length >>= 7;
    }
    m_bytes.append(char(length));
    m_bytes.append(utf8);
    ++m_count;
}

QStringList PackedTexts::Reader::next(qsizetype count)
{
    QStringList texts;
    const QByteArray &bytes = m_texts.m_bytes;
    while (texts.size() < count && !atEnd()) {
        quint64 length = 0;
        for (int shift = 0;; shift += 7) {
            const quint8 byte = quint8(bytes[m_at++]);
            length |= quint64(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        texts.append(QString::fromUtf8(bytes.constData() + m_at, qsizetype(length)));
        m_at += qsizetype(length);
    }
    return texts;
}

QStringList PackedTexts::toList() const
{
    return Reader(*this).next(m_count);
}
