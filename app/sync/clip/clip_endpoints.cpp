/*
 * Takes a clipper request through two steps: admit judges the head and settles the body's cap, its
 * sink or a refusal, then respond runs the route and turns exceptions into JSON errors. For a
 * picture or video, admit reserves disk budget and gives the reservation to a sink, which onMedia
 * or onVideo finds again on the request by its type and commits. A request that ends before that
 * commit drops the sink, and the reserved bytes go back with it. Approvals work across requests
 * instead: m_approval holds one open question, which later requests from the same origin join.
 */
#include "app/sync/clip/clip_endpoints.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/data/store/notes_db.h"
#include "app/data/notes/project_tree.h"
#include "app/sync/clip/clip_request.h"
#include "app/sync/clip/clip_token.h"
#include "app/sync/clip/extension_origin.h"
#include "app/sync/transport/json_answer.h"
#include "app/sync/media/media_files.h"
#include "app/sync/pairing/pending_answer.h"
#include "app/sync/exchange/row_versions.h"
#include "app/sync/sync_engine.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

Json _error(const char *code)
{
    return Json{{"error", code}};
}

// The extension of an image, from its first bytes, else its content type.
QString _imageExtension(const QByteArray &bytes, const QByteArray &contentType)
{
    // The length is tested before any byte is read, so an empty or very short body matches no
    // signature and falls through to the content type.
    const auto startsWith = [&bytes](std::initializer_list<unsigned char> signature, qsizetype at = 0) {
        if (bytes.size() < at + qsizetype(signature.size()))
            return false;
        qsizetype i = at;
        for (unsigned char expected : signature) {
            if (static_cast<unsigned char>(bytes[i++]) != expected)
                return false;
        }
        return true;
    };
    if (startsWith({137, 80, 78, 71}))
        return u".png"_s;
    if (startsWith({71, 73, 70}))
        return u".gif"_s;
    // This signature sits in two places, bytes 0 to 3 and bytes 8 to 11. The four bytes between
    // them are not compared, and a body under 12 bytes cannot match.
    if (bytes.size() >= 12 && startsWith({82, 73, 70, 70}) && startsWith({87, 69, 66, 80}, 8))
        return u".webp"_s;
    if (startsWith({255, 216, 255}))
        return u".jpg"_s;
    // Substring tests let a type with parameters match, such as "image/png; q=1". A missing or
    // unknown type ends as .jpg.
    const QByteArray type = contentType.toLower();
    if (type.contains("png"))
        return u".png"_s;
    if (type.contains("webp"))
        return u".webp"_s;
    if (type.contains("gif"))
        return u".gif"_s;
    return u".jpg"_s;
}

QString _videoExtension(const QByteArray &contentType)
{
    const QByteArray type = contentType.toLower();
    if (type.contains("webm"))
        return u".webm"_s;
    if (type.contains("quicktime") || type.contains("mov"))
        return u".mov"_s;
    return u".mp4"_s;
}

// A clipped picture, held in memory until it is stored, with the part of
// the disk budget it may take.
class ImageSink final : public HttpBodySink {
public:
    explicit ImageSink(std::shared_ptr<ClipMediaBudget::Reservation> reservation)
        : m_reservation(std::move(reservation))
    {
    }

    bool write(const char *data, qsizetype size) override
    {
        // No limit is checked here: the sink takes whatever it is given, and the cap that goes
        // with it is set in admit.
        bytes.append(data, size);
        return true;
    }
    // Counts the real size rather than the reserved one. onMedia calls it after the file is
    // written, so a failed write gives the whole reservation back.
    void commit() { m_reservation->commit(bytes.size()); }

    QByteArray bytes;

private:
    std::shared_ptr<ClipMediaBudget::Reservation> m_reservation;
};

// A clipped video on its way to disk: the bytes go to a temporary file
// beside the final one, which gets its name only once the whole body is
// in. A body that never completes (too large, a dropped connection) leaves
// nothing behind and gives its part of the disk budget back.
class VideoSink final : public HttpBodySink {
public:
    // Only names the target. open must succeed before the first write, and admit sees to that
    // before it hands the sink out.
    VideoSink(const QString &path, QString name, std::shared_ptr<ClipMediaBudget::Reservation> reservation)
        : m_file(path)
        , m_name(std::move(name))
        , m_reservation(std::move(reservation))
    {
    }

    bool open() { return m_file.open(QIODevice::WriteOnly); }
    QString errorString() const { return m_file.errorString(); }
    const QString &name() const { return m_name; }
    qint64 bytes() const { return m_bytes; }

