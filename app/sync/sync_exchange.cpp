/*
 * Drives one whole sync exchange with a trusted device over HTTP. run() sends a manifest and works
 * through the answer: it merges group data, applies the given rows, fetches missing media, pushes
 * what the other device asked for, and records received rows as exchanged. The steps share
 * m_client, which sendManifest may replace with one signing under another secret, so later
 * requests go out with whichever client got through. Row work is driven by the SyncKinds table, so
 * lists and outcomes are indexed by kind. A failed media file is logged and passed over, while a
 * refused manifest or an unreadable answer ends the exchange with an AppError.
 */
#include "app/sync/sync_exchange.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/ids.h"
#include "app/data/notes_db.h"
#include "app/data/row_values.h"
#include "app/data/sync_rows.h"
#include "app/data/trusted_devices.h"
#include "app/sync/http_client.h"
#include "app/sync/json_text.h"
#include "app/sync/manifest_diff.h"
#include "app/sync/media_files.h"
#include "app/sync/remote_apply.h"
#include "app/sync/request_signing.h"
#include "app/sync/row_versions.h"
#include "app/sync/sync_engine.h"
#include "app/sync/sync_kinds.h"

#include <QFile>
#include <QSet>
#include <functional>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

// Applies to each try by itself: when sendManifest repeats the request, the second try gets the
// full time again.
constexpr int manifestTimeoutMs = 15000;
constexpr int pushTimeoutMs = 30000;
constexpr int mediaTimeoutMs = 30000;
// Fetched media files written per sync pass; each stays open until then.
constexpr qsizetype mediaBatchFiles = 64;
const QByteArray jsonType = "application/json";

QString _noLongerInGroup()
{
    return trPair(u"本机已退出或被移出同步设备组"_s, u"This device is no longer in the sync group"_s);
}

// Entries that are not strings are skipped rather than refused: ["a", 7, "b"] gives a and b.
QStringList _texts(const Json &list)
{
    QStringList texts;
    for (const Json &item : list) {
        if (item.is_string())
            texts.append(QString::fromStdString(item.get<std::string>()));
    }
    return texts;
}

// Adds the names not yet seen, in order.
void _appendNew(QStringList &names, QSet<QString> &seen, const QStringList &more)
{
    for (const QString &name : more) {
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
}

using MediaJob = std::function<QCoro::Task<>(QString)>;

// Runs job for every name in turn: an exchange waits for each request before
// sending the next, so the other device never answers two of ours at once.
// job handles its own failures.
QCoro::Task<> _forEachInTurn(QStringList names, MediaJob job)
{
    // names and job are taken by value, so both live in this coroutine's frame until the last job
    // ends. A lambda coroutine reads its captures from the closure object, which would be gone
    // after its first suspension if job were a reference to a temporary.
    for (const QString &name : std::as_const(names))
        co_await job(name);
}

// A peer's answer that does not follow the wire format ends the exchange
// with that failure.
Json _parseAnswer(const QByteArray &body)
{
    try {
        return WireJson::parseObject(body);
    } catch (const WireJson::Invalid &error) {
        throw AppError(QString::fromUtf8(error.what()));
    }
}

} // namespace

// m_base is computed from the member m_host, since the parameter has been moved from by then. This
// relies on m_host being declared before m_base in the class.
SyncExchange::SyncExchange(SyncEngine &engine, TrustedDevice device, QString host, std::optional<int> port)
    : m_engine(engine)
    , m_device(std::move(device))
    , m_host(std::move(host))
    , m_base(SyncEngine::baseUrl(m_host, port))
{
}

// Defined here because the header only forward-declares HttpClient, and destroying the unique_ptr
// needs the complete type.
SyncExchange::~SyncExchange() = default;

// encodedPath must already be percent-encoded. Tolerant mode keeps its escapes; the default
// decoded mode would encode the percent sign again and turn %20 into %2520.
QUrl SyncExchange::url(const QString &encodedPath) const
{
    QUrl url = m_base;
    url.setPath(encodedPath, QUrl::TolerantMode);
    return url;
}

