#pragma once

#include "app/common/result.h"

#include <QDate>
#include <QtGlobal>
#include <memory>

// How much the web clipper may write to disk: a clipped picture or video is
// refused when it would leave less than a share of the disk free, or take
// the day's clips beyond a total. Clips still arriving count with the most
// they may write, so parallel uploads cannot pass the budget together.
class ClipMediaBudget {
public:
    struct Settings {
        // The share of the disk that clips must leave free.
        double minFreeShare = 0.05;
        // What clips may write in one local day.
        qint64 dailyBytes = 2LL * 1024 * 1024 * 1024;
    };

    struct Disk {
        qint64 availableBytes = 0;
        qint64 totalBytes = 0;
    };

    // Bytes set aside for one clip while it arrives. Given back when
    // dropped; what the clip wrote counts toward the day once committed.
    class Reservation {
    public:
        ~Reservation();
        Q_DISABLE_COPY_MOVE(Reservation)
        void commit(qint64 writtenBytes);

    private:
        friend class ClipMediaBudget;
        struct Counters;
        Reservation(std::shared_ptr<Counters> counters, qint64 bytes);
        std::shared_ptr<Counters> m_counters;
        qint64 m_bytes;
    };

    ClipMediaBudget();

    // Sets aside the most a clip may write, on disk as it is now, on day
    // today. Fails with code "disk-full" or "daily-limit".
    Result<std::shared_ptr<Reservation>> reserve(qint64 bytes, const Settings &settings, Disk disk, QDate today);
    // The disk that holds path.
    static Disk diskOf(const QString &path);

private:
    std::shared_ptr<Reservation::Counters> m_counters;
};
