/*
 * Replaces the sync engine and discovery with fakes that open no socket, record what they are
 * asked and answer from fields the test fills. A Gate suspends a coroutine until the test opens
 * it, which lets a test act while an exchange is under way. An exchange is recorded first, then
 * waits at the gate, runs the test's hook and ends in the failure or report listed for the device.
 */
#pragma once

#include "app/common/app_error.h"
#include "app/common/value_notifier.h"
#include "app/sync/discovery/discovery.h"
#include "app/sync/sync_engine.h"

#include <QHash>
#include <QList>
#include <qcoro/qcorosignal.h>

// A door a fake holds its work at until the test opens it.
class Gate {
public:
    void close() { m_open = false; }
    void open()
    {
        // Set before the notification, since a waiter tests it on waking and would otherwise go
        // back to waiting.
        m_open = true;
        m_signal.notifyListeners();
    }
    QCoro::Task<> pass()
    {
        // An open gate lets the caller through without suspending. The loop checks again after
        // each signal, so a gate closed once more before the waiter resumes still holds it.
        while (!m_open)
            co_await qCoro(&m_signal, &ValueNotifierBase::changed);
    }

private:
    bool m_open = true;
    ValueNotifierBase m_signal;
};

// The engine with its network replaced: exchanges and notices are recorded
// and answered from tables.
class FakeEngine final : public SyncEngine {
public:
    struct Call {
        QString device;
        QString host;
        std::optional<int> port;
        WireJson::Json payload{};
    };

    using SyncEngine::SyncEngine;

    void start(quint16, const QHostAddress &) override
    {
        ++starts;
        running = true;
    }
    void stop() override { running = false; }
    quint16 port() const override { return defaultPort; }

    QCoro::Task<SyncReport> syncWith(TrustedDevice device, QString host, std::optional<int> port) override
    {
        // Recorded ahead of the gate, so a test can see that an exchange has begun while it is
        // held.
        syncs.append(Call{device.id, host, port});
        co_await exchanges.pass();
        if (duringExchange)
            co_await duringExchange(device.id);
        // Looked up after the hook, so the hook can still change the answer. A failure wins over a
        // report, and a device in neither table gets an empty report.
        if (failures.contains(device.id))
            throw AppError(failures.value(device.id));
        co_return reports.value(device.id);
    }
    QCoro::Task<QString> requestPair(Peer peer, QString) override { co_return peer.name; }
    QCoro::Task<bool> notifyEvictPeer(TrustedDevice device, QString host, std::optional<int> port) override
    {
        evictions.append(Call{device.id, host, port});
        co_return reachable.contains(host);
    }
    QCoro::Task<bool> postGroupControl(TrustedDevice device, QString host, QString, std::optional<int> port,
                                       std::optional<WireJson::Json> payload) override
    {
        leaves.append(Call{device.id, host, port, payload.value_or(WireJson::Json())});
        co_return true;
    }

    int starts = 0;
    bool running = false;
    QList<Call> syncs;
    QList<Call> evictions;
    QList<Call> leaves;
    QHash<QString, SyncReport> reports;
    QHash<QString, QString> failures;
    QStringList reachable; // hosts where an eviction notice arrives
    Gate exchanges;
    std::function<QCoro::Task<>(QString device)> duringExchange;
};

// Discovery without a socket: probes answer from a list.
class FakeDiscovery final : public Discovery {
public:
    using Discovery::Discovery;

    QCoro::Task<> start() override
    {
        open = true;
        co_return;
    }
    QCoro::Task<> stop() override
    {
        open = false;
        co_return;
    }
    QCoro::Task<QList<Peer>> probe() override
    {
        ++probes;
        // A probe while closed is counted but finds nobody.
        co_return open ? answers : QList<Peer>();
    }

    bool open = false;
    int probes = 0;
    QList<Peer> answers;
};
