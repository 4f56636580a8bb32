/*
 * Runs one synchronisation with one peer over signed HTTP. run sets up the client and cleans up
 * after a failure, while exchange does the steps in order: compare range digests, send the
 * manifest, apply the rows that stream back, merge the group's secret and members, push what the
 * peer needs, then finish the media in both directions. m_client, m_received and m_media are
 * shared by these steps, and work started in one may still be running in a later one, which is why
 * the order of waits matters.
 */
#include "app/sync/exchange/sync_exchange.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/store/ids.h"
#include "app/data/notes/note_lineage.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/row_fingerprints.h"
#include "app/data/store/row_values.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/transport/http_client.h"
#include "app/sync/transport/json_text.h"
#include "app/sync/manifest/manifest_diff.h"
#include "app/sync/media/media_files.h"
#include "app/sync/media/media_pull.h"
#include "app/sync/exchange/received_rows.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/transport/request_signing.h"
#include "app/sync/exchange/row_versions.h"
#include "app/sync/sync_engine.h"
#include "app/sync/exchange/sync_kinds.h"

#include <QFile>
#include <QSet>
#include <exception>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

// A push's body is sent once it holds this much, even with fewer rows than
// a batch: it stays well within what a peer takes in one request.
constexpr qsizetype pushBodyBytes = 8 * 1024 * 1024;
const QByteArray jsonType = "application/json";

QString _noLongerInGroup()
{
    return trPair(u"本机已退出或被移出同步设备组"_s, u"This device is no longer in the sync group"_s);
}

// Items that are not strings are dropped without failing the answer, so the result may be shorter
// than the list.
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

SyncExchange::SyncExchange(SyncEngine &engine, TrustedDevice device, QString host, std::optional<int> port)
    : m_engine(engine)
    , m_device(std::move(device))
    , m_host(std::move(host))
    , m_base(SyncEngine::baseUrl(m_host, port))
{
}

SyncExchange::~SyncExchange() = default;

QUrl SyncExchange::url(const QString &encodedPath) const
{
    // The path comes in percent-encoded. TolerantMode keeps a sequence such as "%20" as it is,
    // where DecodedMode would encode its percent sign again.
    QUrl url = m_base;
    url.setPath(encodedPath, QUrl::TolerantMode);
    return url;
}

QCoro::Task<SyncReport> SyncExchange::run()
{
    m_client = std::make_unique<HttpClient>(RequestSigner{m_device.secret, m_engine.ownId()});
    // A co_await is not allowed inside a catch block, so the failure is kept here and the clean-up
    // that has to wait runs after the handlers.
    std::exception_ptr failure;
    SyncReport report;
    try {
        report = co_await exchange();
    } catch (const WireJson::Invalid &error) {
        // Wire format and JSON errors are turned into AppError, so a caller sees the same type for
        // them as for the refusals thrown by judgeRefusal.
        failure = std::make_exception_ptr(AppError(QString::fromUtf8(error.what())));
    } catch (const nlohmann::json::exception &error) {
        failure = std::make_exception_ptr(AppError(QString::fromUtf8(error.what())));
    } catch (...) {
        failure = std::current_exception();
    }
    // The rows are settled before the media: a batch still being applied may report names to
    // m_media through the callback given to ReceivedRows. Both end before the client is closed.
    if (failure) {
        // Work still under way uses this exchange: it ends first.
        if (m_received)
            co_await m_received->settle();
        if (m_media)
            co_await m_media->finish();
    }
    m_client->close();
    if (failure)
        std::rethrow_exception(failure);
    co_return report;
}

