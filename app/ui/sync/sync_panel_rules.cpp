/*
 * Turns a pair of timestamps, a device name or a device count into the phrase, icon choice and
 * wording that the device rows show, without touching any widget.
 */
#include "app/ui/sync/sync_panel_rules.h"

#include "app/common/tr.h"

QString SyncPanelRules::ago(qint64 thenMs, qint64 nowMs)
{
    // Each division drops the remainder: 5,400,000 ms gives 5400 seconds, 90 minutes, then 1 hour.
    // A negative gap is below 60 as well.
    const qint64 seconds = (nowMs - thenMs) / 1000;
    if (seconds < 60)
        return trPair(QStringLiteral("刚刚"), QStringLiteral("just now"));
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return trPair(QString::number(minutes) + QStringLiteral(" 分钟前"), QString::number(minutes) + QStringLiteral("m ago"));
    const qint64 hours = minutes / 60;
    // 23 hours still reads as hours; 24 becomes 1 day, and 47 is still 1 day.
    if (hours > 23) {
        const qint64 days = hours / 24;
        return trPair(QString::number(days) + QStringLiteral(" 天前"), QString::number(days) + QStringLiteral("d ago"));
    }
    return trPair(QString::number(hours) + QStringLiteral(" 小时前"), QString::number(hours) + QStringLiteral("h ago"));
}

bool SyncPanelRules::showsLaptop(const QString &deviceName)
{
    return deviceName.contains(QStringLiteral("Mac")) || deviceName.contains(QStringLiteral("mac"));
}

bool SyncPanelRules::removesFromGroup(int deviceCount)
{
    return deviceCount >= 2;
}
