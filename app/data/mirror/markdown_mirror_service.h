#pragma once

#include "app/common/clock.h"
#include "app/data/mirror/markdown_mirror.h"
#include "app/data/mirror/mirror_stats.h"

#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ValueNotifierBase;

// Keeps the Markdown mirror in step with the library in the background. Once
// attached (after the first paint), a full check runs 200 ms later; then
// every local change of the store (its revision) and every arrival of
// synchronised data restarts a 600 ms timer, and when it fires one run
// follows the changes (MarkdownMirror::syncChanged: only what changed is
// rendered and written). Runs never overlap: a timer that fires during a run
// marks the mirror dirty, and one more run follows 300 ms after the busy one
// ends. Failures are logged and otherwise swallowed; the next change tries
// again, with a full check after a failed run.
//
// Interface thread only. Timers come from the clock given.
class MarkdownMirrorService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 debounceMs = 600;
    static constexpr qint64 rerunMs = 300;
    static constexpr qint64 firstRunMs = 200;

    // The process-wide service on the process-wide clock, created on first
    // use.
    static MarkdownMirrorService &instance();

    // Each run exports NotesDb::instance() as it is when the run starts.
    explicit MarkdownMirrorService(Clock &clock);
    ~MarkdownMirrorService() override;

    // Starts the mirror once: in HOME/Tessaline, listening to the revision of
    // NotesDb::instance() and to syncRevision, first run 200 ms later. Does nothing when
    // already attached, or (leaving the service unattached) when HOME is unset
    // or empty. Returns at once.
    void attach(ValueNotifierBase &syncRevision);

    bool isAttached() const { return m_mirror.has_value(); }
    bool isRunning() const { return m_running; }
    // What the last finished run did; nothing before the first, or when the
    // last one failed reading the database.
    const std::optional<MirrorStats> &lastStats() const { return m_lastStats; }

Q_SIGNALS:
    // A run ended, however it went.
    void runFinished();

private:
    // (Re)starts the timer.
    void _schedule(qint64 delayMs = debounceMs);
    // One guarded run.
    QCoro::Task<> _run();

    std::unique_ptr<OneShotTimer> m_timer;
    std::optional<MarkdownMirror> m_mirror;
    bool m_running = false;
    bool m_dirty = false;
    std::optional<MirrorStats> m_lastStats;
    // Cleared when the service goes, so that a run still on its way stops
    // without touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
