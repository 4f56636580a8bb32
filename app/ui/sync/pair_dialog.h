#pragma once

#include "app/sync/pairing/peer.h"
#include "app/ui/widgets/modal_barrier.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QScrollArea;
class QVBoxLayout;
class SyncService;

// Adding a device from this one: the dialog scans the local network once
// it is shown, lists the devices found (already trusted ones marked), takes a
// typed "host[:port]" as a fallback and, while a pairing request waits for
// the other screen, shows the four-digit code that screen shows too. It
// closes with the new device's display name, or with nothing from its close
// button or a press beside it. Work still running when it closes finishes
// without touching it.
class PairDialog : public ModalBarrier {
    Q_OBJECT
public:
    // result receives the display name when a device is paired.
    PairDialog(QWidget *window, SyncService &service, std::shared_ptr<std::optional<QString>> result);
    ~PairDialog() override;

    bool isScanning() const { return m_scanning; }
    const std::optional<Peer> &connecting() const { return m_connecting; }
    const QString &code() const { return m_code; }
    const QString &statusText() const { return m_status; }
    const QList<Peer> &discovered() const { return m_discovered; }
    bool isManualOpen() const { return m_manualOpen; }
    QLineEdit *addressField() const { return m_address; }

    // The dialog's actions, as its controls start them.
    QCoro::Task<> scan();
    QCoro::Task<> connectTo(Peer peer);
    QCoro::Task<> connectManual();
    // Opens or closes the section with the typed address.
    void setManualOpen(bool open);
    // Closes with name (a device was paired) or with nothing.
    void finish(std::optional<QString> name);

    // The other device's answer to GET /hello at host:port within 5 s, when
    // it is status 200 with a JSON object; none for anything else.
    static QCoro::Task<std::optional<QVariantMap>> helloOf(QString host, int port);

Q_SIGNALS:
    void finished(bool paired);
    // The dialog was drawn again from its state.
    void redrawn();

private:
    void render();
    QWidget *deviceRow(const Peer &peer);
    QWidget *waitingCard();
    QWidget *buildManualSection();
    void setStatus(const QString &text);

    SyncService &m_service;
    std::shared_ptr<std::optional<QString>> m_result;
    bool m_finished = false;
    QWidget *m_cardWidget = nullptr;
    QScrollArea *m_scroll = nullptr;
    QToolButton *m_rescan = nullptr;
    QWidget *m_rescanSpinner = nullptr;
    QVBoxLayout *m_bodyHolder = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_statusLabel = nullptr;
    QWidget *m_manual = nullptr;
    QWidget *m_manualContent = nullptr;
    QPushButton *m_manualToggle = nullptr;
    QPushButton *m_manualConnect = nullptr;
    QLineEdit *m_address = nullptr;
    bool m_scanning = false;
    std::optional<Peer> m_connecting;
    QString m_code;
    QString m_status;
    QList<Peer> m_discovered;
    QSet<QString> m_trustedIds;
    bool m_manualOpen = false;
};

// Opens the dialog over host's window; the paired device's display name, or
// none when it closed without pairing. service: SyncService::instance() when
// none.
QCoro::Task<std::optional<QString>> runPairDialog(QWidget *host, SyncService &service);
// True when a device was paired; false at once without a host.
QCoro::Task<bool> showPairDialog(QWidget *host);
