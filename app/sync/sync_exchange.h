#pragma once

#include "app/data/trusted_device.h"
#include "app/sync/remote_apply.h"
#include "app/sync/sync_report.h"
#include "app/sync/wire_json.h"

#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpClient;
class SyncEngine;

// One exchange with one trusted device, driven from this side: send a
// manifest of everything held here, apply the rows the other device gives,
// fetch the media files the live notes now lack, push the rows and media
// it needs, and record what was exchanged. What it writes stays written
// when it fails half-way; the next exchange goes on from there.
class SyncExchange {
public:
    SyncExchange(SyncEngine &engine, TrustedDevice device, QString host, std::optional<int> port);
    ~SyncExchange();

    // Throws AppError with a text ready to show, or the transport's failure.
    QCoro::Task<SyncReport> run();

private:
    QCoro::Task<QByteArray> manifest(const QString &groupSecret);
    // Sends the manifest; on 401/403 tries once more with the group's
    // derived pair secret. Returns the answer's status and body.
    QCoro::Task<std::pair<int, QByteArray>> sendManifest(const QByteArray &body, const QString &groupSecret);
    QCoro::Task<> judgeRefusal(int status, const QByteArray &body, const QString &groupSecret);
    QCoro::Task<RemoteApply::Outcomes> applyGiven(const WireJson::Json &answer, SyncReport &report);
    // Pushes the needed rows; the found note rows go on to the media push.
    QCoro::Task<QList<QVariantMap>> pushNeeded(const WireJson::Json &answer, SyncReport &report);
    // Records the given rows that were not applied and are still held at
    // the version given as exchanged.
    QCoro::Task<> recordReceived(const WireJson::Json &answer, const RemoteApply::Outcomes &applied);
    QCoro::Task<int> pullMedia(QList<QVariantMap> liveNotes);
    QCoro::Task<> pushMedia(QList<QVariantMap> notes, QStringList neededNames);
    QUrl url(const QString &encodedPath) const;
    QUrl mediaUrl(const QString &name) const;

    SyncEngine &m_engine;
    TrustedDevice m_device;
    QString m_host;
    QUrl m_base;
    std::unique_ptr<HttpClient> m_client;
};
