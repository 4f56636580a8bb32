#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// A list of texts held as their UTF-8 bytes one after another, each behind
// its length: what a long list of uuids or names from a peer costs is about
// the bytes it took on the wire, not a string object per entry. Read in
// order, a slice at a time.
class PackedTexts {
public:
    // capBytes: the most the list may come to hold (makeRoomWithinCap).
    void append(QByteArrayView utf8, qint64 capBytes = 0);
    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // The bytes held.
    qsizetype bytes() const { return m_bytes.size(); }
    // All of them, in order.
    QStringList toList() const;

    // Reads the texts in order.
    class Reader {
    public:
        explicit Reader(const PackedTexts &texts)
            : m_texts(texts)
        {
        }
        bool atEnd() const { return m_at >= m_texts.m_bytes.size(); }
        // The next count texts (fewer at the end).
        QStringList next(qsizetype count);

    private:
        const PackedTexts &m_texts;
        qsizetype m_at = 0;
    };

private:
    QByteArray m_bytes;
    qsizetype m_count = 0;
};