    bool write(const char *data, qsizetype size) override
    {
        m_bytes += size;
        // A short write counts as failure, so a full disk is reported here rather than leaving a
        // video with a gap.
        return m_file.write(data, size) == size;
    }
    bool commit()
    {
        // The file must get its final name before the budget is charged. When that fails, the
        // reservation stays uncommitted and is given back with the sink.
        if (!m_file.commit())
            return false;
        m_reservation->commit(m_bytes);
        return true;
    }

private:
    QSaveFile m_file;
    QString m_name;
    std::shared_ptr<ClipMediaBudget::Reservation> m_reservation;
    qint64 m_bytes = 0;
};

// The most a body of head may bring: its declared length within cap, else
// the cap.
qint64 _mostBodyBytes(const HttpRequest &head, qint64 capBytes)
{
    bool declared = false;
    const qint64 length = head.header("content-length").toLongLong(&declared);
    // A length that is missing, malformed or negative, or a transfer encoding, says nothing
    // reliable about the size, so the whole cap is reserved. With the 20 MiB picture cap, a
    // declared 5 MiB reserves 5 MiB, a declared 30 MiB reserves 20 MiB, and a chunked body
    // reserves 20 MiB.
    if (!declared || length < 0 || head.hasHeader("transfer-encoding"))
        return capBytes;
    return std::min(length, capBytes);
}

} // namespace

ClipEndpoints::ClipEndpoints(SyncEngine &engine)
    : m_engine(engine)
{
}

ClipEndpoints::~ClipEndpoints()
{
    // Settles an open question as denied while this object still exists, because the freeSlot
    // callback made in onAuth holds a pointer to it.
    if (m_approval)
        m_approval->settle(false);
}

bool ClipEndpoints::serves(const QByteArray &path)
{
    return path == "/clip" || path == "/clip/auth" || path == "/clip/media" || path == "/clip/video" ||
           path == "/projects";
}

std::optional<HttpResponse> ClipEndpoints::preflight(const HttpRequest &request)
{
    const QByteArray origin = request.header("origin");
    if (!isExtensionOrigin(origin) || !(serves(request.path) || request.path == "/hello"))
        return std::nullopt;
    HttpResponse answer;
    answer.status = 204;
    // The extension's own origin is echoed rather than a wildcard. x-clip-token has to be listed,
    // or browsers would not send the real request with it. The answer may be cached for 600
    // seconds.
    answer.headers = {{"access-control-allow-origin", origin},
                      {"access-control-allow-methods", "GET, POST, OPTIONS"},
                      {"access-control-allow-headers", "content-type, x-clip-token"},
                      {"access-control-max-age", "600"}};
    return answer;
}

HttpResponse ClipEndpoints::corsJson(int status, const Json &body, const HttpRequest &request)
{
    HttpResponse answer = jsonAnswer(status, body);
    // For any other origin the header is left out, and a browser then keeps the answer from the
    // calling page.
    if (const QByteArray origin = request.header("origin"); isExtensionOrigin(origin))
        answer.headers.append(qMakePair(QByteArray("access-control-allow-origin"), origin));
    return answer;
}

// ---- Admission ----

QCoro::Task<HttpAdmission> ClipEndpoints::admit(HttpRequest head)
{
    HttpAdmission admission;
    admission.bodyCap = m_engine.limits().openBodyBytes;
    // This route hands the token out, so it cannot ask for it. Its method and origin are checked
    // in onAuth.
    if (head.path == "/clip/auth")
        co_return admission;
    const QString token = co_await ClipToken::ensure(m_engine.db().root());
    if (!ClipToken::matches(head.header("x-clip-token"), token)) {
        admission.refusal = corsJson(401, _error("bad-token"), head);
        co_return admission;
    }
    // Set as soon as the token matches, so the refusals below for method, budget or file trouble
    // still count as authenticated.
    admission.authenticated = true;
    const QByteArray method = head.path == "/projects" ? "GET" : "POST";
    if (head.method != method) {
        admission.refusal = corsJson(405, _error("method"), head);
        co_return admission;
    }
    if (head.path == "/clip") {
        admission.bodyCap = m_engine.limits().jsonBodyBytes;
    } else if (head.path == "/clip/media" || head.path == "/clip/video") {
        admission.bodyCap = head.path == "/clip/media" ? imageCapBytes : videoCapBytes;
        admission.overCapAnswer = corsJson(413, _error("too-large"), head);
        // The reservation is made from the head alone, so a clip that does not fit is refused
        // without its body being taken in.
        auto reserved = reserveMedia(head, admission.bodyCap);
        if (HttpResponse *refusal = std::get_if<HttpResponse>(&reserved)) {
            admission.refusal = std::move(*refusal);
            co_return admission;
        }
        // The sink becomes the owner of the reservation. Each early return below drops it, which
        // frees the bytes for other clips.
        auto reservation = std::get<std::shared_ptr<ClipMediaBudget::Reservation>>(std::move(reserved));
        if (head.path == "/clip/media") {
            admission.bodySink = std::make_shared<ImageSink>(std::move(reservation));
            co_return admission;
        }
        const QString folder = QDir(m_engine.db().root()).filePath(u"videos"_s);
        // A video is named before its first byte arrives, so its extension can come only from the
        // content type. A picture waits for its bytes and is named in onMedia.
        const QString name = newFileName(_videoExtension(head.header("content-type")));
        auto sink = std::make_shared<VideoSink>(QDir(folder).filePath(name), name, std::move(reservation));
        // The folder is created first because the temporary file is opened inside it. The order of
        // the two tests matters.
        if (!QDir().mkpath(folder) || !sink->open()) {
            qCWarning(lcSync) << "a clipped video cannot be written:" << sink->errorString();
            admission.refusal = corsJson(500, _error("internal error"), head);
            co_return admission;
        }
        admission.bodySink = std::move(sink);
    }
    co_return admission;
}

