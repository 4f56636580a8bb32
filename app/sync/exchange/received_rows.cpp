/*
 * Turns the arriving pieces of a peer's answer into stored rows: take feeds the parser, whose full
 * batches queue in m_ready, and startReady hands them to apply one at a time. m_applying holds the
 * task of the batch under way, and whoever awaits that task first moves it out and clears the
 * member. finish belongs after the last piece, settle after a failure.
 */
#include "app/sync/exchange/received_rows.h"

#include "app/data/store/row_values.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/exchange/row_versions.h"

using namespace Qt::StringLiterals;

ReceivedRows::ReceivedRows(NotesDb &db, qsizetype batchRows, qint64 capBytes,
                           std::function<void(QStringList)> mediaOf)
    : m_db(db)
    , m_reader(batchRows, capBytes, [this](ManifestAnswerReader::Batch batch) { m_ready.append(std::move(batch)); })
    , m_mediaOf(std::move(mediaOf))
{
}

ReceivedRows::~ReceivedRows() = default;

QCoro::Task<> ReceivedRows::take(QByteArray piece)
{
    m_reader.feed(piece);
    co_await startReady();
}

QCoro::Task<> ReceivedRows::finish()
{
    m_reader.finish();
    co_await startReady();
    // startReady leaves the last batch running, so the counts of pulled rows and ties are final
    // only after this wait.
    if (m_applying) {
        // Named: the task is reset before its failure would reach the caller.
        QCoro::Task<> last = std::move(*m_applying);
        m_applying.reset();
        co_await last;
    }
}

QCoro::Task<> ReceivedRows::settle()
{
    if (!m_applying)
        co_return;
    QCoro::Task<> last = std::move(*m_applying);
    m_applying.reset();
    try {
        co_await last;
    } catch (const std::exception &) {
        // The exchange ends with its own failure.
    }
}

QCoro::Task<> ReceivedRows::startReady()
{
    // One batch is applied at a time, in order; the one after it waits
    // until it is done, and parsing goes on meanwhile.
    while (!m_ready.isEmpty()) {
        // A failure of the previous batch surfaces at this co_await and leaves the loop, so the
        // batches queued behind it are not started.
        if (m_applying) {
            QCoro::Task<> previous = std::move(*m_applying);
            m_applying.reset();
            co_await previous;
        }
        // A QCoro task starts running when it is created, so the batch is under way although
        // nothing awaits it yet.
        m_applying.emplace(apply(m_ready.takeFirst()));
    }
}

// The batch is taken by value because the task goes on after the loop step that started it.
QCoro::Task<> ReceivedRows::apply(ManifestAnswerReader::Batch batch)
{
    const SyncKind &kind = SyncKinds::of(batch.kind);
    SyncKinds::RowsByKind rows;
    rows[batch.kind] = std::move(batch.rows);
    const RemoteApply::Outcomes outcomes = co_await RemoteApply::applyReceived(m_db, rows);
    const QList<QVariantMap> &given = rows[batch.kind];
    const QList<ApplyOutcome> &applied = outcomes[batch.kind];
    QHash<QString, QString> held;
    QStringList media;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const ApplyOutcome &outcome = applied[i];
        m_pulled += outcome.applied ? 1 : 0;
        m_ties += outcome.tie ? 1 : 0;
        const QVariantMap &row = given[i];
        // The row's uuid goes with the clock the peer gave, so that a local row standing at
        // another version is not recorded as exchanged.
        if (!outcome.applied) {
            held.insert(RowValues::text(row, u"uuid"_s), RowValues::text(row, u"hlc"_s));
        } else if (batch.kind == SyncKinds::Notes && RowValues::isAbsent(row.value(u"deleted_at"_s))) {
            media += RowVersions::mediaNamesOf(row);
        }
    }
    // An applied row is stored as exchanged already.
    if (kind.hasClock && !held.isEmpty())
        co_await SyncRows::markSyncedWhereUnchanged(m_db, *kind.table, held);
    if (!media.isEmpty() && m_mediaOf)
        m_mediaOf(media);
}