// Does the steps of one exchange. A throw in any of them skips the rest, and run then waits for
// the work under way. Batches applied before the failure stay in the store, as each is written in
// its own transaction.
QCoro::Task<SyncReport> SyncExchange::exchange()
{
    NotesDb &db = m_engine.db();
    const SyncEngine::Limits &limits = m_engine.limits();
    SyncReport report;
    const QString groupSecret = co_await m_engine.mesh().secret();
    // The ranges are settled first, since they decide which rows the manifest lists; no value
    // means the whole library.
    const QByteArray body = co_await manifest(groupSecret, co_await differingRanges());
    // The client is looked up at each call instead of being captured, because sendManifest may
    // replace m_client when it retries with another secret.
    MediaPull::Settings media{[this]() -> HttpClient & { return *m_client; },
                              [this](const QString &name) { return mediaUrl(name); }, limits.mediaStallMs,
                              limits.mediaBodyBytes};
    // This must exist before the manifest is sent: the first applied batch with live notes calls
    // want on it while the answer is still arriving.
    m_media = std::make_unique<MediaPull>(db, std::move(media));
    m_received = std::make_unique<ReceivedRows>(db, limits.batchRows, limits.jsonBodyBytes,
                                                [this](const QStringList &names) { m_media->want(names); });
    // On status 200 the rows have gone to m_received while they arrived; for another status the
    // returned body holds what judgeRefusal reads.
    const std::pair<int, QByteArray> refusal = co_await sendManifest(body, groupSecret, *m_received);
    if (refusal.first != 200)
        co_await judgeRefusal(refusal.first, refusal.second, groupSecret);
    // The last batch may still be running when the answer ends. Waiting here makes the counts
    // final, and the push below then reads the rows the peer's versions have already reached.
    co_await m_received->finish();
    report.pulled = m_received->pulled();
    report.ties = m_received->ties();

    const Json &answer = m_received->head();
    // The group is touched only when the peer names a secret that is not empty. The members are
    // merged under the secret that reconcile returns, which need not be the one the peer sent.
    if (const std::optional<QString> remote = WireJson::optionalText(answer, "mesh_secret");
        remote && !remote->isEmpty()) {
        const MeshSecret group =
            co_await m_engine.mesh().reconcile(remote, WireJson::optionalText(answer, "mesh_hlc"));
        if (co_await m_engine.mesh().mergeMembers(group.secret, WireJson::arrayOrEmpty(answer, "mesh_peers")))
            m_engine.notifyPeersChanged();
    }
    const QString peerName = WireJson::text(answer, "device_name").trimmed();

    // The batches reported only the media of notes applied just now. This sweep over the stored
    // live notes comes after all rows are in, so it also covers files that an earlier exchange
    // left missing.
    co_await wantMissingMedia();
    const QStringList neededMedia = co_await heldOf(m_received->neededMedia());
    const QStringList pushedMedia = co_await pushNeeded(report);
    // Waits for the wanted files before any upload starts, and adds the number that arrived to the
    // report.
    report.media += co_await m_media->finish();
    if (!pushedMedia.isEmpty() || !neededMedia.isEmpty())
        co_await pushMedia(neededMedia + pushedMedia);

    // Reached only when nothing above has thrown, so a failed exchange neither updates the peer's
    // host and name nor announces a sync.
    co_await TrustedDevices::touchPeer(db, m_device.id, m_host, peerName);
    m_engine.notifySynced();
    co_return report;
}

