// The first full sync of a library of 10,000 notes and 200 media files
// between two sync devices (each a process of its own) on loopback, beside
// curl moving the same bytes the same way in the same run; and a second
// sync with nothing changed, beside the first.
//
// Each round starts two fresh devices: A holds the library, B is empty.
// B syncs with A: it sends its manifest, receives A's answer with the
// 10,000 rows and applies them, then fetches the 200 media files one GET
// after another, writing them in batches of 64 (each batch flushed to disk in
// one pass before its files are renamed into place, then one folder sync);
// the device reports the exchange's own time. B then syncs with A again,
// with nothing changed: both devices read every row's uuid, version and
// kept fingerprint, and compare the 10,000 summaries.
//
// The anchor, in the same round: the bench asks A for the same answer B
// received (B's manifest of an empty library, signed as B) and lays the
// exchange's JSON bodies (that manifest and its answer) and copies of the
// 200 media files into a folder served by a plain static file server the
// bench runs on loopback (the project's HTTP server, answering every GET
// with the file, connections kept alive as the sync service keeps them).
// curl then fetches the two bodies and the 200 files as separate GETs over
// one connection, in the exchange's order, each written to /dev/null; its
// figure is the sum of its own transfer times. Both throughputs are the
// same bytes (the bodies uncompressed and the files) over each side's time.
//
//     bench_sync
//
// Goals: sync throughput at least 50% of curl's; the second sync at most
// 2% of the first. Verdicts on the medians of five rounds.

#include "app/data/ids.h"
#include "app/sync/http_client.h"
#include "app/sync/http_server.h"
#include "app/sync/media_files.h"
#include "app/sync/sync_engine.h"
#include "bench/bench_summary.h"
#include "tests/sync/device_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

constexpr int noteCount = 10000;
constexpr int mediaCount = 200;
constexpr int mediaBytes = 64 * 1024;
constexpr int rounds = 5;

QString mediaName(int i)
{
    return u"m%1.png"_s.arg(i);
}

// Fills the device with the library in a few statements.
void fillLibrary(DeviceProcess &device)
{
    const QString sql = uR"(
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
        INSERT INTO notes(uuid, kind, title, excerpt, text, content, created_at, updated_at, hlc, rev)
        SELECT '00000000-0000-4000-8000-' || substr('000000000000' || i, -12), 'doc', 'Note ' || i, 'Body of note ' || i,
               'Body of note ' || i || ' ' || hex(randomblob(150)),
               '# Note ' || i || char(10) || char(10) || 'Body ' || hex(randomblob(150)) ||
                   CASE WHEN i < %2 THEN char(10) || '![p](images/m' || i || '.png)' ELSE '' END,
               1700000000000 + i, 1700000000000 + i, (1700000000000 + i) || '-0000-' || '%3', 1
        FROM n)"_s.arg(noteCount - 1).arg(mediaCount).arg(device.id());
    device.sql(sql);
    const QByteArray file = QByteArray("media bytes ").repeated(mediaBytes / 12 + 1).left(mediaBytes);
    for (int i = 0; i < mediaCount; ++i)
        device.send(Json{{"cmd", "writeMedia"},
                         {"name", mediaName(i).toStdString()},
                         {"base64", file.toBase64().toStdString()}});
}

// The manifest B sends in its first exchange: an empty library, no group
// yet, A as its one trusted device.
Json emptyManifest(const DeviceProcess &b, const DeviceProcess &a)
{
    Json member = Json::object();
    member["peer_id"] = a.id().toStdString();
    member["name"] = "";
    member["trusted_at"] = 1;
    member["removed_at"] = nullptr;
    member["last_host"] = nullptr;
    Json manifest = Json::object();
    manifest["device"] = b.id().toStdString();
    manifest["device_name"] = ("Device " + b.id().left(4)).toStdString();
    manifest["mesh_peers"] = Json::array({member});
    for (const char *kind : {"notes", "projects", "memory_scenes", "memory_items", "annotations"})
        manifest[kind] = Json::array();
    return manifest;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Lays the exchange's bodies and media into folder; the paths to fetch in
// the exchange's order and the bytes they hold.
std::pair<QStringList, qint64> layOutExchange(DeviceProcess &a, const DeviceProcess &b, const QString &secret,
                                              const QString &folder)
{
    const QByteArray manifest = WireJson::dump(emptyManifest(b, a));
    HttpClient client(RequestSigner{secret, b.id()});
    QUrl url(u"http://127.0.0.1/manifest"_s);
    url.setPort(a.port());
    const HttpResult answer = QCoro::waitFor(
        client.send("POST", url, "application/json", manifest, 60000, SyncEngine::Limits{}.jsonBodyBytes));
    if (answer.status != 200) {
        std::fprintf(stderr, "the manifest was answered %d\n", answer.status);
        std::exit(1);
    }
    writeFile(QDir(folder).filePath(u"manifest.json"_s), manifest);
    writeFile(QDir(folder).filePath(u"answer.json"_s), answer.body);
    QStringList paths{u"/manifest.json"_s, u"/answer.json"_s};
    qint64 bytes = manifest.size() + answer.body.size();
    for (int i = 0; i < mediaCount; ++i) {
        const QString source = *MediaFiles::pathOf(a.root(), mediaName(i));
        QFile::copy(source, QDir(folder).filePath(mediaName(i)));
        paths.append(u"/"_s + mediaName(i));
        bytes += QFileInfo(source).size();
    }
    return {paths, bytes};
}

// A plain static file server on loopback: every GET answers the file of
// that name in the folder.
class StaticServer {
public:
    explicit StaticServer(QString folder)
        : m_folder(std::move(folder))
        , m_server(HttpServer::Handlers{
              [](HttpRequest) -> QCoro::Task<HttpAdmission> { co_return HttpAdmission{}; },
              [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
                  HttpResponse response;
                  response.filePath = QDir(m_folder).filePath(QString::fromUtf8(request.path.mid(1)));
                  if (!QFileInfo(response.filePath).isFile()) {
                      response.status = 404;
                      response.filePath.clear();
                  }
                  co_return response;
              }})
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "the static server cannot listen\n");
            std::exit(1);
        }
    }

    quint16 port() const { return m_server.port(); }

