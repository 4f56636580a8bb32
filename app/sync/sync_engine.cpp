/*
 * Answers the requests of other devices over HTTP and starts exchanges, pairings and group notices
 * towards them. An incoming request passes twice: admit sees only its head and settles refusal and
 * body cap, with guard checking the signature, and respond later runs route on the whole request
 * and turns exceptions into 500 answers. Route relies on admit having refused unsigned callers, so
 * a new path is protected only as long as it stays out of the open ones. The handlers work on the
 * shared store and report changes through the notify methods.
 */
#include "app/sync/sync_engine.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/data/store/ids.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/row_values.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/clip/clip_endpoints.h"
#include "app/sync/clip/extension_origin.h"
#include "app/sync/transport/http_server.h"
#include "app/sync/transport/json_answer.h"
#include "app/sync/manifest/manifest_answer_stream.h"
#include "app/sync/manifest/manifest_diff.h"
#include "app/sync/manifest/manifest_ranges.h"
#include "app/sync/media/media_files.h"
#include "app/sync/pairing/pairing_responder.h"
#include "app/sync/transport/percent_decoding.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/transport/request_signing.h"
#include "app/sync/exchange/row_versions.h"
#include "app/sync/exchange/sync_kinds.h"
#include "app/sync/exchange/sync_exchange.h"
#include "app/sync/pairing/pairing_client.h"

#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

// Used by admit to choose the body cap and by route to find the media handlers, so both always
// mean the same paths.
const QByteArray mediaPrefix = "/media/";
// Applies to each attempt of postGroupControl, which may send the same notice once per candidate
// secret.
constexpr int groupControlTimeoutMs = 1500;

// Paths that take no signature: the identity answer, pairing and the web
// clipper's routes (which carry their own token).
bool _isOpenPath(const QByteArray &path)
{
    // A path in this set skips guard altogether, so whatever route does for it must be fit for a
    // caller nobody has identified.
    static const QSet<QByteArray> open = {"/hello", "/pair/request", "/clip", "/clip/auth",
                                          "/clip/media", "/clip/video", "/projects"};
    return open.contains(path);
}

// Whether the request comes from a web browser. Browsers mark what they send
// with Origin or the Fetch Metadata headers (Sec-Fetch-Site, -Mode, -Dest,
// -User), but not always: a page's same-origin GET from a name that is no
// secure context carries neither. Every request of a browser engine does
// carry its own User-Agent, which names the platform in parentheses after
// "Mozilla/" ("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/…"), and a
// page cannot change it. Our own peers send "Tessaline" (earlier versions
// Qt's bare "Mozilla/5.0") and other programs their own names.
bool _sentByBrowser(const HttpRequest &head)
{
    if (head.hasHeader("origin"))
        return true;
    for (auto it = head.headers.cbegin(); it != head.headers.cend(); ++it) {
        // The prefix is matched in lower case, which relies on header names being stored that way.
        if (it.key().startsWith("sec-fetch-"))
            return true;
    }
    const QByteArray agent = head.header("user-agent");
    return agent.startsWith("Mozilla/") && agent.contains('(');
}

// Whether Host names the device by an address or as localhost rather than
// by some other name.
bool _hostIsAddress(QByteArray host)
{
    // A bracketed IPv6 host may carry a port after the bracket: for "[::1]:47821" end is 4, and
    // mid(1, 3) leaves "::1". Without a closing bracket the host does not count as an address.
    if (host.startsWith('[')) {
        const qsizetype end = host.indexOf(']');
        return end >= 0 && !QHostAddress(QString::fromLatin1(host.mid(1, end - 1))).isNull();
    }
    // Cuts the port off, so "localhost:47821" becomes "localhost". An IPv6 address without
    // brackets is cut at its first colon too and may then no longer be recognised.
    if (const qsizetype colon = host.indexOf(':'); colon >= 0)
        host.truncate(colon);
    return host.toLower() == "localhost" || !QHostAddress(QString::fromLatin1(host)).isNull();
}

