#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <qcoro/qcorotask.h>

class AudioPlayback;

// Follows one playback of a player: whether it has started, failed or is
// over. Made before the play() call, so that what the player reports inside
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

    // Waits until the playback has started or is over; false when limitMs
    // passed first.
    QCoro::Task<bool> untilStarted(qint64 limitMs);
    // Waits until the playback is over or limitMs has passed.
    QCoro::Task<> untilEnded(qint64 limitMs);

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
    bool _over() const { return m_ended; }

    quint64 m_play = 0;
    QList<Report> m_early; // reports that came before bind()
    bool m_started = false;
    bool m_ended = false;
    std::optional<QString> m_failure;
    QTimer m_wake;
    QList<QMetaObject::Connection> m_connections;
};
