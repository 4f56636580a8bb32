#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <qcoro/qcorotask.h>

class AudioPlayback;

// Follows one playback of a player: whether it has started, where it is,
// whether it failed or is over. Made before the play() call, so that what the player reports inside
// that call is kept; bind() then names the playback, and reports of every
// other playback are ignored. Waits run on Clock::instance() and resume the
// waiter from the event loop, never inside the player's report.
//
//     PlayWatch watch(player);
//     watch.bind(player.play(owner, path));
//     if (!co_await watch.untilStarted(5000)) ... // did not start in time
class PlayWatch {
public:
    explicit PlayWatch(AudioPlayback &player);
    ~PlayWatch();
    Q_DISABLE_COPY_MOVE(PlayWatch)

    void bind(quint64 play);

    // How a wait for the end came out.
    enum class Ending {
        Over,     // the player said so
        TimedOut, // the player said nothing, and the file's time is up
        Stalled,  // the player's position stood still short of the end
    };

    // Waits until the playback has started or is over; false when limitMs
    // passed first.
    QCoro::Task<bool> untilStarted(qint64 limitMs);
    // Waits until the playback of a file of lengthMs is over. A player that
    // reports where it is must keep moving: when its position has stood
    // still for stallMs short of the end, the wait ends Stalled; once it is
    // at the end, graceMs after it last moved the file is taken as over. A
    // player that reports no position is given lengthMs + graceMs from the
    // start of the wait.
    QCoro::Task<Ending> untilEnded(qint64 lengthMs, qint64 graceMs, qint64 stallMs);

    bool isOver() const { return m_ended; }
    // Why the player could not play the file, when it said so.
    const std::optional<QString> &failure() const { return m_failure; }

private:
    struct Report {
        quint64 play;
        enum { Started, Failed, Ended } kind;
        QString why;
    };

    void _apply(const Report &report);
    void _take(Report report);
    QCoro::Task<bool> _waitFor(bool (PlayWatch::*done)() const, qint64 limitMs);
    bool _startedOrOver() const { return m_started || m_ended; }

    quint64 m_play = 0;
    QList<Report> m_early; // reports that came before bind()
    bool m_started = false;
    bool m_ended = false;
    // The furthest position reported (none: -1), and when it was reached.
    qint64 m_position = -1;
    qint64 m_movedAtMs = 0;
    std::optional<QString> m_failure;
    QTimer m_wake;
    QList<QMetaObject::Connection> m_connections;
};
