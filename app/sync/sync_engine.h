#pragma once

#include "app/data/sync/trusted_device.h"
#include "app/sync/clip/clip_media_budget.h"
#include "app/sync/transport/http_client.h"
#include "app/sync/transport/http_message.h"
#include "app/sync/transport/http_server_limits.h"
#include "app/sync/pairing/mesh_group.h"
#include "app/sync/pairing/pair_request.h"
#include "app/sync/pairing/peer.h"
#include "app/sync/sync_report.h"
#include "app/sync/exchange/wire_json.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ClipEndpoints;
class HttpServer;
class NotesDb;
class PairingResponder;

// This device's side of peer-to-peer synchronisation: the HTTP service that
// trusted devices call (manifests, pushed rows, media, group notices,
// pairing), and the client that runs an exchange with one of them, asks
// another device to pair and sends group notices. Every request between
// trusted devices is signed (RequestSigning) and checked before its body is
// read. Runs on the UI thread's event loop. The sync service's tests replace
// the network side (the virtual calls) with fakes.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 47821;

    // Limits of the service. Bodies beyond their cap are refused with 413
    // while they stream in, never held whole. The same caps bound the
    // answers this device reads from its peers: a manifest's and a push's
    // by jsonBodyBytes, a media file's by mediaBodyBytes.
    struct Limits {
        qint64 jsonBodyBytes = 64LL * 1024 * 1024;
        qint64 mediaBodyBytes = 200LL * 1024 * 1024;
        // Bodies of the routes anyone may call ("/hello", "/pair/request",
        // "/clip/auth", preflights), whose requests are a few fields.
        qint64 openBodyBytes = 64 * 1024;
        // Connections, deadlines and the bytes held for unsigned requests.
        HttpServerLimits server;
        // What clipped pictures and videos may take of the disk.
        ClipMediaBudget::Settings clipMedia;
        int pairConfirmTimeoutMs = 60000;
        int clipApprovalTimeoutMs = 60000;
        // Rows read, sent, parsed and applied at a time, in both directions
        // of an exchange: what a device holds of a large exchange at once.
        qsizetype batchRows = 1000;
        // How long an exchange waits for the next byte of a request or
        // answer before giving up on the peer: a manifest, a push, a media
        // file. A transfer that keeps moving never times out.
        int manifestStallMs = 15000;
        int pushStallMs = 30000;
        int mediaStallMs = 30000;
    };

    SyncEngine(NotesDb &db, QString deviceName, QObject *parent = nullptr);
    ~SyncEngine() override;

    void setLimits(Limits limits);
    const Limits &limits() const { return m_limits; }

    // Binds the service (port 0 picks a free one). A second call while
    // running does nothing. Throws AppError when the port cannot be bound.
    virtual void start(quint16 port = defaultPort, const QHostAddress &address = QHostAddress::AnyIPv4);
    // Closes the service at once, dropping open connections.
    virtual void stop();
    bool isRunning() const { return m_server != nullptr; }
    // The bound port, or the default port while stopped.
    virtual quint16 port() const;

    NotesDb &db() { return m_db; }
    const QString &ownId() const { return m_ownId; }
    const QString &deviceName() const { return m_deviceName; }
    MeshGroup &mesh() { return m_mesh; }

    // Rows, media or a web clip arrived.
    std::function<void()> onChanged;
    // A peer completed an exchange with this device.
    std::function<void()> onSynced;
    // The trusted devices or the group may have changed.
    std::function<void()> onPeersChanged;
    // Asks the user to allow an incoming pairing; empty when no screen can.
    std::function<QCoro::Task<bool>(PairRequest request)> onPairRequest;
    // A pairing the user allowed here ended without a pair; message says
    // why, for the user.
    std::function<void(QString message)> onPairFailed;
    // Asks the user to let a browser extension of origin have the clip
    // token; empty when no screen can.
    std::function<QCoro::Task<bool>(QString origin)> onClipAuth;

    // One exchange with a trusted device at host:port (default port when
    // none). Throws AppError with a text ready to show, or the transport's
    // failure.
    virtual QCoro::Task<SyncReport> syncWith(TrustedDevice device, QString host, std::optional<int> port = std::nullopt);
    // Asks peer to pair, showing code on both screens; the new device's name
    // (its host when it has none). Throws AppError with a text to show.
    virtual QCoro::Task<QString> requestPair(Peer peer, QString code);
    // Tells a device that it was removed from the group.
    virtual QCoro::Task<bool> notifyEvictPeer(TrustedDevice device, QString host, std::optional<int> port = std::nullopt);
    // A signed POST of a group notice, tried with the stored pair secret and
    // then with the group's derived one; true when answered 200.
    virtual QCoro::Task<bool> postGroupControl(TrustedDevice device, QString host, QString path, std::optional<int> port,
                                       std::optional<WireJson::Json> payload = std::nullopt);

    // Incoming pairing requests waiting for the user's answer.
    int pairRequestsWaiting() const;

    // Small helpers shared by the exchange and the services.
    void notifyChanged();
    void notifySynced();
    void notifyPeersChanged();
    static QUrl baseUrl(const QString &host, std::optional<int> port);

private:
    QCoro::Task<HttpAdmission> admit(HttpRequest head);
    QCoro::Task<HttpResponse> respond(HttpRequest request);
    QCoro::Task<HttpResponse> route(HttpRequest request);
    // Nothing when the signed request may proceed, else the refusal.
    QCoro::Task<std::optional<HttpResponse>> guard(const HttpRequest &request);

    WireJson::Json hello() const;
    QCoro::Task<HttpResponse> onManifest(HttpRequest request);
    // The digests of this store's ranges of rows, for the asker to compare.
    QCoro::Task<HttpResponse> onManifestRanges(HttpRequest request);
    QCoro::Task<HttpResponse> onPush(HttpRequest request);
    HttpResponse serveMedia(const QString &name) const;
    QCoro::Task<HttpResponse> receiveMedia(QString name, HttpRequest request);
    QCoro::Task<HttpResponse> onGroupEvict(HttpRequest request);
    QCoro::Task<HttpResponse> onGroupLeave(HttpRequest request);

    NotesDb &m_db;
    QString m_ownId;
    QString m_deviceName;
    MeshGroup m_mesh;
    Limits m_limits;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<PairingResponder> m_responder;
    std::unique_ptr<ClipEndpoints> m_clip;
};
