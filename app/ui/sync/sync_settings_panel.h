#pragma once

#include "app/data/sync/trusted_device.h"
#include "app/ui/theme/rebuildable.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;
class SyncService;

// The page of the trusted devices this library synchronises with: their
// rows with the time of the last sync, Sync Now, adding a device through
// the pairing dialog, unpairing or removing one device and leaving the
// group. The work is the sync service's; the page shows its state, asks
// before it removes anything and reports the outcome in a status box. It
// follows the service's device list and last-sync time by itself.
//
// onChanged is called after every sync, unpair and leave-group started here.
class SyncSettingsPanel : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    // service: SyncService::instance() when none.
    SyncSettingsPanel(bool embedded, std::function<void()> onChanged, QWidget *parent = nullptr,
                      SyncService *service = nullptr);

    void rebuild() override;

    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    const QList<TrustedDevice> &devices() const { return m_devices; }
    const QString &statusText() const { return m_status; }

    // The page's actions, as its buttons start them.
    QCoro::Task<> load();
    QCoro::Task<> syncNow();
    QCoro::Task<> addDevice();
    QCoro::Task<> unpair(TrustedDevice device);
    QCoro::Task<> leaveGroup();

Q_SIGNALS:
    // The page was drawn again from its state.
    void redrawn();

private:
    void render();
    QWidget *header();
    QWidget *emptyState();
    QWidget *deviceCard();
    QWidget *peerRow(const TrustedDevice &device);
    QWidget *actionRow();
    void openMenu(QWidget *anchor);
    void setStatus(const QString &text);
    void setBusy(bool busy);
    // Runs change (an unpair or leaving the group) while busy; a failure is
    // shown in the status box, success calls onChanged and reloads.
    QCoro::Task<> finishChange(std::function<QCoro::Task<>()> change);

    SyncService &m_service;
    std::function<void()> m_onChanged;
    bool m_embedded;
    QList<TrustedDevice> m_devices;
    QString m_status;
    bool m_busy = false;
    bool m_loaded = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};
