/*
 * Works through one queue of media names with a single coroutine at a time. want() adds names and
 * starts lane() if none is running. lane() fetches until the queue is empty and stages each file
 * in m_batch, which commit() writes out when it is full. finish() waits for the lane, then commits
 * the rest.
 */
#include "app/sync/media/media_pull.h"

#include "app/common/log_categories.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/transport/http_client.h"
#include "app/sync/exchange/row_versions.h"

namespace {

// Fetched media files written per sync pass; each stays open until then.
constexpr qsizetype mediaBatchFiles = 64;

} // namespace

MediaPull::MediaPull(NotesDb &db, Settings settings)
    : m_db(db)
    , m_settings(std::move(settings))
    , m_batch(db.root())
{
}

MediaPull::~MediaPull() = default;

void MediaPull::want(const QStringList &names)
{
    for (const QString &name : names) {
        if (!m_asked.contains(name) && RowVersions::isMediaName(name)) {
            // The name is marked before it is fetched, so one that fails is not queued again.
            m_asked.insert(name);
            m_queue.append(name);
        }
    }
    // A running lane looks at the queue after each file and finds the new names itself. A QCoro
    // task starts at once, so a new lane runs to its first suspension inside this call.
    if (!m_queue.isEmpty() && (!m_running || m_running->isReady()))
        m_running.emplace(lane());
}

QCoro::Task<int> MediaPull::finish()
{
    // Checked again after each wait, because want() may have started another lane meanwhile.
    while (m_running && !m_running->isReady())
        co_await *m_running;
    m_running.reset();
    commit();
    co_return m_written;
}

void MediaPull::commit()
{
    // Read before the commit, which sets the count back to 0. With 64 staged and 2 failures, 62
    // are added.
    const qsizetype staged = m_batch.staged();
    const QList<Error> failures = m_batch.commit();
    for (const Error &failure : failures)
        qCWarning(lcSync) << "a fetched media file could not be written:" << failure.message;
    m_written += int(staged - failures.size());
}

QCoro::Task<> MediaPull::lane()
{
    // A failure here skips the names, as a failed fetch would.
    try {
        if (!m_present)
            m_present = co_await SyncRows::localMediaNames(m_db);
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "the media folders could not be listed:" << error.what();
        // m_present stays unset, so a lane started by a later want() tries the listing again.
        m_queue.clear();
        co_return;
    }
    while (!m_queue.isEmpty()) {
        // The name leaves the queue before the first suspension, as want() may append to the queue
        // during the fetch.
        const QString name = m_queue.takeFirst();
        if (m_present->contains(name))
            continue;
        try {
            const HttpResult file = co_await m_settings.client().send("GET", m_settings.urlOf(name), {}, {}, m_settings.stallMs,
                                                           m_settings.capBytes);
            if (file.status != 200)
                continue;
            if (const Result<void> staged = m_batch.stage(name, file.body); !staged) {
                qCWarning(lcSync) << "a fetched media file could not be written:" << staged.error().message;
                continue;
            }
            if (m_batch.staged() >= mediaBatchFiles)
                commit();
        } catch (const std::exception &error) {
            qCWarning(lcSync) << "fetching a media file failed:" << error.what();
        }
    }
}
