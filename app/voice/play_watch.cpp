/*
 * Turns the player's signals into waits that a coroutine can await. A signal handler records what
 * happened and starts the zero-delay timer m_wake; a wait tests its condition, sleeps until that
 * timer fires and tests again. Reports that carry a playback number are held until bind() names
 * the playback and are then replayed in order.
 */
#include "app/voice/play_watch.h"

#include "app/common/clock.h"
#include "app/voice/audio_playback.h"

#include <qcoro/qcorosignal.h>

PlayWatch::PlayWatch(AudioPlayback &player)
{
    m_wake.setSingleShot(true);
    m_connections << QObject::connect(&player, &AudioPlayback::started, &m_wake,
                                      [this](quint64 play) { _take({play, Report::Started, {}}); })
                  << QObject::connect(&player, &AudioPlayback::failed, &m_wake,
                                      [this](quint64 play, const QString &why) { _take({play, Report::Failed, why}); })
                  << QObject::connect(&player, &AudioPlayback::ended, &m_wake,
                                      [this](quint64 play) { _take({play, Report::Ended, {}}); })
                  // The player reports positions of its current playback only.
                  << QObject::connect(&player, &AudioPlayback::positionChanged, &m_wake, [this](qint64 ms) {
                         // A repeated position does not renew m_movedAtMs, so a player that keeps
                         // reporting 1200 still runs into the stall limit. Position 0 counts as a
                         // move, since m_position begins at -1.
                         if (ms <= m_position)
                             return;
                         m_position = ms;
                         m_movedAtMs = Clock::instance().nowMs();
                         m_wake.start(0);
                     });
}

PlayWatch::~PlayWatch()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

void PlayWatch::bind(quint64 play)
{
    m_play = play;
    for (const Report &report : std::as_const(m_early))
        _apply(report);
    m_early.clear();
}

void PlayWatch::_take(Report report)
{
    // 0 means not bound yet: the number is known only once play() has returned.
    if (m_play == 0)
        m_early.append(std::move(report));
    else
        _apply(report);
}

void PlayWatch::_apply(const Report &report)
{
    if (report.play != m_play)
        return;
    switch (report.kind) {
    case Report::Started:
        m_started = true;
        break;
    case Report::Failed:
        m_failure = report.why;
        break;
    case Report::Ended:
        m_ended = true;
        break;
    }
    // Starting a running timer restarts it, so several reports in one turn of the event loop cause
    // one wake.
    m_wake.start(0);
}

QCoro::Task<bool> PlayWatch::untilStarted(qint64 limitMs)
{
    return _waitFor(&PlayWatch::_startedOrOver, limitMs);
}

namespace {

// A position this close to the end is the end: the last report of a
// playing file comes a little before it.
constexpr qint64 endSlackMs = 200;

} // namespace

QCoro::Task<PlayWatch::Ending> PlayWatch::untilEnded(qint64 lengthMs, qint64 graceMs, qint64 stallMs)
{
    Clock &clock = Clock::instance();
    const qint64 waitStart = clock.nowMs();
    const std::unique_ptr<OneShotTimer> limit = clock.createTimer();
    // The deadline is worked out anew after each wake, as a position report may have moved it.
    while (!m_ended) {
        qint64 deadline = waitStart + lengthMs + graceMs;
        Ending verdict = Ending::TimedOut;
        // With lengthMs 3000, position 2850 is at the end (2800 or more), so 150 + graceMs remain
        // from the last move; position 2500 gets stallMs.
        if (m_position >= 0 && m_position >= lengthMs - endSlackMs) {
            deadline = m_movedAtMs + std::max<qint64>(0, lengthMs - m_position) + graceMs;
        } else if (m_position >= 0) {
            deadline = m_movedAtMs + stallMs;
            verdict = Ending::Stalled;
        }
        const qint64 now = clock.nowMs();
        if (now >= deadline)
            co_return verdict;
        limit->start(deadline - now, [this] { m_wake.start(0); });
        co_await qCoro(&m_wake, &QTimer::timeout);
    }
    co_return Ending::Over;
}

QCoro::Task<bool> PlayWatch::_waitFor(bool (PlayWatch::*done)() const, qint64 limitMs)
{
    bool timedOut = false;
    const std::unique_ptr<OneShotTimer> limit = Clock::instance().createTimer();
    limit->start(limitMs, [this, &timedOut] {
        timedOut = true;
        m_wake.start(0);
    });
    while (!(this->*done)() && !timedOut)
        co_await qCoro(&m_wake, &QTimer::timeout);
    // The condition decides, not timedOut: a start that arrives together with the limit still
    // counts.
    co_return (this->*done)();
}