QCoro::Task<SyncReport> SyncExchange::run()
{
    NotesDb &db = m_engine.db();
    // A fresh client for each run, signing with the secret stored for this device. Every way out
    // below closes it.
    m_client = std::make_unique<HttpClient>(RequestSigner{m_device.secret, m_engine.ownId()});
    SyncReport report;
    try {
        const QString groupSecret = co_await m_engine.mesh().secret();
        const QByteArray body = co_await manifest(groupSecret);
        const std::pair<int, QByteArray> manifestAnswer = co_await sendManifest(body, groupSecret);
        // judgeRefusal throws on each of its paths, so the code after this runs only for status
        // 200.
        if (manifestAnswer.first != 200)
            co_await judgeRefusal(manifestAnswer.first, manifestAnswer.second, groupSecret);

        const Json answer = _parseAnswer(manifestAnswer.second);
        // A missing or empty mesh_secret leaves the local group as it is. Otherwise the members
        // are merged under the secret that reconcile settles on, which need not be the one just
        // received.
        if (const std::optional<QString> remote = WireJson::optionalText(answer, "mesh_secret");
            remote && !remote->isEmpty()) {
            const MeshSecret group =
                co_await m_engine.mesh().reconcile(remote, WireJson::optionalText(answer, "mesh_hlc"));
            if (co_await m_engine.mesh().mergeMembers(group.secret, WireJson::arrayOrEmpty(answer, "mesh_peers")))
                m_engine.notifyPeersChanged();
        }
        const QString peerName = WireJson::text(answer, "device_name").trimmed();

        // Rows are applied before the live media sources are read, because a note that has just
        // arrived can name files not yet held here.
        const RemoteApply::Outcomes applied = co_await applyGiven(answer, report);
        QList<QVariantMap> live = co_await SyncRows::liveMediaSources(db);
        report.media += co_await pullMedia(std::move(live));

        // Media is pushed when the peer names files itself or when note rows were found for it.
        // With neither, no media request is made.
        const QStringList neededMedia = _texts(WireJson::arrayOrEmpty(answer, "need_media"));
        const QList<QVariantMap> pushedNotes = co_await pushNeeded(answer, report);
        if (!pushedNotes.isEmpty() || !neededMedia.isEmpty())
            co_await pushMedia(pushedNotes, neededMedia);
        // Comes after the pushes, so an exchange that throws earlier leaves the unapplied rows
        // unrecorded.
        co_await recordReceived(answer, applied);

        co_await TrustedDevices::touchPeer(db, m_device.id, m_host, peerName);
        m_engine.notifySynced();
    } catch (const WireJson::Invalid &error) {
        // The client is closed before the error leaves. Wire format and JSON failures become
        // AppError here; other exceptions pass on unchanged through the last handler.
        m_client->close();
        throw AppError(QString::fromUtf8(error.what()));
    } catch (const nlohmann::json::exception &error) {
        m_client->close();
        throw AppError(QString::fromUtf8(error.what()));
    } catch (...) {
        m_client->close();
        throw;
    }
    m_client->close();
    co_return report;
}

// Builds the body once, and sendManifest may send the same bytes twice. The group's secret and its
// stamp are left out when empty instead of being sent as empty strings, and the member list is
// written in either case.
QCoro::Task<QByteArray> SyncExchange::manifest(const QString &groupSecret)
{
    NotesDb &db = m_engine.db();
    const QString hlc = (co_await SyncRows::metaGet(db, u"mesh_hlc"_s)).value_or(QString());
    const Json peers = co_await m_engine.mesh().exportMembers();
    JsonText manifest;
    manifest.beginObject();
    manifest.key("device");
    manifest.value(m_engine.ownId());
    manifest.key("device_name");
    manifest.value(m_engine.deviceName());
    if (!groupSecret.isEmpty()) {
        manifest.key("mesh_secret");
        manifest.value(groupSecret);
    }
    if (!hlc.isEmpty()) {
        manifest.key("mesh_hlc");
        manifest.value(hlc);
    }
    manifest.key("mesh_peers");
    manifest.value(peers);
    co_await ManifestDiff::writeSummaries(db, manifest);
    manifest.endObject();
    co_return manifest.take();
}