// Returns the ranges in which the two libraries differ, or nothing when the peer's digests cannot
// be used. A failure to read the local digests, or of the request itself, is thrown and ends the
// exchange.
QCoro::Task<std::optional<ManifestRanges::Ranges>> SyncExchange::differingRanges()
{
    // The request is started but not awaited, so it is under way while ManifestRanges::read works
    // on the local rows.
    const SyncEngine::Limits &limits = m_engine.limits();
    // The other device sums its rows while this one does. Its digests are
    // a few kilobytes whatever the library (256 ranges of five kinds).
    QCoro::Task<HttpResult> asked = m_client->send("POST", url(u"/manifest/ranges"_s), jsonType, "{}",
                                                   limits.manifestStallMs, HttpClient::smallAnswerBytes);
    // A local failure is held back until the request has ended, because the running request still
    // uses m_client. Rethrowing at once would drop its task halfway.
    std::exception_ptr failure;
    ManifestRanges::Digests ours;
    try {
        ours = co_await ManifestRanges::read(m_engine.db());
    } catch (...) {
        failure = std::current_exception();
    }
    const HttpResult answer = co_await std::move(asked);
    if (failure)
        std::rethrow_exception(failure);
    // A device that does not know ranges (404), or refuses this one (the
    // manifest then tells why), is sent the whole manifest.
    if (answer.status != 200)
        co_return std::nullopt;
    // Digests that cannot be parsed are no reason to stop: the result is the same as for a peer
    // without ranges, a full manifest, which costs more but loses nothing.
    try {
        co_return ManifestRanges::differing(ours, ManifestRanges::keptFrom(WireJson::parseObject(answer.body)));
    } catch (const WireJson::Invalid &error) {
        qCWarning(lcSync) << "a peer's range digests were not understood:" << error.what();
        co_return std::nullopt;
    }
}

// Builds the manifest body: who this device is, the group as it knows it, and the row summaries,
// limited to the given ranges if there are any. The text is written piece by piece into one
// buffer, which take hands over at the end.
QCoro::Task<QByteArray> SyncExchange::manifest(const QString &groupSecret, std::optional<ManifestRanges::Ranges> only)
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
    // The secret and its clock are left out when empty, so a device without a group sends neither
    // key. The member list is written in either case.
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
    co_await ManifestDiff::writeSummaries(db, manifest, std::move(only));
    manifest.endObject();
    co_return manifest.take();
}

