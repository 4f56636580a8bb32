/*
 * Keeps two running totals, bytes written today and bytes promised to clips still arriving, and
 * grants a reservation only when both limits hold with the new clip added. A reservation moves its
 * bytes from promised to written on commit, or just returns them when destroyed.
 */
#include "app/sync/clip/clip_media_budget.h"

#include "app/common/tr.h"

#include <QStorageInfo>

using namespace Qt::StringLiterals;

// Shared by the budget and its reservations, so that a clip still arriving
// when the service is gone gives its bytes back to nothing harmful.
struct ClipMediaBudget::Reservation::Counters {
    QDate day;
    qint64 written = 0;  // committed on day
    qint64 reserved = 0; // set aside for clips still arriving
};

ClipMediaBudget::Reservation::Reservation(std::shared_ptr<Counters> counters, qint64 bytes)
    : m_counters(std::move(counters))
    , m_bytes(bytes)
{
    m_counters->reserved += m_bytes;
}

ClipMediaBudget::Reservation::~Reservation()
{
    m_counters->reserved -= m_bytes;
}

void ClipMediaBudget::Reservation::commit(qint64 writtenBytes)
{
    // After reserving 20 MiB and writing 3, reserved falls by 20 and written grows by 3. Zeroing
    // m_bytes keeps the destructor from subtracting again. Call it once per clip.
    m_counters->written += writtenBytes;
    m_counters->reserved -= m_bytes;
    m_bytes = 0;
}

ClipMediaBudget::ClipMediaBudget()
    : m_counters(std::make_shared<Reservation::Counters>())
{
}

Result<std::shared_ptr<ClipMediaBudget::Reservation>> ClipMediaBudget::reserve(qint64 bytes, const Settings &settings, Disk disk,
                                                                         QDate today)
{
    Reservation::Counters &counters = *m_counters;
    if (counters.day != today) {
        counters.day = today;
        // Only written restarts; reserved stays, as those clips are still arriving.
        counters.written = 0;
    }
    const double keepFree = settings.minFreeShare * double(disk.totalBytes);
    // With 100 GB in total and a share of 0.05, 5 GB must remain; landing exactly on it passes.
    if (double(disk.availableBytes - counters.reserved - bytes) < keepFree)
        return Error{u"disk-full"_s, trPair(u"磁盘空间不足，未保存剪藏的媒体"_s, u"Not enough disk space to store the clipped media"_s)};
    if (counters.written + counters.reserved + bytes > settings.dailyBytes)
        return Error{u"daily-limit"_s, trPair(u"今天剪藏的媒体已达上限"_s, u"Today's limit for clipped media is reached"_s)};
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<Reservation>(new Reservation(m_counters, bytes));
}

ClipMediaBudget::Disk ClipMediaBudget::diskOf(const QString &path)
{
    const QStorageInfo storage(path);
    return Disk{storage.bytesAvailable(), storage.bytesTotal()};
}