QCoro::Task<std::pair<int, QByteArray>> SyncExchange::sendManifest(const QByteArray &body, const QString &groupSecret)
{
    const qint64 cap = m_engine.limits().jsonBodyBytes;
    HttpResult answer = co_await m_client->send("POST", url(u"/manifest"_s), jsonType, body, manifestTimeoutMs, cap);
    // The stored pair secret may differ from the one the group's secret yields for these two ids.
    // A second try makes sense only when they differ; otherwise it would be signed with the same
    // secret as the first.
    if ((answer.status == 401 || answer.status == 403) && !groupSecret.isEmpty()) {
        const QString derived = RequestSigning::derivePairSecret(groupSecret, m_engine.ownId(), m_device.id);
        if (derived != m_device.secret) {
            // From here on m_client signs with the derived secret, also for the push and media
            // requests, while m_device.secret keeps the old value.
            m_client->close();
            m_client = std::make_unique<HttpClient>(RequestSigner{derived, m_engine.ownId()});
            answer = co_await m_client->send("POST", url(u"/manifest"_s), jsonType, body, manifestTimeoutMs, cap);
            // The derived secret is stored only once the peer has accepted it, so a failed retry
            // leaves the stored one alone. The raw row is read and written back with that one
            // field changed; if the device's row is gone, nothing is written.
            if (answer.status == 200) {
                if (std::optional<QVariantMap> row = co_await TrustedDevices::peerRowRaw(m_engine.db(), m_device.id)) {
                    row->insert(u"secret"_s, derived);
                    co_await TrustedDevices::upsertPeerRaw(m_engine.db(), *row);
                }
            }
        }
    }
    co_return std::pair<int, QByteArray>(answer.status, answer.body);
}

// Turns a refusal into an exception with a text for the user, and clears the local group first
// when the refusal means that this device has no place in it any more.
QCoro::Task<> SyncExchange::judgeRefusal(int status, const QByteArray &body, const QString &groupSecret)
{
    if (status == 401) {
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of
        // throwing here.
        const Json refusal = Json::parse(body.cbegin(), body.cend(), nullptr, false);
        const QString error = WireJson::text(refusal, "error");
        // An eviction counts only when it names the group held here now. One that refers to
        // another group falls through to the message about pairing again.
        const bool evictedHere = error == u"evicted"_s && !groupSecret.isEmpty() &&
                                 WireJson::text(refusal, "group_id") == groupIdOf(groupSecret);
        // An unbound answer must name the peer itself, and it ends the group only if no other
        // trusted device remains. With two trusted devices 2 <= 1 is false, so the group stays and
        // the user is asked to pair again.
        bool unboundByLastPeer = false;
        if (!evictedHere && error == u"unbound"_s && WireJson::text(refusal, "device") == m_device.id)
            unboundByLastPeer = (co_await TrustedDevices::peers(m_engine.db())).size() <= 1;
        if (evictedHere || unboundByLastPeer) {
            co_await TrustedDevices::clearSyncGroup(m_engine.db());
            m_engine.notifyPeersChanged();
            throw AppError(_noLongerInGroup());
        }
        throw AppError(trPair(u"对方已解绑这台设备，需要重新配对"_s, u"Peer has unpaired this device; please pair again"_s));
    }
    if (status == 403)
        throw AppError(trPair(u"鉴权失败，请检查两端系统时间是否一致或重新配对"_s,
                              u"Authentication failed; check device clocks or pair again"_s));
    throw AppError(trPair(u"对方返回 "_s, u"Peer returned "_s) + QString::number(status));
}

// The outcomes are indexed by kind in the order of SyncKinds::all() and then by row position;
// recordReceived relies on both to match them with the answer again.
QCoro::Task<RemoteApply::Outcomes> SyncExchange::applyGiven(const Json &answer, SyncReport &report)
{
    const RemoteApply::Outcomes outcomes =
        co_await RemoteApply::applyReceived(m_engine.db(), SyncKinds::rowsIn(answer, &SyncKind::giveKey));
    for (const QList<ApplyOutcome> &kind : outcomes) {
        for (const ApplyOutcome &outcome : kind) {
            report.pulled += outcome.applied ? 1 : 0;
            report.ties += outcome.tie ? 1 : 0;
        }
    }
    co_return outcomes;
}

