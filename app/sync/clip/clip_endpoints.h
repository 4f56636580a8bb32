#pragma once

#include "app/sync/clip/clip_media_budget.h"
#include "app/sync/transport/http_message.h"
#include "app/sync/exchange/wire_json.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <variant>
#include <qcoro/qcorotask.h>

class PendingAnswer;
class SyncEngine;

// The browser web clipper's routes on the sync service: "/clip/auth" hands
// the clip token to an extension the user approves, "/clip" files a page as
// a Markdown document, "/clip/media" and "/clip/video" store an image or a
// video, "/projects" lists the Spaces. The others need the clip token in
// "x-clip-token", checked before the method and before any of the body is
// read. Browsers call across origins: answers name the extension's origin
// (see extension_origin.h), and OPTIONS gets the preflight answer. Pictures
// and videos are refused before their body when the disk budget
// (ClipMediaBudget) cannot take them: 507 {"error": "disk-full"} or
// 429 {"error": "daily-limit"}.
class ClipEndpoints {
public:
    static constexpr qint64 imageCapBytes = 20LL * 1024 * 1024;
    static constexpr qint64 videoCapBytes = 150LL * 1024 * 1024;

    explicit ClipEndpoints(SyncEngine &engine);
    ~ClipEndpoints();

    // One of the five clipper routes.
    static bool serves(const QByteArray &path);
    // The 204 answer to a preflight from an extension for a clipper route
    // or "/hello"; nothing for any other OPTIONS request.
    static std::optional<HttpResponse> preflight(const HttpRequest &request);
    // A JSON answer that names the request's origin when it is an
    // extension's.
    static HttpResponse corsJson(int status, const WireJson::Json &body, const HttpRequest &request);

    // Before the body: the token and the method, the body's cap, and where a
    // video goes.
    QCoro::Task<HttpAdmission> admit(HttpRequest head);
    QCoro::Task<HttpResponse> respond(HttpRequest request);

private:
    QCoro::Task<HttpResponse> route(HttpRequest request);
    QCoro::Task<HttpResponse> onAuth(HttpRequest request);
    QCoro::Task<HttpResponse> onClip(HttpRequest request);
    HttpResponse onMedia(const HttpRequest &request);
    HttpResponse onVideo(const HttpRequest &request);
    QCoro::Task<HttpResponse> onProjects(HttpRequest request);
    // A new file name for a clipped file with extension.
    static QString newFileName(const QString &extension);
    // Sets aside what a picture or video of head may write; the refusal
    // when the budget cannot take it.
    std::variant<std::shared_ptr<ClipMediaBudget::Reservation>, HttpResponse> reserveMedia(const HttpRequest &head,
                                                                                            qint64 capBytes);

    SyncEngine &m_engine;
    ClipMediaBudget m_budget;
    QPointer<PendingAnswer> m_approval;
    QString m_approvalOrigin;
    quint64 m_asked = 0;
};