// Sends the manifest and, if the peer refuses the signature, tries once more with the pair secret
// derived from the group secret. This lets two devices of one group talk when the stored pair
// secret is out of step. The status and body of the last attempt are returned for the caller to
// judge.
QCoro::Task<std::pair<int, QByteArray>> SyncExchange::sendManifest(const QByteArray &body, const QString &groupSecret,
                                                                   HttpAnswerSink &rows)
{
    const qint64 cap = m_engine.limits().jsonBodyBytes;
    const int stallMs = m_engine.limits().manifestStallMs;
    HttpResult answer = co_await m_client->stream("POST", url(u"/manifest"_s), jsonType, body, stallMs, cap, rows);
    if ((answer.status == 401 || answer.status == 403) && !groupSecret.isEmpty()) {
        const QString derived = RequestSigning::derivePairSecret(groupSecret, m_engine.ownId(), m_device.id);
        // When the derived secret is the one already used, a second attempt would be signed the
        // same way, so the refusal stands.
        if (derived != m_device.secret) {
            // From here on m_client signs with the derived secret, so the pushes and media
            // requests that follow use it too.
            m_client->close();
            m_client = std::make_unique<HttpClient>(RequestSigner{derived, m_engine.ownId()});
            answer = co_await m_client->stream("POST", url(u"/manifest"_s), jsonType, body, stallMs, cap, rows);
            // The derived secret is stored only once the peer has accepted it. If the peer has no
            // row any more, nothing is written, so a device removed meanwhile is not added again.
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

// Every path through this ends in a throw, so exchange does not go on after calling it. On a 401
// it also decides whether this device has lost its group and must clear it.
QCoro::Task<> SyncExchange::judgeRefusal(int status, const QByteArray &body, const QString &groupSecret)
{
    if (status == 401) {
        // A refusal is a few fields: a longer body is not parsed (its tree
        // would weigh many times its text) and counts as empty.
        const Json refusal = body.size() <= HttpClient::smallAnswerBytes
                                 ? Json::parse(body.cbegin(), body.cend(), nullptr, false)
                                 : Json::object();
        const QString error = WireJson::text(refusal, "error");
        // An eviction counts only when the refusal names the group this device is in now. One for
        // another group leaves the local group as it is and ends in the request to pair again.
        const bool evictedHere = error == u"evicted"_s && !groupSecret.isEmpty() &&
                                 WireJson::text(refusal, "group_id") == groupIdOf(groupSecret);
        // Being unbound by one peer does not end the group while others remain: with two known
        // peers the group is kept, with one or none it is cleared.
        bool unboundByLastPeer = false;
        if (!evictedHere && error == u"unbound"_s && WireJson::text(refusal, "device") == m_device.id)
            unboundByLastPeer = (co_await TrustedDevices::peers(m_engine.db())).size() <= 1;
        if (evictedHere || unboundByLastPeer) {
            // The group is cleared before the peers' change is announced, so listeners that read
            // the list again find the new state.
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

QCoro::Task<> SyncExchange::wantMissingMedia()
{
    // A co_await inside a range-for's range loses its temporary with g++ 12.
    const QList<QVariantMap> live = co_await SyncRows::liveMediaSources(m_engine.db());
    QStringList names;
    // Several notes may refer to the same file; the set keeps one request for each name.
    QSet<QString> seen;
    for (const QVariantMap &row : live)
        _appendNew(names, seen, RowVersions::mediaNamesOf(row));
    m_media->want(names);
}

QCoro::Task<QStringList> SyncExchange::heldOf(const PackedTexts &names)
{
    // Only files held here can be sent: what a peer names beyond them is
    // never unpacked.
    const QSet<QString> present = co_await SyncRows::localMediaNames(m_engine.db());
    QStringList held;
    // Names are unpacked a slice at a time, so the peer's list stays in its packed form and only
    // the names found here are kept as strings.
    for (PackedTexts::Reader reader(names); !reader.atEnd();) {
        for (const QString &name : reader.next(m_engine.limits().batchRows)) {
            if (present.contains(name))
                held.append(name);
        }
    }
    co_return held;
}

// Sends the rows the peer asked for, kind by kind and a batch at a time, and returns the media
// names of the notes among them for pushMedia. Rows are read from the store batch by batch, so the
// whole selection is not held at once.
QCoro::Task<QStringList> SyncExchange::pushNeeded(SyncReport &report)
{
    NotesDb &db = m_engine.db();
    // At least one row a batch: next(0) would return nothing and leave the reader where it is, so
    // the loop below would not end.
    const qsizetype batchRows = std::max<qsizetype>(1, m_engine.limits().batchRows);
    std::optional<QHash<QString, QString>> bases;
    QStringList media;
    QSet<QString> seenMedia;
    for (const SyncKind &kind : SyncKinds::all()) {
        // The index is the kind's distance from the first element, so the list must lie in one
        // block and follow the order of SyncKinds::Index.
        const SyncKinds::Index index = SyncKinds::Index(&kind - SyncKinds::all().data());
        for (PackedTexts::Reader needed(m_received->needed(index)); !needed.atEnd();) {
            // Needed uuids without a row here are left out.
            QList<QVariantMap> rows =
                co_await RowFingerprints::rows(db, *kind.table, needed.next(batchRows), kind.fingerprint);
            if (rows.isEmpty())
                continue;
            if (&kind == &SyncKinds::of(SyncKinds::Notes)) {
                // The bases are read at the first batch of notes and reused for later ones; an
                // exchange that sends no notes does not read them.
                if (!bases)
                    bases = co_await NoteLineage::exchangedBases(db);
                rows = RemoteApply::notesAsSent(*bases, std::move(rows));
                // Names are gathered before the push, so they are returned even if the peer
                // refuses the batch.
                for (const QVariantMap &row : std::as_const(rows))
                    _appendNew(media, seenMedia, RowVersions::mediaNamesOf(row));
            }
            co_await pushBatch(kind, std::move(rows), report);
        }
    }
    co_return media;
}

QCoro::Task<> SyncExchange::pushBatch(const SyncKind &kind, QList<QVariantMap> rows, SyncReport &report)
{
    // Rows go out in bodies of at most pushBodyBytes (or one row when it
    // alone is larger); every body holds all five lists.
    qsizetype first = 0;
    while (first < rows.size()) {
        JsonText body;
        body.beginObject();
        qsizetype end = first;
        // The answer lists at most the uuids sent, each as JSON text
        // (escaped, six bytes a character at worst).
        qint64 answerCap = HttpClient::smallAnswerBytes;
        for (const SyncKind &other : SyncKinds::all()) {
            body.key(other.rowsKey);
            body.beginArray();
            if (&other == &kind) {
                // The size is checked before a row is added, so the row that crosses pushBodyBytes
                // still goes into this body. The end == first test lets in at least one row, which
                // keeps the outer loop moving.
                while (end < rows.size() && (end == first || body.size() < pushBodyBytes)) {
                    // The three extra bytes are two quotes and a comma: a uuid of 36 characters
                    // allows 6 * 36 + 3 = 219 bytes.
                    answerCap += 6 * RowValues::text(rows[end], u"uuid"_s).size() + 3;
                    body.rowObject(rows[end++], kind.wireKeys());
                }
            }
            body.endArray();
        }
        body.endObject();
        const HttpResult pushed = co_await m_client->send("POST", url(u"/push"_s), jsonType, body.take(),
                                                          m_engine.limits().pushStallMs, answerCap);
        // A refused body is logged and skipped, and the next one is still sent. Its rows are
        // neither counted nor marked as exchanged.
        if (pushed.status != 200) {
            qCWarning(lcSync) << "the peer refused pushed rows with status" << pushed.status;
            first = end;
            continue;
        }
        const Json accepted = _parseAnswer(pushed.body);
        const QStringList uuids = _texts(WireJson::arrayOrEmpty(accepted, kind.acceptedKey));
        report.pushed += int(uuids.size());
        if (kind.hasClock) {
            // The loop goes over the rows sent, not the uuids answered, so a uuid the peer adds on
            // its own marks nothing. Kinds without a clock have no version to mark and are only
            // counted.
            const QSet<QString> acceptedSet(uuids.cbegin(), uuids.cend());
            QHash<QString, QString> synced;
            for (qsizetype i = first; i < end; ++i) {
                const QString uuid = RowValues::text(rows[i], u"uuid"_s);
                if (acceptedSet.contains(uuid))
                    synced.insert(uuid, RowValues::text(rows[i], u"hlc"_s));
            }
            // A row of this batch may have taken a peer's newer version
            // while the push awaited its answer: that row keeps it as
            // received.
            if (!synced.isEmpty())
                co_await SyncRows::markSyncedWhereUnchanged(m_engine.db(), *kind.table, synced);
        }
        first = end;
    }
}

// Uploads the named files one by one. A file that has no path here, is gone or cannot be opened is
// passed over, so one bad name does not hold up the rest.
QCoro::Task<> SyncExchange::pushMedia(QStringList names)
{
    QStringList unique;
    QSet<QString> seen;
    _appendNew(unique, seen, names);
    // One file after another: the other device never answers two of our
    // uploads at once.
    for (const QString &name : std::as_const(unique)) {
        const std::optional<QString> path = MediaFiles::pathOf(m_engine.db().root(), name);
        if (!path)
            continue;
        QFile file(*path);
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcSync) << "a media file to send could not be opened:" << file.errorString();
            continue;
        }
        // A failed upload is logged and stays out of run's failure handling, as the rows have been
        // exchanged by now and the remaining files can still go.
        try {
            co_await m_client->send("POST", mediaUrl(name), "application/octet-stream", file.readAll(),
                                    m_engine.limits().mediaStallMs, HttpClient::smallAnswerBytes);
        } catch (const std::exception &error) {
            qCWarning(lcSync) << "sending a media file failed:" << error.what();
        }
    }
}

QUrl SyncExchange::mediaUrl(const QString &name) const
{
    // The name is encoded before it joins the path, so a space, "?" or "#" cannot change the URL's
    // structure: "a b.png" becomes "/media/a%20b.png".
    return url(u"/media/"_s + QString::fromLatin1(QUrl::toPercentEncoding(name)));
}
