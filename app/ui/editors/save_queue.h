#pragma once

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
