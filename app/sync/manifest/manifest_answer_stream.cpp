#include "app/sync/manifest/manifest_answer_stream.h"

#include "app/data/notes/note_lineage.h"
#include "app/data/sync/row_fingerprints.h"
#include "app/sync/transport/json_text.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/exchange/sync_kinds.h"

namespace {

constexpr qsizetype joinBelowBytes = 64 * 1024;

} // namespace

ManifestAnswerStream::ManifestAnswerStream(NotesDb &db, QByteArray openHead, ManifestDiff diff,
                                           QStringList needMedia, qsizetype batchRows)
    : m_db(db)
    , m_head(std::move(openHead))
    , m_diff(std::move(diff))
    , m_needMedia(std::move(needMedia))
    , m_batchRows(std::max<qsizetype>(1, batchRows))
{
    for (size_t k = 0; k < SyncKinds::all().size(); ++k)
        m_giving.emplace_back(m_diff.give(int(k)));
}

ManifestAnswerStream::~ManifestAnswerStream() = default;

QCoro::Task<QList<QVariantMap>> ManifestAnswerStream::readBatch(qsizetype kindPlace, QStringList uuids)
{
    const SyncKind &kind = SyncKinds::of(SyncKinds::Index(kindPlace));
    QList<QVariantMap> rows = co_await RowFingerprints::rows(m_db, *kind.table, uuids, kind.fingerprint);
    co_return rows;
}

void ManifestAnswerStream::startReading()
{
    // Batches are read in order: past the last of a kind, the first of the
    // next kind with rows.
    const qsizetype kinds = qsizetype(SyncKinds::all().size());
    while (m_readPlace < kinds && m_giving[size_t(m_readPlace)].atEnd())
        ++m_readPlace;
    if (m_readPlace < kinds)
        m_reading.emplace(readBatch(m_readPlace, m_giving[size_t(m_readPlace)].next(m_batchRows)));
}

void ManifestAnswerStream::closeKind(JsonText &text) const
{
    const SyncKinds::Index index = SyncKinds::Index(m_kindPlace);
    const SyncKind &kind = SyncKinds::of(index);
    text.endArray();
    text.key(kind.needKey);
    text.beginArray();
    for (PackedTexts::Reader need(m_diff.need(index)); !need.atEnd();) {
        for (const QString &uuid : need.next(m_batchRows))
            text.value(uuid);
    }
    text.endArray();
    if (index == SyncKinds::Notes) {
        text.key("need_media");
        text.beginArray();
        for (const QString &name : m_needMedia)
            text.value(name);
        text.endArray();
    }
}

QCoro::Task<QByteArray> ManifestAnswerStream::next()
{
    // The short pieces (a kind's closing lists when it gives few rows) are
    // joined with what follows, so a small answer goes out in one piece.
    QByteArray joined;
    while (!m_done && joined.size() < joinBelowBytes)
        joined += co_await piece();
    co_return joined;
}

QCoro::Task<QByteArray> ManifestAnswerStream::piece()
{
    if (m_done)
        co_return QByteArray();
    // The text is written as members of the open answer object; JsonText
    // needs to know where it stands, so each piece starts inside a fresh
    // object or array of its own and its opening bytes are cut off.
    JsonText text;
    text.beginObject();
    if (!m_headSent) {
        m_headSent = true;
        // Only notes given need them: an exchange that gives none reads no
        // lineage.
        if (!m_diff.give(SyncKinds::Notes).isEmpty())
            m_bases = co_await NoteLineage::exchangedBases(m_db);
        startReading();
        QByteArray piece = std::exchange(m_head, {});
        const SyncKind &kind = SyncKinds::of(SyncKinds::Notes);
        text.key(kind.giveKey);
        text.beginArray();
        piece += ',' + text.take().mid(1);
        co_return piece;
    }
    const qsizetype kinds = qsizetype(SyncKinds::all().size());
    for (;;) {
        const SyncKinds::Index index = SyncKinds::Index(m_kindPlace);
        const SyncKind &kind = SyncKinds::of(index);
        if (m_next < m_diff.give(index).size()) {
            QList<QVariantMap> rows = co_await *m_reading;
            m_reading.reset();
            m_next += m_batchRows;
            if (index == SyncKinds::Notes)
                rows = RemoteApply::notesAsSent(*m_bases, std::move(rows));
            startReading();
            // Rows deleted since the comparison are left out; a piece is
            // never empty before the end.
            if (rows.isEmpty())
                continue;
            text.beginArray();
            for (const QVariantMap &row : std::as_const(rows))
                text.rowObject(row, kind.wireKeys());
            // "{[" opens the piece; rows after the kind's first follow a comma.
            QByteArray piece = text.take().mid(2);
            if (m_rowsOfKind)
                piece.prepend(',');
            m_rowsOfKind = true;
            co_return piece;
        }
        // The kind's rows are out: its lists close and the next kind's open.
        text.beginArray();
        closeKind(text);
        ++m_kindPlace;
        m_next = 0;
        m_rowsOfKind = false;
        if (m_kindPlace < kinds) {
            text.key(SyncKinds::of(SyncKinds::Index(m_kindPlace)).giveKey);
            text.beginArray();
        }
        QByteArray piece = text.take().mid(2);
        if (m_kindPlace == kinds) {
            piece += '}';
            m_done = true;
        }
        co_return piece;
    }
}