// ---- Answers ----

QCoro::Task<HttpResponse> ClipEndpoints::respond(HttpRequest request)
{
    // route takes the request by move, so the error answers below need their own copy of the head
    // to find the origin. The last two members stay empty.
    const HttpRequest head{request.method, request.path, request.headers, request.remoteAddress, {}, {}};
    try {
        co_return co_await route(std::move(request));
    } catch (const ClipRequest::Refused &refused) {
        // These two handlers send the exception's text to the client, so messages thrown as
        // Refused or WrongType must be fit to show. They stand before the general handler because
        // the first match wins.
        co_return corsJson(400, _error(refused.what()), head);
    } catch (const ClipRequest::WrongType &wrong) {
        co_return corsJson(500, _error(wrong.what()), head);
    } catch (const std::exception &error) {
        // Store and file failures may name paths: they stay in the log.
        qCWarning(lcSync) << "a clipper request failed:" << error.what();
        co_return corsJson(500, _error("internal error"), head);
    }
}

QCoro::Task<HttpResponse> ClipEndpoints::route(HttpRequest request)
{
    if (request.path == "/clip/auth")
        co_return co_await onAuth(std::move(request));
    if (request.path == "/clip")
        co_return co_await onClip(std::move(request));
    if (request.path == "/clip/media")
        co_return onMedia(request);
    if (request.path == "/clip/video")
        co_return onVideo(request);
    // Whatever is not matched above is answered as "/projects", so callers must check serves
    // first.
    co_return co_await onProjects(std::move(request));
}

QCoro::Task<HttpResponse> ClipEndpoints::onAuth(HttpRequest request)
{
    if (request.method != "POST")
        co_return corsJson(405, _error("method"), request);
    const QByteArray originHeader = request.header("origin");
    // Answered without the cross-origin header, since the origin is not an extension's.
    if (!isExtensionOrigin(originHeader))
        co_return jsonAnswer(403, _error("forbidden"));
    if (!m_engine.onClipAuth)
        co_return corsJson(403, _error("unsupported"), request);
    const QString origin = QString::fromUtf8(originHeader);
    // One question is open at a time. A second extension is told "busy", while a repeated request
    // from the same origin skips the asking and waits for the same answer.
    if (m_approval && m_approvalOrigin != origin)
        co_return corsJson(409, _error("busy"), request);
    QPointer<PendingAnswer> approval = m_approval;
    if (!approval) {
        auto ask = [callback = m_engine.onClipAuth, origin] { return callback(origin); };
        // Each question takes the next number. If question 1 frees its slot after question 2 was
        // asked, m_asked is 2 and not 1, so the newer question stays in place.
        auto freeSlot = [this, asked = ++m_asked] {
            if (m_asked == asked)
                m_approval.clear();
        };
        m_approvalOrigin = origin;
        approval = PendingAnswer::ask(&m_engine, ask, m_engine.limits().clipApprovalTimeoutMs, freeSlot);
        // A question that is already answered is not kept, or it would hold the slot and later
        // requests would receive its old answer.
        if (approval && !approval->answer())
            m_approval = approval;
    }
    if (!co_await PendingAnswer::wait(approval))
        co_return corsJson(403, _error("denied"), request);
    const QString token = co_await ClipToken::ensure(m_engine.db().root());
    co_return corsJson(200, Json{{"ok", true}, {"token", token.toStdString()}}, request);
}