// Only the clipper extension's pages may reach the service from a browser.
// A browser request whose Host is some other name than an address or
// localhost came from a page that reached us through a rebound DNS name. A
// client that is no browser (another device, a typed host name) may use any
// name: no page stands behind it.
bool _isForeignBrowserRequest(const HttpRequest &head)
{
    // Preflights pass here because they get their own answer in route, before any handler runs.
    if (head.method == "OPTIONS")
        return false;
    if (head.hasHeader("origin") && !isExtensionOrigin(head.header("origin")))
        return true;
    if (!head.hasHeader("host") || !_sentByBrowser(head))
        return false;
    return !_hostIsAddress(head.header("host"));
}

Json _accepted(const QStringList &uuids)
{
    // Starts as an explicit array so that no uuids give [] in the answer; a default Json would be
    // null.
    Json list = Json::array();
    for (const QString &uuid : uuids)
        list.push_back(uuid.toStdString());
    return list;
}

} // namespace

// The responder and the clip endpoints receive *this while the engine is still being built.
// Members are initialised in the order of their declaration, so m_clip is not set yet while
// m_responder is constructed.
SyncEngine::SyncEngine(NotesDb &db, QString deviceName, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_ownId(db.deviceId())
    , m_deviceName(std::move(deviceName))
    , m_mesh(db, db.deviceId())
    , m_responder(std::make_unique<PairingResponder>(*this))
    , m_clip(std::make_unique<ClipEndpoints>(*this))
{
}

SyncEngine::~SyncEngine()
{
    // The server's handlers use m_clip and m_responder, which are declared after m_server and
    // would be destroyed before it. Closing the server first keeps a request from reaching them
    // once they are gone.
    stop();
}

void SyncEngine::setLimits(Limits limits)
{
    // The server's own limits are handed over only in start, so they have to be set before it.
    // Body caps and batchRows are read from m_limits for each request.
    m_limits = limits;
}

void SyncEngine::start(quint16 port, const QHostAddress &address)
{
    if (m_server)
        return;
    HttpServer::Handlers handlers{[this](HttpRequest head) { return admit(std::move(head)); },
                                  [this](HttpRequest request) { return respond(std::move(request)); }};
    auto server = std::make_unique<HttpServer>(std::move(handlers), m_limits.server);
    if (!server->listen(address, port))
        throw AppError(u"Cannot listen on port %1: %2"_s.arg(port).arg(server->errorString()));
    // Stored only after listen has succeeded: a failed start leaves m_server null, isRunning false
    // and a later start free to try again.
    m_server = std::move(server);
}

void SyncEngine::stop()
{
    if (m_server)
        m_server->close();
    m_server.reset();
}

quint16 SyncEngine::port() const
{
    return m_server ? m_server->port() : defaultPort;
}

int SyncEngine::pairRequestsWaiting() const
{
    return m_responder->waitingRequests();
}

void SyncEngine::notifyChanged()
{
    // Calling an empty std::function throws, so each notify method tests its callback first and an
    // owner may leave any of them unset.
    if (onChanged)
        onChanged();
}

void SyncEngine::notifySynced()
{
    if (onSynced)
        onSynced();
}

void SyncEngine::notifyPeersChanged()
{
    if (onPeersChanged)
        onPeersChanged();
}

QUrl SyncEngine::baseUrl(const QString &host, std::optional<int> port)
{
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(host);
    url.setPort(port.value_or(defaultPort));
    return url;
}

// ---- Admission: before any body is read ----

QCoro::Task<HttpAdmission> SyncEngine::admit(HttpRequest head)
{
    HttpAdmission admission;
    // The small cap is the starting value, and only a request that goes through guard gets a
    // larger one below.
    admission.bodyCap = m_limits.openBodyBytes;
    if (_isForeignBrowserRequest(head)) {
        admission.refusal = errorAnswer(403, "forbidden");
        co_return admission;
    }
    // Clip routes are admitted by their own endpoints. OPTIONS is kept out of this branch so that
    // a preflight to a clip path reaches route without being asked for credentials.
    if (head.method != "OPTIONS" && ClipEndpoints::serves(head.path))
        co_return co_await m_clip->admit(std::move(head));
    if (head.method == "OPTIONS" || _isOpenPath(head.path))
        co_return admission;
    // guard needs only the head, so a bad signature is refused before the body is read. The large
    // media cap goes to POST under the media prefix alone; a GET there keeps the JSON cap.
    admission.refusal = co_await guard(head);
    admission.authenticated = !admission.refusal;
    admission.bodyCap =
        head.method == "POST" && head.path.startsWith(mediaPrefix) ? m_limits.mediaBodyBytes : m_limits.jsonBodyBytes;
    co_return admission;
}

// Finds the secret that the signature matches: first the one stored for the device, then the one
// derived from the group. It can also change the store, by adding a device that proves membership
// or by replacing an outdated secret.
QCoro::Task<std::optional<HttpResponse>> SyncEngine::guard(const HttpRequest &request)
{
    const QString method = QString::fromLatin1(request.method);
    const QString path = QString::fromLatin1(request.path);
    const QString device = QString::fromUtf8(request.header("x-device"));
    const QString slot = QString::fromUtf8(request.header("x-slot"));
    const QString token = QString::fromUtf8(request.header("x-auth"));
    auto refusal = [this](int status, const char *error, const QString &groupSecret = {}) {
        Json body = Json::object();
        body["error"] = error;
        body["device"] = m_ownId.toStdString();
        if (!groupSecret.isEmpty())
            body["group_id"] = groupIdOf(groupSecret).toStdString();
        return std::optional<HttpResponse>(jsonAnswer(status, body));
    };
    // An empty secret never verifies. This matters because derived is empty while there is no
    // group, and an unknown device must then be refused.
    auto verifies = [&](const QString &secret) {
        return !secret.isEmpty() && RequestSigning::verifyAuth(method, path, secret, slot, token);
    };

    if (!request.hasHeader("x-device") || !request.hasHeader("x-slot") || !request.hasHeader("x-auth") ||
        device.isEmpty() || device == m_ownId)
        co_return refusal(401, "unbound");
    const std::optional<QVariantMap> row = co_await TrustedDevices::peerRowRaw(m_db, device);
    const QString groupSecret = co_await m_mesh.secret();
    // Checked before any signature, so a removed device cannot come back in through the derived
    // secret even if it still knows the group's.
    if (row && !RowValues::isAbsent(row->value(u"removed_at"_s)))
        co_return refusal(401, "evicted", groupSecret);
    // This end passes its own id first, and so does the sender in postGroupControl. The two calls
    // therefore have the ids swapped, and the derivation has to give the same secret for either
    // order.
    const QString derived =
        groupSecret.isEmpty() ? QString() : RequestSigning::derivePairSecret(groupSecret, m_ownId, device);
    // A device not known here may still belong to the group, having paired with another member. A
    // signature made with the derived secret shows that it holds the group secret, so it is added
    // as a peer and its request proceeds.
    if (!row) {
        if (!verifies(derived))
            co_return refusal(401, "unbound");
        TrustedDevice trusted;
        trusted.id = device;
        trusted.secret = derived;
        trusted.trustedAt = Clock::instance().nowMs();
        trusted.lastHost = request.remoteAddress;
        co_await TrustedDevices::addPeer(m_db, trusted);
        notifyPeersChanged();
        co_return std::nullopt;
    }
    if (verifies(RowValues::text(*row, u"secret"_s)))
        co_return std::nullopt;
    // The stored secret failed but the group's derived one fits, so the row is moved to the
    // derived secret and the next request verifies at the first test. Starting from a copy of the
    // raw row keeps its other columns.
    if (verifies(derived)) {
        QVariantMap rekeyed = *row;
        rekeyed.insert(u"secret"_s, derived);
        co_await TrustedDevices::upsertPeerRaw(m_db, std::move(rekeyed));
        co_return std::nullopt;
    }
    co_return refusal(403, "bad-auth");
}

// ---- Routing ----

QCoro::Task<HttpResponse> SyncEngine::respond(HttpRequest request)
{
    try {
        // The await has to stay inside the try: handing on route's task without it would let a
        // handler's exception pass these catches. The specific types come before std::exception,
        // which would otherwise take the JSON errors first.
        co_return co_await route(std::move(request));
    } catch (const WireJson::Invalid &error) {
        co_return errorAnswer(500, error.what());
    } catch (const nlohmann::json::exception &error) {
        qCWarning(lcSync) << "a request's JSON had the wrong shape:" << error.what();
        co_return errorAnswer(500, "invalid JSON value");
    } catch (const InvalidArgumentError &error) {
        co_return errorAnswer(500, error.detail().toUtf8().constData());
    } catch (const std::exception &error) {
        // Store and file failures may name paths: they stay in the log.
        qCWarning(lcSync) << "handling a sync request failed:" << error.what();
        co_return errorAnswer(500, "internal error");
    }
}

QCoro::Task<HttpResponse> SyncEngine::route(HttpRequest request)
{
    // References into request, valid only until it is moved. Each move below sits in a branch that
    // returns, so neither is read afterwards.
    const QByteArray &path = request.path;
    const QByteArray &method = request.method;
    // admit lets every OPTIONS request through unsigned, so this branch has to return before any
    // path is looked at.
    if (method == "OPTIONS")
        co_return ClipEndpoints::preflight(request).value_or(errorAnswer(404, "not found"));
    if (ClipEndpoints::serves(path))
        co_return co_await m_clip->respond(std::move(request));
    if (path == "/hello")
        co_return ClipEndpoints::corsJson(200, hello(), request);
    if (path == "/pair/request")
        co_return co_await m_responder->onPairRequest(std::move(request));
    if (path == "/group/evict")
        co_return co_await onGroupEvict(std::move(request));
    if (path == "/group/leave")
        co_return co_await onGroupLeave(std::move(request));
    if (path == "/manifest")
        co_return co_await onManifest(std::move(request));
    if (path == "/manifest/ranges")
        co_return co_await onManifestRanges(std::move(request));
    if (path == "/push")
        co_return co_await onPush(std::move(request));
    if (path.startsWith(mediaPrefix)) {
        // The name is decoded only here, after guard has checked the signature over the path as it
        // was sent. Methods other than GET and POST fall through to the 404.
        const QString name = PercentDecoding::decode(path.mid(mediaPrefix.size()));
        if (method == "GET")
            co_return serveMedia(name);
        if (method == "POST")
            co_return co_await receiveMedia(name, std::move(request));
    }
    co_return errorAnswer(404, "not found");
}

Json SyncEngine::hello() const
{
    Json body = Json::object();
    body["app"] = "tessaline";
    body["device"] = m_ownId.toStdString();
    body["name"] = m_deviceName.toStdString();
    return body;
}

// ---- Manifest and push ----

QCoro::Task<HttpResponse> SyncEngine::onManifest(HttpRequest request)
{
    const ReceivedManifest manifest = ReceivedManifest::parse(request.body);
    const Json &body = manifest.head;
    // The diff is computed before the peer and the group are updated, so a manifest that fails to
    // parse or compare throws without marking the device as synced.
    ManifestDiff diff = co_await ManifestDiff::compute(m_db, manifest);

    const QString device = QString::fromUtf8(request.header("x-device")).trimmed();
    if (!device.isEmpty()) {
        co_await TrustedDevices::touchPeer(m_db, device, request.remoteAddress,
                                           WireJson::text(body, "device_name").trimmed());
        notifySynced();
    }
    // Counted before the group is reconciled and members are merged. With one peer, a changed
    // secret alone sends no notice; with two it does, and merged members always do.
    const qsizetype activeBefore = (co_await TrustedDevices::peers(m_db)).size();
    const MeshSecret group =
        co_await m_mesh.reconcile(WireJson::optionalText(body, "mesh_secret"), WireJson::optionalText(body, "mesh_hlc"));
    const bool merged = co_await m_mesh.mergeMembers(group.secret, WireJson::arrayOrEmpty(body, "mesh_peers"));
    if (merged || (group.changed && activeBefore > 1))
        notifyPeersChanged();

    // Exported after the merge, so the answer carries the members just learnt along with the
    // reconciled secret and its clock.
    const Json peers = co_await m_mesh.exportMembers();
    QStringList missingMedia = co_await ManifestDiff::missingLocalMedia(m_db);
    JsonText answer;
    answer.beginObject();
    answer.key("device");
    answer.value(m_ownId);
    answer.key("device_name");
    answer.value(m_deviceName);
    answer.key("mesh_secret");
    answer.value(group.secret);
    answer.key("mesh_hlc");
    answer.value(group.hlc);
    answer.key("mesh_peers");
    answer.value(peers);
    // The lists follow while the answer is sent, a batch of rows at a time.
    HttpResponse response = jsonTextAnswer(200, {});
    // The object begun above is left open for the stream to continue. The diff and the media list
    // are moved into the stream, since it is read after this coroutine has ended.
    response.bodySource = std::make_shared<ManifestAnswerStream>(m_db, answer.take(), std::move(diff),
                                                                 std::move(missingMedia), m_limits.batchRows);
    co_return response;
}

QCoro::Task<HttpResponse> SyncEngine::onManifestRanges(HttpRequest request)
{
    Q_UNUSED(request);
    co_return jsonAnswer(200, ManifestRanges::keptJson(co_await ManifestRanges::readKept(m_db)));
}

QCoro::Task<HttpResponse> SyncEngine::onPush(HttpRequest request)
{
    const Json body = WireJson::parseObject(request.body);
    const SyncKinds::RowsByKind rows = SyncKinds::rowsIn(body, &SyncKind::rowsKey);
    const RemoteApply::Outcomes outcomes = co_await RemoteApply::applyReceived(m_db, rows);
    Json answer = Json::object();
    bool anyAccepted = false;
    // rows, outcomes and SyncKinds::all() are matched by position, so their order has to agree. Of
    // three rows of which the second lost, the answer lists the first and third uuid; a kind
    // without accepted rows still gets its key, with an empty list.
    for (size_t k = 0; k < rows.size(); ++k) {
        QStringList accepted;
        for (qsizetype i = 0; i < rows[k].size(); ++i) {
            if (outcomes[k][i].applied)
                accepted.append(RowValues::text(rows[k][i], u"uuid"_s));
        }
        anyAccepted = anyAccepted || !accepted.isEmpty();
        answer[SyncKinds::all()[k].acceptedKey] = _accepted(accepted);
    }
    if (anyAccepted)
        notifyChanged();
    const QString device = QString::fromUtf8(request.header("x-device")).trimmed();
    // Reached only when applying did not throw, so a failed push neither touches the peer nor
    // counts as a completed exchange.
    if (!device.isEmpty()) {
        co_await TrustedDevices::touchPeer(m_db, device);
        notifySynced();
    }
    co_return jsonAnswer(200, answer);
}

// ---- Media ----

HttpResponse SyncEngine::serveMedia(const QString &name) const
{
    const std::optional<QString> path = MediaFiles::pathOf(m_db.root(), name);
    // A name without a path, a missing file and a directory all get the same 404. Found files are
    // answered by path, so their bytes are not loaded here.
    if (!path || !QFileInfo(*path).isFile())
        return errorAnswer(404, "no media");
    HttpResponse response;
    response.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/octet-stream")));
    response.filePath = *path;
    return response;
}

QCoro::Task<HttpResponse> SyncEngine::receiveMedia(QString name, HttpRequest request)
{
    // The name becomes part of a path in the store, so it is checked before anything is written. A
    // failed write throws, which skips the change notice and leaves the answer to respond.
    if (!RowVersions::isMediaName(name))
        co_return errorAnswer(400, "bad name");
    if (const Result<void> written = MediaFiles::write(m_db.root(), name, request.body); !written)
        throw AppError(written.error().message);
    notifyChanged();
    Json answer = Json::object();
    answer["ok"] = true;
    co_return jsonAnswer(200, answer);
}

// ---- Group notices ----

QCoro::Task<HttpResponse> SyncEngine::onGroupEvict(HttpRequest request)
{
    if (request.method != "POST")
        co_return errorAnswer(405, "method");
    // Receiving end of notifyEvictPeer: the device that was removed clears its own group state.
    co_await TrustedDevices::clearSyncGroup(m_db);
    notifyPeersChanged();
    Json answer = Json::object();
    answer["ok"] = true;
    co_return jsonAnswer(200, answer);
}

QCoro::Task<HttpResponse> SyncEngine::onGroupLeave(HttpRequest request)
{
    if (request.method != "POST")
        co_return errorAnswer(405, "method");
    // The device to remove is taken from the header that guard has verified, not from the body, so
    // a sender can only sign itself off.
    const QString device = QString::fromUtf8(request.header("x-device")).trimmed();
    if (device.isEmpty())
        co_return errorAnswer(400, "bad-request");
    std::optional<qint64> leftAt;
    if (!request.body.isEmpty()) {
        // Parsing with exceptions turned off gives a discarded value for malformed text, which is
        // no object. The peer is then still removed, only without a leaving time.
        const Json body = Json::parse(request.body.cbegin(), request.body.cend(), nullptr, false);
        if (body.is_object() && body.contains("left_at") && body["left_at"].is_number())
            leftAt = RowVersions::truncatedNumber(WireJson::toVariant(body["left_at"]));
    }
    co_await TrustedDevices::removePeer(m_db, device, leftAt);
    notifyPeersChanged();
    Json answer = Json::object();
    answer["ok"] = true;
    co_return jsonAnswer(200, answer);
}

// ---- Client side ----

QCoro::Task<SyncReport> SyncEngine::syncWith(TrustedDevice device, QString host, std::optional<int> port)
{
    SyncExchange exchange(*this, std::move(device), std::move(host), port);
    // Awaited here rather than returned, because exchange lives in this coroutine's frame and
    // would be destroyed while its run was still suspended.
    co_return co_await exchange.run();
}

QCoro::Task<QString> SyncEngine::requestPair(Peer peer, QString code)
{
    return PairingClient::requestPair(*this, std::move(peer), std::move(code));
}

QCoro::Task<bool> SyncEngine::notifyEvictPeer(TrustedDevice device, QString host, std::optional<int> port)
{
    return postGroupControl(std::move(device), std::move(host), u"/group/evict"_s, port);
}

QCoro::Task<bool> SyncEngine::postGroupControl(TrustedDevice device, QString host, QString path,
                                               std::optional<int> port, std::optional<Json> payload)
{
    // The stored secret goes first and the derived one is added only if it differs. The second
    // covers a peer whose stored secret no longer matches ours, since its guard accepts the
    // derived one as well.
    QStringList candidates{device.secret};
    if (const QString group = co_await m_mesh.secret(); !group.isEmpty()) {
        const QString derived = RequestSigning::derivePairSecret(group, m_ownId, device.id);
        if (!candidates.contains(derived))
            candidates.append(derived);
    }
    QUrl url = baseUrl(host, port);
    url.setPath(path);
    const QByteArray body = WireJson::dump(payload.value_or(Json::object()));
    for (const QString &secret : std::as_const(candidates)) {
        if (secret.isEmpty())
            continue;
        HttpClient client(RequestSigner{secret, m_ownId});
        try {
            const HttpResult answer = co_await client.send("POST", url, "application/json", body,
                                                           groupControlTimeoutMs, HttpClient::smallAnswerBytes);
            if (answer.status == 200)
                co_return true;
            // Only 401 and 403 can mean that the secret was wrong, so only they lead to the next
            // candidate: 403 for the stored one and then 200 for the derived one gives true. A 404
            // or 500, like a transport failure, ends the attempts.
            if (answer.status != 401 && answer.status != 403)
                co_return false;
        } catch (const std::exception &error) {
            qCWarning(lcSync) << "a group notice could not be delivered:" << error.what();
            co_return false;
        }
    }
    co_return false;
}
