#pragma once

#include "app/common/clock.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// Runs the saves of one note strictly one after another, in the order they
// were asked for: a later save of a note starts only when the earlier one
// has ended, so a save never writes over a newer one half-way (the memo's
// text, tags and document always come from the same edit). Saves of
// different notes run side by side.
//
// Jobs may outlive the queue: each note's lane lives as long as a job uses
// it. UI thread only.
class SaveQueue {
public:
    using Job = std::function<QCoro::Task<>()>;

    SaveQueue() = default;
    ~SaveQueue();
    Q_DISABLE_COPY_MOVE(SaveQueue)

    // Waits until every earlier job of key has ended, then runs job and
    // rethrows its failure. A failed job does not hold up the next one.
    QCoro::Task<> run(QString key, Job job);
    // Jobs of key that are running or waiting.
    int pending(const QString &key) const;

    struct Lane;

private:
    std::shared_ptr<Lane> _laneFor(const QString &key);

    QHash<QString, std::weak_ptr<Lane>> m_lanes;
};

// The save rules of one editor: a debounce restarted by every edit, the
// saves themselves (serialised through a SaveQueue), and what the status
// text needs (saving, the time of the last save).
//
//     Autosave save(700, note.uuid, queue);
//     save.edited(job);   // on every edit: the job saves what the edit left
//     ...                 // 700 ms after the last edit the job runs
//     save.close();       // on leaving: a pending job runs at once
//
// A failed save while the editor is open is silent: the status goes back to
// what it was and the edit waits for the next one. A save that fails once
// the editor has closed is handed to the failure reporter, because nothing
// else would ever tell the user that the edit was lost.
//
// Timers come from Clock::instance(). UI thread only.
class Autosave {
public:
    using Job = SaveQueue::Job;

    Autosave(qint64 delayMs, QString key, std::shared_ptr<SaveQueue> queue);
    // Closes (see close()).
    ~Autosave();
    Q_DISABLE_COPY_MOVE(Autosave)

    // Called whenever saving or savedTime() changed, until close().
    void setOnStatusChanged(std::function<void()> callback);
    // Told the message of a save that failed after close(); it must stay
    // callable after this object is gone.
    void setFailureReporter(std::function<void(const QString &message)> reporter);

    // An edit: job saves what the edit left and replaces any pending job;
    // an empty job means the edit left nothing worth saving (the pending
    // save is dropped). Either way the timer starts again.
    void edited(Job job);
    // Stops the timer and drops the pending job (the caller saves by itself).
    void cancel();
    // Stops the timer and runs the pending job now, if there is one. Ends
    // when that save has ended; never throws.
    QCoro::Task<> flush();
    // The editor is leaving: stops the timer and starts flush() without
    // waiting. From now on no status is reported and a failing save goes to
    // the failure reporter. Later calls do nothing.
    void close();

    qint64 delayMs() const { return m_delayMs; }
    bool hasPending() const { return static_cast<bool>(m_pending); }
    bool isSaving() const;
    // Local time of the last successful save of this editor as "HH:mm:ss";
    // empty before the first.
    QString savedTime() const;

    struct Shared;

private:
    qint64 m_delayMs;
    Job m_pending;
    std::unique_ptr<OneShotTimer> m_timer;
    std::shared_ptr<Shared> m_shared;
};

// The text of the message shown when a save was lost: "保存失败："/"Save
// failed: " and the cause.
QString saveFailedMessage(const QString &cause);

// A memo editor's status: "保存中…" while saving, else "已保存 " and the
// time of the last save, else "已同步" (English: "Saving…", "Saved ",
// "Synced").
QString memoStatusText(bool saving, const QString &savedTime);

// A document editor's status, N being the code points of source: "保存中…"
// while saving; after a save "已保存 " + time + " · " + N + " 字"; before
// any save N + " 字" (English "Saving…", "Saved … · N chars", "N chars").
QString docStatusText(bool saving, const QString &savedTime, const QString &source);
