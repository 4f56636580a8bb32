#pragma once

#include "app/sync/quick_sync_result.h"
#include "app/sync/sync_report.h"

#include <QString>
#include <QStringList>

// What one quick sync did across the trusted devices, and the verdict it
// shows: the totals of the devices that synced, or the first failure.
class QuickSyncSummary {
public:
    void addSynced(const SyncReport &report);
    void addFailure(const QString &text) { m_failures.append(text); }

    bool anySynced() const { return m_synced > 0; }
    // Rows received or media moved: the library changed here.
    bool receivedAnything() const { return m_totals.pulled > 0 || m_totals.media > 0; }
    QuickSyncResult result() const;

    static QuickSyncResult noTrustedDevices();
    // How a device is named in the texts: its name, or its id when unnamed.
    static QString nameOf(const QString &name, const QString &id) { return name.isEmpty() ? id : name; }
    static QString offlineText(const QString &deviceName);
    static QString lookingText();
    static QString syncingText(const QString &deviceName);

private:
    SyncReport m_totals;
    int m_synced = 0;
    QStringList m_failures;
};
