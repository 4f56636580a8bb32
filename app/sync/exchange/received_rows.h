#pragma once

#include "app/sync/transport/http_client.h"
#include "app/sync/manifest/manifest_answer_reader.h"
#include "app/sync/sync_report.h"

#include <QList>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// The rows a peer gives in its manifest answer, applied while the answer
// still arrives: the body is parsed as it comes (ManifestAnswerReader),
// and each full batch of rows is applied (RemoteApply, one transaction)
// while the next is parsed, one batch at a time in the order they came. So
// the network, the parsing and the store work side by side, and what is
// held is about two batches. A given row that was not applied but is held
// here at the version given is recorded as exchanged with its batch.
class ReceivedRows : public HttpAnswerSink {
public:
    // mediaOf hears the media names of every live note applied, batch by
    // batch.
    ReceivedRows(NotesDb &db, qsizetype batchRows, qint64 capBytes, std::function<void(QStringList)> mediaOf);
    ~ReceivedRows() override;

    QCoro::Task<> take(QByteArray piece) override;
    // After the whole answer: applies the last rows and waits for them.
    QCoro::Task<> finish();
    // Waits for a batch still being applied, ignoring its failure: before
    // an exchange that failed lets go of this.
    QCoro::Task<> settle();

    // The answer's members other than the give and need lists, and those.
    const WireJson::Json &head() const { return m_reader.head(); }
    const PackedTexts &needed(SyncKinds::Index kind) const { return m_reader.needed(kind); }
    const PackedTexts &neededMedia() const { return m_reader.neededMedia(); }
    // Rows applied and ties met so far.
    int pulled() const { return m_pulled; }
    int ties() const { return m_ties; }

private:
    QCoro::Task<> startReady();
    QCoro::Task<> apply(ManifestAnswerReader::Batch batch);

    NotesDb &m_db;
    ManifestAnswerReader m_reader;
    std::function<void(QStringList)> m_mediaOf;
    QList<ManifestAnswerReader::Batch> m_ready;
    std::optional<QCoro::Task<>> m_applying;
    int m_pulled = 0;
    int m_ties = 0;
};
