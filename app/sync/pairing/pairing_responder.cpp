/*
 * Holds the reply to a pairing request open until the user has decided. onPairRequest checks the
 * request, takes the single confirmation slot or joins the confirmation already in it, and
 * suspends on the PendingAnswer. A yes leads to answerAllowed, which chooses the pair secret,
 * trusts the device and builds the reply. The slot is freed when the answer settles, not when the
 * replies go out.
 */
#include "app/sync/pairing/pairing_responder.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/data/store/ids.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/sync_secrets.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/transport/json_answer.h"
#include "app/sync/pairing/pairing_failure.h"
#include "app/sync/pairing/pending_answer.h"
#include "app/sync/transport/request_signing.h"
#include "app/sync/sync_engine.h"

using namespace Qt::StringLiterals;
using WireJson::Json;


PairingResponder::PairingResponder(SyncEngine &engine)
    : m_engine(engine)
{
}

PairingResponder::~PairingResponder()
{
    // The pending answer is a child of the engine, and its freeSlot callback uses this object.
    // Settling it here runs that callback while the members still exist.
    if (m_pending)
        m_pending->settle(false);
}

QCoro::Task<HttpResponse> PairingResponder::onPairRequest(HttpRequest request)
{
    if (request.method != "POST")
        co_return errorAnswer(405, "method");
    if (!m_engine.onPairRequest)
        co_return errorAnswer(403, "unsupported");
    const Json body = WireJson::parseObject(request.body);
    const QString device = WireJson::text(body, "device").trimmed();
    const QString name = WireJson::text(body, "name").trimmed();
    const QString code = WireJson::text(body, "code").trimmed();
    if (device.isEmpty() || device == m_engine.ownId())
        co_return errorAnswer(400, "bad-request");
    if (m_pending && m_pendingDevice != device)
        co_return errorAnswer(409, "busy");

    QPointer<PendingAnswer> confirmation = m_pending;
    if (!confirmation) {
        // The callback and the request's data are copied, so an open question depends neither on
        // this request's frame nor on later changes to the engine's callback.
        auto ask = [callback = m_engine.onPairRequest,
                    pair = PairRequest{device, name, request.remoteAddress, code}] { return callback(pair); };
        // Set before ask, because a question can settle before ask returns. freeSlot then clears
        // the device, and the answer() test below keeps the settled answer out of m_pending.
        m_pendingDevice = device;
        // Every way the answer settles (yes, no, time-out, a failed
        // callback) frees the slot for the next pairing.
        auto freeSlot = [this, asked = ++m_asked] {
            // If confirmation 3 settles after number 4 has taken the slot, m_asked is 4 and the
            // slot is left alone.
            if (m_asked == asked) {
                m_pending.clear();
                m_pendingDevice.clear();
            }
        };
        confirmation = PendingAnswer::ask(&m_engine, ask, m_engine.limits().pairConfirmTimeoutMs, freeSlot);
        if (confirmation && !confirmation->answer())
            m_pending = confirmation;
    }
    ++m_waiting;
    // Waits on the local pointer, since an answer that settled inside ask never reached m_pending
    // but still has to be read.
    const bool allowed = co_await PendingAnswer::wait(confirmation);
    --m_waiting;
    if (!allowed)
        co_return errorAnswer(403, "denied");
    std::optional<HttpResponse> paired;
    try {
        paired = co_await answerAllowed(device, name, request.remoteAddress);
    } catch (const SecretStoreError &error) {
        // Nothing was trusted: the pair secret is stored before the device.
        // Both sides learn why; the other device from the answer's code.
        qCWarning(lcSync) << "a pairing ended: the keyring did not take its secret:" << error.what();
    }
    if (paired)
        co_return std::move(*paired);
    if (m_engine.onPairFailed)
        m_engine.onPairFailed(PairingFailure::ownKeyring());
    co_return errorAnswer(503, PairingFailure::keyringCode);
}

QCoro::Task<HttpResponse> PairingResponder::answerAllowed(QString device, QString name, QString host)
{
    NotesDb &db = m_engine.db();
    const QList<TrustedDevice> active = co_await m_engine.mesh().normalizedActivePeers();
    std::optional<MeshSecret> group;
    // For the first device there is no group: the secret is a new one and the reply has no mesh
    // fields. For the second, ensureSecret makes the group if needed and the pair secret is
    // derived from it and both ids.
    if (!active.isEmpty())
        group = co_await m_engine.mesh().ensureSecret();
    const QString secret = group ? RequestSigning::derivePairSecret(group->secret, m_engine.ownId(), device)
                                 : newSecret();
    TrustedDevice trusted;
    trusted.id = device;
    trusted.name = name;
    trusted.secret = secret;
    trusted.trustedAt = Clock::instance().nowMs();
    trusted.lastHost = host;
    // Stored before the reply is built, so a secret the keyring refused is never handed out.
    co_await TrustedDevices::addPeer(db, trusted);
    m_engine.notifyPeersChanged();

    Json answer = Json::object();
    answer["ok"] = true;
    answer["device"] = m_engine.ownId().toStdString();
    answer["name"] = m_engine.deviceName().toStdString();
    answer["secret"] = secret.toStdString();
    if (group) {
        answer["mesh_secret"] = group->secret.toStdString();
        answer["mesh_hlc"] = group->hlc.toStdString();
        // Leaves tombstones out. Since addPeer has already run, the list also holds the row of the
        // asking device.
        answer["mesh_peers"] = co_await m_engine.mesh().exportMembers(true);
    }
    co_return jsonAnswer(200, answer);
}