// Looks up each uuid the peer asked for, sends the rows found in one request and marks the
// accepted ones. The note rows are returned even when the peer refuses the push, so their media is
// still offered.
QCoro::Task<QList<QVariantMap>> SyncExchange::pushNeeded(const Json &answer, SyncReport &report)
{
    NotesDb &db = m_engine.db();
    std::array<QList<QVariantMap>, 5> found;
    bool anyNeeded = false;
    bool anyFound = false;
    for (size_t k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[k];
        for (const QString &uuid : _texts(WireJson::arrayOrEmpty(answer, kind.needKey))) {
            anyNeeded = true;
            // A uuid with no row here is skipped and the peer is not told.
            if (std::optional<QVariantMap> row = co_await kind.rowByUuid(db, uuid)) {
                found[k].append(std::move(*row));
                anyFound = true;
            }
        }
    }
    // Nothing to send means no request, and the returned note list is then empty.
    if (!anyNeeded || !anyFound)
        co_return found[SyncKinds::Notes];
    // The converted rows replace the originals, so the sending, the marking and the returned list
    // all work on the same versions.
    found[SyncKinds::Notes] = co_await RemoteApply::notesAsSent(db, std::move(found[SyncKinds::Notes]));

    JsonText body;
    body.beginObject();
    for (size_t k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[k];
        // Each kind gets its array, even an empty one.
        body.key(kind.rowsKey);
        body.beginArray();
        for (const QVariantMap &row : std::as_const(found[k]))
            body.rowObject(row, kind.wireKeys());
        body.endArray();
    }
    body.endObject();
    const HttpResult pushed = co_await m_client->send("POST", url(u"/push"_s), jsonType, body.take(), pushTimeoutMs,
                                                      m_engine.limits().jsonBodyBytes);
    // Not fatal: the rows stay unmarked and the exchange goes on to media and recording.
    if (pushed.status != 200) {
        qCWarning(lcSync) << "the peer refused pushed rows with status" << pushed.status;
        co_return found[SyncKinds::Notes];
    }
    const Json accepted = _parseAnswer(pushed.body);
    for (size_t k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[k];
        const QStringList uuids = _texts(WireJson::arrayOrEmpty(accepted, kind.acceptedKey));
        // Counts the uuids the peer lists as accepted, including those of a kind that has no
        // markSynced.
        report.pushed += int(uuids.size());
        if (!kind.markSynced)
            continue;
        const QSet<QString> acceptedSet(uuids.cbegin(), uuids.cend());
        // Pairs each accepted uuid with the stamp of the row as it was sent. The store may have
        // moved on during the request: if a row went out with stamp A and was edited to B
        // meanwhile, the entry still says A.
        QHash<QString, QString> synced;
        for (const QVariantMap &row : std::as_const(found[k])) {
            const QString uuid = RowValues::text(row, u"uuid"_s);
            if (acceptedSet.contains(uuid))
                synced.insert(uuid, RowValues::text(row, u"hlc"_s));
        }
        if (!synced.isEmpty())
            co_await kind.markSynced(db, synced);
    }
    co_return found[SyncKinds::Notes];
}

QCoro::Task<> SyncExchange::recordReceived(const Json &answer, const RemoteApply::Outcomes &applied)
{
    for (size_t k = 0; k < SyncKinds::all().size(); ++k) {
        const SyncKind &kind = SyncKinds::all()[k];
        if (!kind.markSynced)
            continue;
        // A row that was applied is stored as exchanged already.
        QHash<QString, QString> synced;
        const Json &rows = WireJson::arrayOrEmpty(answer, kind.giveKey);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Rows and outcomes are matched by position, and a row without an outcome counts as
            // not applied. With three rows given and the outcomes applied, not applied, row 0 is
            // skipped while rows 1 and 2 are recorded.
            if (qsizetype(i) >= applied[k].size() || !applied[k][qsizetype(i)].applied)
                synced.insert(WireJson::text(rows[i], "uuid"), WireJson::text(rows[i], "hlc"));
        }
        if (!synced.isEmpty())
            co_await SyncRows::markReceived(m_engine.db(), *kind.table, synced);
    }
}

