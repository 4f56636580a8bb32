#pragma once

#include "app/sync/transport/http_message.h"
#include "app/sync/manifest/manifest_diff.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

class NotesDb;

// The answer to a manifest, made while it is sent: the members that come
// before the lists (written by the caller, the object left open), then for
// each kind in the wire's order the rows it gives a batch at a time — read
// from the store while the batch before goes out — and the uuids it needs,
// need_media after the notes' lists: the same JSON a whole answer would be.
// What is held is about one batch of rows, not the library.
class ManifestAnswerStream : public HttpBodySource {
public:
    ManifestAnswerStream(NotesDb &db, QByteArray openHead, ManifestDiff diff, QStringList needMedia,
                         qsizetype batchRows);
    ~ManifestAnswerStream() override;

    QCoro::Task<QByteArray> next() override;

private:
    // The next part of the answer: the head, a batch of rows, or the lists
    // that close a kind.
    QCoro::Task<QByteArray> piece();
    // The rows of uuids of a kind.
    QCoro::Task<QList<QVariantMap>> readBatch(qsizetype kindPlace, QStringList uuids);
    void startReading();
    // The member(s) that close the current kind's lists.
    void closeKind(JsonText &text) const;

    NotesDb &m_db;
    QByteArray m_head;
    ManifestDiff m_diff;
    QStringList m_needMedia;
    qsizetype m_batchRows;
    std::optional<QHash<QString, QString>> m_bases; // read before the first note batch
    qsizetype m_kindPlace = 0; // a SyncKinds::Index
    qsizetype m_next = 0;      // the next row of the current kind's give list
    bool m_rowsOfKind = false; // a row of the current kind was written
    bool m_headSent = false;
    bool m_done = false;
    // The batch being read while the one before is sent.
    std::optional<QCoro::Task<QList<QVariantMap>>> m_reading;
    // Where reading ahead stands in each kind's give list.
    std::vector<PackedTexts::Reader> m_giving;
    qsizetype m_readPlace = 0;
};