private:
    QString m_folder;
    HttpServer m_server;
};

// curl's own transfer times in ms, summed, for GETs of the paths in order
// over one connection. The event loop runs meanwhile: the server is ours.
double curlMs(const StaticServer &server, const QStringList &paths)
{
    QStringList arguments{u"-s"_s, u"-w"_s, u"%{time_total}\\n"_s};
    for (const QString &path : paths)
        arguments << u"-o"_s << u"/dev/null"_s << u"http://127.0.0.1:%1%2"_s.arg(server.port()).arg(path);
    QProcess curl;
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    curl.start(u"curl"_s, arguments);
    loop.exec();
    double total = 0;
    int transfers = 0;
    for (const QByteArray &line : curl.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty()) {
            total += line.toDouble() * 1000.0;
            ++transfers;
        }
    }
    if (curl.exitCode() != 0 || transfers != paths.size()) {
        std::fprintf(stderr, "curl ended with %d after %d transfers\n", curl.exitCode(), transfers);
        std::exit(1);
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<double> syncMbps, curlMbps, firstMs, secondMs, anchorMs, secondShare;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir dir;
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        DeviceProcess a(dir.filePath(u"a"_s));
        DeviceProcess b(dir.filePath(u"b"_s));
        fillLibrary(a);
        const QString secret = newSecret();
        a.call(Json{{"cmd", "trust"}, {"peer", b.id().toStdString()}, {"secret", secret.toStdString()}});
        b.call(Json{{"cmd", "trust"}, {"peer", a.id().toStdString()}, {"secret", secret.toStdString()}});

        const Json first = b.syncWith(a);
        const Json second = b.syncWith(a);
        if (first["pulled"] != noteCount || first["media"] != mediaCount) {
            std::fprintf(stderr, "the first sync moved %s\n", first.dump().c_str());
            return 1;
        }
        const QString served = dir.filePath(u"served"_s);
        QDir().mkpath(served);
        const auto [paths, bytes] = layOutExchange(a, b, secret, served);
        const StaticServer server(served);
        const double curl = curlMs(server, paths);

        const double syncMs = first["ms"].get<double>();
        firstMs.push_back(syncMs);
        secondMs.push_back(second["ms"].get<double>());
        anchorMs.push_back(curl);
        secondShare.push_back(100.0 * second["ms"].get<double>() / syncMs);
        syncMbps.push_back(bytes / 1e6 / (syncMs / 1000.0));
        curlMbps.push_back(bytes / 1e6 / (curl / 1000.0));
        std::printf("round %d: %.1f MB, sync %.0f ms, curl %.1f ms, second sync %.0f ms\n", round + 1, bytes / 1e6,
                    syncMs, curl, second["ms"].get<double>());
        std::fflush(stdout);
    }
    const std::optional<Summary> sync = summarise(syncMbps);
    const std::optional<Summary> curl = summarise(curlMbps);
    const std::optional<Summary> share = summarise(secondShare);
    printRow("first sync", sync, 18, "MB/s");
    printRow("curl, same bytes", curl, 18, "MB/s");
    printRow("first sync", summarise(firstMs), 18, "ms");
    printRow("curl, same bytes", summarise(anchorMs), 18, "ms");
    printRow("second sync", summarise(secondMs), 18, "ms");
    printRow("second / first", share, 18, "%");
    const double ratio = sync->median / curl->median;
    std::printf("verdict: sync at %.1f%% of curl's throughput (goal >= 50%%): %s\n", 100.0 * ratio,
                ratio >= 0.5 ? "met" : "missed");
    std::printf("verdict: second sync at %.2f%% of the first (goal <= 2%%): %s\n", share->median,
                share->median <= 2.0 ? "met" : "missed");
    return 0;
}
