#pragma once

#include "app/common/clock.h"
#include "app/ui/editors/save_queue.h"
#include "app/ui/editors/save_status.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// When an editor stores what is typed, and what it does when that fails.
//
//     Autosave save(700, note.uuid, queue);
//     save.edited(job);   // on every edit: the job saves what the edit left
//     ...                 // the job runs once typing pauses for 700 ms, and
//                         // at the latest 1 s after the first unsaved edit
//     save.close();       // on leaving: a pending job runs at once
//
// So typing without a pause is stored at most about a second behind the
// keys, and the status reads as saving from the first unsaved edit until
// its save has ended: it never claims that text waiting for its save is
// stored.
//
// Saves of one note go through a SaveQueue, one after another.
//
// A failed save loses nothing: its job stays pending (unless a newer edit
// replaced it), the status reads as failed until a save works, and the job
// runs again after a short delay (2 s, doubling up to 32 s) or sooner when
// the user edits again (the debounce, and the 1 s bound counted from that
// edit). A save that fails once the editor has closed is handed to the
// failure reporter, because nothing else would ever tell the user that the
// edit was lost.
//
// Timers come from Clock::instance(). UI thread only.
class Autosave {
public:
    using Job = SaveQueue::Job;

    // An edit waits at most this long for its save to start, however long
    // the typing goes on.
    static constexpr qint64 maxWaitMs = 1000;
    // The first retry after a failed save; each further failure doubles the
    // wait, up to lastRetryMs.
    static constexpr qint64 firstRetryMs = 2000;
    static constexpr qint64 lastRetryMs = 32000;

    Autosave(qint64 delayMs, QString key, std::shared_ptr<SaveQueue> queue);
    // Closes (see close()).
    ~Autosave();
    Q_DISABLE_COPY_MOVE(Autosave)

    // Called whenever status() changed, until close().
    void setOnStatusChanged(std::function<void()> callback);
    // Told the message of a save that failed after close(); it must stay
    // callable after this object is gone.
    void setFailureReporter(std::function<void(const QString &message)> reporter);

    // An edit: job saves what the edit left and replaces any pending job;
    // the debounce starts again. An empty job means the edit left nothing
    // worth saving: the pending save is dropped, and so is a failure (what
    // is stored is what should be).
    void edited(Job job);
    // Stops the timers and drops the pending job (the caller saves by itself).
    void cancel();
    // Stops the timers and runs the pending job now, if there is one. Ends
    // when that save has ended; never throws.
    QCoro::Task<> flush();
    // The editor is leaving: stops the timers and starts flush() without
    // waiting. From now on no status is reported, nothing is retried and a
    // failing save goes to the failure reporter. Later calls do nothing.
    void close();

    qint64 delayMs() const { return m_delayMs; }
    // An edit waits for its save to start.
    bool hasPending() const { return static_cast<bool>(m_pending); }
    // A save has started and not ended (it may wait in the queue).
    bool isSaving() const { return m_saving > 0; }
    // saving: an edit waits for its save or a save runs.
    SaveStatus status() const;

    struct Shared;

private:
    static QCoro::Task<> _run(std::shared_ptr<Shared> shared, Job job, quint64 edit);
    // Makes the pending job run within delayMs (an earlier run stays).
    void _dueWithin(qint64 delayMs);
    void _saved();
    void _failed(quint64 edit, Job job);
    void _notify() const;

    qint64 m_delayMs;
    Job m_pending;
    // Edits so far; a job remembers the count of the edit that made it, so
    // a failed job is kept only while no later edit has replaced it.
    quint64 m_edits = 0;
    quint64 m_pendingEdit = 0;
    std::unique_ptr<OneShotTimer> m_debounce;
    std::unique_ptr<OneShotTimer> m_due;
    qint64 m_dueAtMs = 0;
    int m_saving = 0;
    int m_failures = 0; // in a row, since the last save that worked
    QString m_savedTime;
    std::function<void()> m_onStatusChanged;
    std::shared_ptr<Shared> m_shared;
};
