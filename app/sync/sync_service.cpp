#include "app/sync/sync_service.h"

#include "app/common/tr.h"
#include "app/data/notes_db.h"

SyncService &SyncService::instance()
{
    static SyncService *service = new SyncService();
    return *service;
}

SyncService::SyncService()
{
    m_autoSync.setSingleShot(true);
}

QCoro::Task<void> SyncService::ensureUp()
{
    if (m_up)
        co_return;
    m_up = true;
    NotesDb::instance().setOnChange([this](int delayMs) { scheduleAutoSync(delayMs); });
    m_ownsWriteHook = true;
    scheduleAutoSync(400);
}

QCoro::Task<void> SyncService::shutdown()
{
    m_autoSync.stop();
    if (m_ownsWriteHook) {
        NotesDb::instance().setOnChange({});
        m_ownsWriteHook = false;
    }
    m_up = false;
    co_return;
}

QCoro::Task<QuickSyncResult> SyncService::quickSync()
{
    QuickSyncResult result;
    result.noPeers = true;
    result.message = trPair(QString::fromUtf8("还没有绑定设备"), QString::fromUtf8("No trusted devices paired yet"));
    co_return result;
}

void SyncService::scheduleAutoSync(int delayMs)
{
    if (!m_up)
        return;
    m_autoSync.start(delayMs);
}