QCoro::Task<HttpResponse> ClipEndpoints::onClip(HttpRequest request)
{
    // Throws Refused or WrongType for a bad body, before the database is touched. respond turns
    // these into answers.
    const ClipRequest clip = ClipRequest::parse(request.body);
    NotesDb &db = m_engine.db();
    CreateDocOptions options;
    if (const QString uuid = clip.projectUuid.trimmed(); !uuid.isEmpty()) {
        // An unknown project does not fail the clip: the option stays unset, the document is
        // created without it, and project_uuid in the answer is null.
        if (const std::optional<Project> project = co_await db.projectByUuid(uuid))
            options.projectUuid = project->uuid;
    }
    const Note note = co_await db.createDoc(clip.toMarkdown(QDateTime::currentDateTime()), options);
    m_engine.notifyChanged();
    Json answer{{"ok", true}, {"uuid", note.uuid.toStdString()}, {"title", note.title.toStdString()}};
    answer["project_uuid"] = options.projectUuid ? Json(options.projectUuid->toStdString()) : Json(nullptr);
    co_return corsJson(200, answer, request);
}

HttpResponse ClipEndpoints::onMedia(const HttpRequest &request)
{
    // The sink from admit is the only carrier of the picture's bytes and budget. Without it
    // nothing may be stored, so the request fails.
    auto *sink = dynamic_cast<ImageSink *>(request.bodySink.get());
    if (!sink)
        throw std::logic_error("a clipped picture arrived without its budget");
    const QByteArray &bytes = sink->bytes;
    if (bytes.isEmpty())
        return corsJson(400, _error("empty"), request);
    const QString name = newFileName(_imageExtension(bytes, request.header("content-type")));
    // The generated name must pass the sync code's own check for media names before anything is
    // written under it.
    if (!RowVersions::isMediaName(name))
        return corsJson(500, _error("bad-name"), request);
    if (const Result<void> written = MediaFiles::write(m_engine.db().root(), name, bytes); !written)
        throw std::runtime_error(written.error().message.toStdString());
    sink->commit();
    return corsJson(200, Json{{"ok", true}, {"name", name.toStdString()}}, request);
}

HttpResponse ClipEndpoints::onVideo(const HttpRequest &request)
{
    auto *sink = dynamic_cast<VideoSink *>(request.bodySink.get());
    if (!sink)
        throw std::logic_error("a clipped video arrived without its file");
    if (sink->bytes() == 0)
        return corsJson(400, _error("empty"), request); // the empty file goes with the sink
    if (!sink->commit())
        throw std::runtime_error(sink->errorString().toStdString());
    return corsJson(200, Json{{"ok", true}, {"name", sink->name().toStdString()}}, request);
}

QCoro::Task<HttpResponse> ClipEndpoints::onProjects(HttpRequest request)
{
    const QList<Project> projects = co_await m_engine.db().listProjects(false);
    Json list = Json::array();
    for (const ProjectTreeNode &node : ProjectTree::flatten(projects)) {
        // "name" carries the node's path from the flattened tree and "short_name" the project's
        // own name. parent_uuid is left out, not null, for a project without a parent.
        Json entry{{"uuid", node.project.uuid.toStdString()},
                   {"name", node.path.toStdString()},
                   {"short_name", node.project.name.toStdString()}};
        if (!node.project.parentUuid.isEmpty())
            entry["parent_uuid"] = node.project.parentUuid.toStdString();
        entry["depth"] = node.depth;
        list.push_back(entry);
    }
    co_return corsJson(200, Json{{"projects", list}}, request);
}

std::variant<std::shared_ptr<ClipMediaBudget::Reservation>, HttpResponse>
ClipEndpoints::reserveMedia(const HttpRequest &head, qint64 capBytes)
{
    // The day is taken in local time, so the daily total starts again at local midnight.
    const QDate today = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs()).date();
    auto reserved = m_budget.reserve(_mostBodyBytes(head, capBytes), m_engine.limits().clipMedia,
                                     ClipMediaBudget::diskOf(m_engine.db().root()), today);
    if (reserved)
        return std::move(reserved).value();
    const Error &error = reserved.error();
    qCInfo(lcSync) << "a clipped file was refused:" << error.message;
    const int status = error.code == u"disk-full"_s ? 507 : 429;
    return corsJson(status, _error(error.code.toLatin1().constData()), head);
}

QString ClipEndpoints::newFileName(const QString &extension)
{
    // The random part, 0 to 999998, keeps apart clips stored in the same millisecond. With the
    // clock at 5000 and a draw of 42, a picture becomes "clip_5000_42.png".
    return u"clip_"_s + QString::number(Clock::instance().nowMs()) + u'_' +
           QString::number(QRandomGenerator::global()->bounded(999999)) + extension;
}
