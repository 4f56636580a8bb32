/*
 * Gathers the outcomes of one quick sync and turns them into a single verdict in the interface
 * language. Reports and failures are added first; result then reads them without changing
 * anything. One synced device is enough for success, and a failure beside it only adds a remark.
 */
#include "app/sync/quick_sync_summary.h"

#include "app/common/tr.h"

using namespace Qt::StringLiterals;

void QuickSyncSummary::addSynced(const SyncReport &report)
{
    m_totals.pulled += report.pulled;
    m_totals.pushed += report.pushed;
    m_totals.media += report.media;
    m_totals.ties += report.ties;
    // Counted apart from the totals, because a device with nothing to exchange still synced and
    // leads to "Up to date".
    ++m_synced;
}

QuickSyncResult QuickSyncSummary::result() const
{
    QuickSyncResult result;
    if (!anySynced()) {
        result.message = m_failures.isEmpty() ? trPair(u"没找到在线的设备"_s, u"No online devices found"_s)
                                              : m_failures.first();
        return result;
    }
    QStringList parts;
    const QString received = QString::number(m_totals.pulled);
    const QString sent = QString::number(m_totals.pushed);
    const QString media = QString::number(m_totals.media);
    const QString ties = QString::number(m_totals.ties);
    // Zero totals are left out: 3 pulled, 0 pushed and 1 media give "received 3, 1 media".
    if (m_totals.pulled > 0)
        parts.append(trPair(u"收下 "_s + received + u" 条"_s, u"received "_s + received));
    if (m_totals.pushed > 0)
        parts.append(trPair(u"送出 "_s + sent + u" 条"_s, u"sent "_s + sent));
    if (m_totals.media > 0)
        parts.append(trPair(u"媒体 "_s + media + u" 个"_s, media + u" media"_s));
    if (m_totals.ties > 0)
        parts.append(trPair(u"版本号撞车 "_s + ties + u" 条已按内容合并"_s, ties + u" version ties merged by content"_s));
    result.ok = true;
    result.message = parts.isEmpty() ? trPair(u"已经一致"_s, u"Up to date"_s) : parts.join(trPair(u"，"_s, u", "_s));
    // Only the first failure is shown, as in "received 3 (Phone is offline)"; ok stays true.
    if (!m_failures.isEmpty())
        result.message += trPair(u"（"_s + m_failures.first() + u"）"_s, u" ("_s + m_failures.first() + u")"_s);
    return result;
}

QuickSyncResult QuickSyncSummary::noTrustedDevices()
{
    QuickSyncResult result;
    result.noPeers = true;
    result.message = trPair(u"还没有绑定设备"_s, u"No trusted devices paired yet"_s);
    return result;
}

QString QuickSyncSummary::offlineText(const QString &deviceName)
{
    return trPair(deviceName + u" 不在线"_s, deviceName + u" is offline"_s);
}

QString QuickSyncSummary::lookingText()
{
    return trPair(u"正在找设备…"_s, u"Looking for devices…"_s);
}

QString QuickSyncSummary::syncingText(const QString &deviceName)
{
    return trPair(u"和 "_s + deviceName + u" 对齐…"_s, u"Syncing with "_s + deviceName + u"…"_s);
}
