#pragma once

#include "app/data/sync/trusted_device.h"
#include "app/sync/manifest/manifest_ranges.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/sync_report.h"
#include "app/sync/exchange/wire_json.h"

#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpClient;
class HttpAnswerSink;
class MediaPull;
class PackedTexts;
class ReceivedRows;
class SyncEngine;

// One exchange with one trusted device, driven from this side: send a
// manifest of everything held here (of the ranges of rows that differ,
// when the other device tells its digests of them, ManifestRanges), apply the rows the other device gives,
// fetch the media files the live notes now lack, push the rows and media
// it needs, and record what was exchanged. What it writes stays written
// when it fails half-way; the next exchange goes on from there.
//
// A large exchange moves in bounded batches: the answer's rows are applied
// a batch at a time while the rest still arrives (ReceivedRows), the media
// files of the notes written are fetched meanwhile on a lane of their own
// (MediaPull), and the needed rows go out as consecutive pushes of a batch
// each. Every request gives up when nothing moved for its stall time, not
// after a time for the whole transfer.
class SyncExchange {
public:
    SyncExchange(SyncEngine &engine, TrustedDevice device, QString host, std::optional<int> port);
    ~SyncExchange();

    // Throws AppError with a text ready to show, or the transport's failure.
    QCoro::Task<SyncReport> run();

private:
    QCoro::Task<SyncReport> exchange();
    // The ranges whose rows differ here and on the other device, when it
    // tells its digests of them; nothing when it does not know ranges.
    QCoro::Task<std::optional<ManifestRanges::Ranges>> differingRanges();
    // The manifest: of the rows in only, when given, else of every row.
    QCoro::Task<QByteArray> manifest(const QString &groupSecret, std::optional<ManifestRanges::Ranges> only);
    // Sends the manifest; on 401/403 tries once more with the group's
    // derived pair secret. A 200 answer's body goes to rows as it arrives;
    // returns the answer's status and any other answer's body.
    QCoro::Task<std::pair<int, QByteArray>> sendManifest(const QByteArray &body, const QString &groupSecret,
                                                         HttpAnswerSink &rows);
    QCoro::Task<> judgeRefusal(int status, const QByteArray &body, const QString &groupSecret);
    // Asks for the media that live notes name and lack, beyond those of the
    // notes received.
    QCoro::Task<> wantMissingMedia();
    // Pushes the needed rows in batches; the media names of the pushed
    // notes, for the media push.
    QCoro::Task<QStringList> pushNeeded(SyncReport &report);
    // The names of names whose files are held here.
    QCoro::Task<QStringList> heldOf(const PackedTexts &names);
    // One push of rows of one kind; a refusal leaves them unexchanged.
    QCoro::Task<> pushBatch(const SyncKind &kind, QList<QVariantMap> rows, SyncReport &report);
    QCoro::Task<> pushMedia(QStringList names);
    QUrl url(const QString &encodedPath) const;
    QUrl mediaUrl(const QString &name) const;

    SyncEngine &m_engine;
    TrustedDevice m_device;
    QString m_host;
    QUrl m_base;
    std::unique_ptr<HttpClient> m_client;
    std::unique_ptr<ReceivedRows> m_received;
    std::unique_ptr<MediaPull> m_media;
};