// Fetches the files named by live notes but absent here and returns how many were written. Looking
// at all live notes, not just those received now, picks up files that an earlier exchange failed
// to fetch.
QCoro::Task<int> SyncExchange::pullMedia(QList<QVariantMap> liveNotes)
{
    QStringList names;
    QSet<QString> seen;
    for (const QVariantMap &row : std::as_const(liveNotes))
        _appendNew(names, seen, RowVersions::mediaNamesOf(row));
    if (names.isEmpty())
        co_return 0;
    const QSet<QString> present = co_await SyncRows::localMediaNames(m_engine.db());
    QStringList wanted;
    for (const QString &name : std::as_const(names)) {
        // Names come from note rows, which other devices can supply, so one that isMediaName
        // rejects is not requested.
        if (!present.contains(name) && RowVersions::isMediaName(name))
            wanted.append(name);
    }
    // Fetched files are written in batches: each reaches its name only once
    // its bytes are on disk, at one sync pass per batch.
    MediaFiles::Batch batch(m_engine.db().root());
    int count = 0;
    const auto commit = [&batch, &count] {
        // Read before the commit so that it covers just this batch. With 64 staged and 2 failures,
        // count grows by 62.
        const qsizetype staged = batch.staged();
        const QList<Error> failures = batch.commit();
        for (const Error &failure : failures)
            qCWarning(lcSync) << "a fetched media file could not be written:" << failure.message;
        count += int(staged - failures.size());
    };
    // The job refers to batch and commit in this coroutine's frame, which stays alive because the
    // call is awaited.
    co_await _forEachInTurn(wanted, [this, &batch, &commit](QString name) -> QCoro::Task<> {
        try {
            const HttpResult file =
                co_await m_client->send("GET", mediaUrl(name), {}, {}, mediaTimeoutMs, m_engine.limits().mediaBodyBytes);
            // Any other status skips the file without a log entry.
            if (file.status != 200)
                co_return;
            if (const Result<void> staged = batch.stage(name, file.body); !staged) {
                qCWarning(lcSync) << "a fetched media file could not be written:" << staged.error().message;
                co_return;
            }
            if (batch.staged() >= mediaBatchFiles)
                commit();
        } catch (const std::exception &error) {
            qCWarning(lcSync) << "fetching a media file failed:" << error.what();
        }
    });
    // Writes the rest below a full batch: of 70 fetched files, 64 are committed in the loop and 6
    // here.
    commit();
    co_return count;
}

QCoro::Task<> SyncExchange::pushMedia(QList<QVariantMap> notes, QStringList neededNames)
{
    QStringList names;
    QSet<QString> seen;
    // Files the peer asked for go first, then those of the pushed notes; a name found in both is
    // sent once.
    _appendNew(names, seen, neededNames);
    for (const QVariantMap &row : std::as_const(notes))
        _appendNew(names, seen, RowVersions::mediaNamesOf(row));
    co_await _forEachInTurn(names, [this](QString name) -> QCoro::Task<> {
        // Needed names come from the peer, so the path is left to pathOf, and a name without one
        // is skipped.
        const std::optional<QString> path = MediaFiles::pathOf(m_engine.db().root(), name);
        if (!path)
            co_return;
        QFile file(*path);
        if (!file.exists())
            co_return;
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcSync) << "a media file to send could not be opened:" << file.errorString();
            co_return;
        }
        try {
            co_await m_client->send("POST", mediaUrl(name), "application/octet-stream", file.readAll(),
                                    mediaTimeoutMs, HttpClient::smallAnswerBytes);
        } catch (const std::exception &error) {
            qCWarning(lcSync) << "sending a media file failed:" << error.what();
        }
    });
}

QUrl SyncExchange::mediaUrl(const QString &name) const
{
    // Percent-encoding covers slashes too, so a name stays one path segment: "a/b c" becomes
    // "a%2Fb%20c".
    return url(u"/media/"_s + QString::fromLatin1(QUrl::toPercentEncoding(name)));
}
