/*
 * Runs the asking device's half of a pairing as one coroutine. requestPair checks that the keyring
 * takes secrets, posts the request, and turns a refusal into text for the user. A good answer goes
 * to _keepPair, which stores the device before it touches the group. If the keyring refuses at
 * that late stage, _undoPair marks the local row removed and tells the peer. The group secret read
 * before the request decides later whether the answer's group replaces this device's or is
 * reconciled with it.
 */
#include "app/sync/pairing/pairing_client.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/sync/sync_secrets.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/transport/http_client.h"
#include "app/sync/pairing/pairing_failure.h"
#include "app/sync/sync_engine.h"

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace PairingClient {

namespace {

// The peer replies only once its user has decided, so this limit has to outlast a person reading a
// dialog. The undo call waits for no one.
constexpr int pairTimeoutMs = 65000;
constexpr int undoTimeoutMs = 5000;

// The codes have to match those PairingResponder sends. A code without its own text falls through
// to the bare status, so its "method" answer reads "Connection failed (405)".
QString _refusalText(int status, const QString &error)
{
    if (error == u"denied"_s)
        return trPair(u"对方拒绝了连接请求"_s, u"Connection request was declined by the peer"_s);
    if (error == u"busy"_s)
        return trPair(u"对方正在处理其他连接请求，请稍后再试"_s,
                      u"Peer is busy with another request; please try again later"_s);
    if (error == QString::fromLatin1(PairingFailure::keyringCode))
        return PairingFailure::peerKeyring();
    if (error == u"unsupported"_s)
        return trPair(u"对方当前不在主界面，请先打开对方的 Tessaline"_s,
                      u"Peer is not on the main screen; please open Tessaline on that device first"_s);
    return trPair(u"连接失败（"_s + QString::number(status) + u"）"_s,
                  u"Connection failed ("_s + QString::number(status) + u")"_s);
}

// A text member, or fallback when the key is absent or null.
QString _textOr(const Json &object, const char *key, const QString &fallback)
{
    const auto found = object.find(key);
    // An empty string in the answer counts as present and is returned as it is, so requestPair
    // still has to test the id for emptiness.
    if (found == object.end() || found->is_null())
        return fallback;
    return WireJson::toQString(*found);
}

// This device's group secret, when it has trusted devices, after making
// sure the keyring takes secrets now: the other device is asked only when
// this one can keep the pair.
QCoro::Task<std::optional<QString>> _readyToPair(SyncEngine &engine, bool hasPeers)
{
    std::optional<QString> ownGroup;
    try {
        co_await SyncSecrets::checkWritable();
        // Without trusted devices there is no group to bring along: ownGroup stays nullopt, and
        // _keepPair then takes the reconcile branch.
        if (hasPeers)
            ownGroup = (co_await engine.mesh().ensureSecret()).secret;
    } catch (const SecretStoreError &error) {
        qCWarning(lcSync) << "not pairing: the keyring does not take secrets:" << error.what();
        throw AppError(PairingFailure::ownKeyring());
    }
    co_return ownGroup;
}

// Trusts the device that answered yes and joins the group its answer
// hands out. Throws SecretStoreError when the keyring refuses a secret.
QCoro::Task<> _keepPair(SyncEngine &engine, TrustedDevice trusted, Json answer, std::optional<QString> ownGroup)
{
    NotesDb &db = engine.db();
    // The device goes in first: when the keyring refuses its secret, this throws before the
    // tombstones or the group secret have been touched.
    co_await TrustedDevices::addPeer(db, trusted);

    const std::optional<QString> remoteGroup = WireJson::optionalText(answer, "mesh_secret");
    const std::optional<QString> remoteHlc = WireJson::optionalText(answer, "mesh_hlc");
    // The answering side sends a group only when it already had trusted devices. Without one, the
    // pair rests on its own secret and this device's group stays as it is.
    if (remoteGroup && !remoteGroup->isEmpty()) {
        QString adopted = *remoteGroup;
        // With own secret "A" and received "B", B is taken without comparing clocks. Reconciling
        // could keep A, while the peer has already derived the pair secret from B. Equal secrets,
        // or none here, go through reconcile.
        if (ownGroup && *ownGroup != *remoteGroup) {
            // This device leaves its old group for the other device's.
            co_await TrustedDevices::clearPeerTombstones(db);
            // The peer's clock is observed before a new one is issued, so the stamp stored with
            // the adopted secret sorts after the one it arrived with.
            if (remoteHlc)
                db.observeHlc(*remoteHlc);
            co_await SyncRows::metaSet(db, u"mesh_secret"_s, *remoteGroup);
            co_await SyncRows::metaSet(db, u"mesh_hlc"_s, db.issueSyncHlc());
        } else {
            adopted = (co_await engine.mesh().reconcile(remoteGroup, remoteHlc)).secret;
        }
        // Uses the secret that won the reconciling, which need not be the received one, because
        // members derive their pair secrets from it.
        co_await engine.mesh().mergeMembers(adopted, WireJson::arrayOrEmpty(answer, "mesh_peers"));
    }
}

// Tells the device that answered yes that this one could not keep the pair
// after all, signed with the pair secret it handed out, so that it drops the
// device it has just trusted. Here the device was never trusted, or its row
// is set removed.
QCoro::Task<> _undoPair(SyncEngine &engine, TrustedDevice trusted, Peer peer)
{
    try {
        // A failure here is only logged, so that the peer is still told.
        co_await TrustedDevices::removePeer(engine.db(), trusted.id);
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "a half-made pair stays marked here:" << error.what();
    }
    QUrl url = SyncEngine::baseUrl(peer.host, peer.port);
    url.setPath(u"/group/leave"_s);
    HttpClient client(RequestSigner{trusted.secret, engine.ownId()});
    // A failed call or a status other than 200 is only logged: requestPair still has to report the
    // keyring error, which is what the user can act on.
    try {
        const HttpResult told = co_await client.send("POST", url, "application/json", "{}", undoTimeoutMs,
                                                     HttpClient::smallAnswerBytes);
        if (told.status != 200)
            qCWarning(lcSync) << "the other device kept the half-made pair: status" << told.status;
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "the other device could not be told to drop the pair:" << error.what();
    }
}

} // namespace

// peer and code are taken by value because the coroutine can outlive the caller's arguments.
// engine is a reference and has to live until the task ends.
QCoro::Task<QString> requestPair(SyncEngine &engine, Peer peer, QString code)
{
    // Comes before _readyToPair because it forgets a group that has no active devices left. The
    // list is also a snapshot from before the new device is added, and the step near the end
    // relies on that.
    const QList<TrustedDevice> active = co_await engine.mesh().normalizedActivePeers();
    const std::optional<QString> ownGroup = co_await _readyToPair(engine, !active.isEmpty());

    Json request = Json::object();
    request["device"] = engine.ownId().toStdString();
    request["name"] = engine.deviceName().toStdString();
    request["code"] = code.toStdString();
    QUrl url = SyncEngine::baseUrl(peer.host, peer.port);
    url.setPath(u"/pair/request"_s);
    HttpClient client;
    HttpResult result;
    try {
        result = co_await client.send("POST", url, "application/json", WireJson::dump(request), pairTimeoutMs,
                                      HttpClient::smallAnswerBytes);
    } catch (const HttpTimeoutError &) {
        throw AppError(trPair(u"等待对方确认超时，请在对方屏幕上点「允许」"_s,
                              u"Timed out waiting for confirmation; tap \"Allow\" on the other device"_s));
    }
    Json answer;
    // The body is parsed before the status is looked at, because a refusal carries its reason
    // there under "error". A body that is no JSON object ends the pairing whatever the status.
    try {
        answer = WireJson::parseObject(result.body);
    } catch (const WireJson::Invalid &error) {
        throw AppError(QString::fromUtf8(error.what()));
    }
    if (result.status != 200)
        throw AppError(_refusalText(result.status, WireJson::text(answer, "error")));

    const QString id = _textOr(answer, "device", peer.device);
    const QString secret = WireJson::text(answer, "secret");
    if (id.isEmpty() || secret.isEmpty())
        throw AppError(trPair(u"对方返回数据异常"_s, u"Invalid response from peer"_s));
    const QString name = _textOr(answer, "name", peer.name);

    TrustedDevice trusted;
    trusted.id = id;
    trusted.name = name;
    trusted.secret = secret;
    trusted.trustedAt = Clock::instance().nowMs();
    trusted.lastHost = peer.host;
    // co_await is not allowed inside a catch block, so the failure is carried out in this flag and
    // the undo runs afterwards.
    bool kept = true;
    try {
        co_await _keepPair(engine, trusted, answer, ownGroup);
    } catch (const SecretStoreError &error) {
        qCWarning(lcSync) << "a pairing ended: the keyring did not take its secrets:" << error.what();
        kept = false;
    }
    if (!kept) {
        co_await _undoPair(engine, trusted, peer);
        engine.notifyPeersChanged();
        throw AppError(PairingFailure::ownKeyring());
    }
    // Tests the list from before the pairing, so a first device gets no exchange here. The pair is
    // already stored by now, which is why a failed exchange is logged and does not fail the
    // pairing.
    if (!active.isEmpty()) {
        try {
            co_await engine.syncWith(trusted, peer.host, peer.port);
        } catch (const std::exception &error) {
            qCWarning(lcSync) << "the first exchange with a newly paired device failed:" << error.what();
        }
    }
    engine.notifyPeersChanged();
    co_return name.isEmpty() ? peer.host : name;
}

} // namespace PairingClient
