// The first full sync of a library of 10,000 notes and 200 media files
// between two sync devices (each a process of its own) on loopback, beside
// curl moving the same number of bytes over loopback from the same HTTP
// service in the same run; and a second sync with nothing changed, beside
// the first.
//
// Each round starts two fresh devices: A holds the library, B is empty.
// B syncs with A (the manifest, 10,000 rows received and applied, 200 media
// files fetched and written); the device reports the exchange's own time.
// The bytes moved are the rows' JSON plus the media files. curl then
// fetches one file of that size from A's service (a signed GET of the media
// route, written to /dev/null) and reports its own transfer time. Then B
// syncs with A again.
//
//     bench_sync
//
// Goals: sync throughput at least 50% of curl's; the second sync at most 2%
// of the first. Verdicts on the medians of five rounds.

#include "app/data/ids.h"
#include "app/sync/request_signing.h"
#include "bench/bench_summary.h"
#include "tests/sync/device_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

constexpr int noteCount = 10000;
constexpr int mediaCount = 200;
constexpr int mediaBytes = 64 * 1024;
constexpr int rounds = 5;

// Fills the device with the library in a few statements.
qint64 fillLibrary(DeviceProcess &device)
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
                         {"name", u"m%1.png"_s.arg(i).toStdString()},
                         {"base64", file.toBase64().toStdString()}});
    const qint64 rowBytes = qint64(device.rows("notes").dump().size());
    return rowBytes + qint64(mediaCount) * mediaBytes;
}

// curl's own transfer time in ms for one signed GET of the named file.
double curlMs(DeviceProcess &server, const QString &peerId, const QString &secret, const QString &name)
{
    const QString path = u"/media/"_s + name;
    const qint64 slot = RequestSigning::timeSlot();
    QProcess curl;
    curl.start(u"curl"_s, {u"-s"_s, u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{time_total}"_s,
                           u"-H"_s, u"x-device: "_s + peerId, u"-H"_s, u"x-slot: "_s + QString::number(slot),
                           u"-H"_s, u"x-auth: "_s + RequestSigning::authToken(secret, u"GET"_s, path, slot),
                           u"http://127.0.0.1:%1%2"_s.arg(server.port()).arg(path)});
    curl.waitForFinished(120000);
    return curl.readAllStandardOutput().toDouble() * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<double> syncMbps, curlMbps, firstMs, secondMs, secondShare;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir dir;
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        DeviceProcess a(dir.filePath(u"a"_s));
        DeviceProcess b(dir.filePath(u"b"_s));
        const qint64 bytes = fillLibrary(a);
        const QString secret = newSecret();
        a.call(Json{{"cmd", "trust"}, {"peer", b.id().toStdString()}, {"secret", secret.toStdString()}});
        b.call(Json{{"cmd", "trust"}, {"peer", a.id().toStdString()}, {"secret", secret.toStdString()}});

        const Json first = b.syncWith(a);
        const Json second = b.syncWith(a);
        if (first["pulled"] != noteCount || first["media"] != mediaCount) {
            std::fprintf(stderr, "the first sync moved %s\n", first.dump().c_str());
            return 1;
        }
        a.call(Json{{"cmd", "writeMedia"},
                    {"name", "blob.bin"},
                    {"base64", QByteArray(bytes, 'x').toBase64().toStdString()}});
        const double curl = curlMs(a, b.id(), secret, u"blob.bin"_s);
        const double syncMs = first["ms"].get<double>();
        firstMs.push_back(syncMs);
        secondMs.push_back(second["ms"].get<double>());
        secondShare.push_back(100.0 * second["ms"].get<double>() / syncMs);
        syncMbps.push_back(bytes / 1e6 / (syncMs / 1000.0));
        curlMbps.push_back(bytes / 1e6 / (curl / 1000.0));
        std::printf("round %d: %.1f MB, sync %.0f ms, curl %.1f ms, second sync %.0f ms\n", round + 1, bytes / 1e6,
                    syncMs, curl, second["ms"].get<double>());
    }
    const std::optional<Summary> sync = summarise(syncMbps);
    const std::optional<Summary> curl = summarise(curlMbps);
    const std::optional<Summary> share = summarise(secondShare);
    printRow("first sync", sync, 18, "MB/s");
    printRow("curl, same bytes", curl, 18, "MB/s");
    printRow("first sync", summarise(firstMs), 18, "ms");
    printRow("second sync", summarise(secondMs), 18, "ms");
    printRow("second / first", share, 18, "%");
    const double ratio = sync->median / curl->median;
    std::printf("verdict: sync at %.1f%% of curl's throughput (goal >= 50%%): %s\n", 100.0 * ratio,
                ratio >= 0.5 ? "met" : "missed");
    std::printf("verdict: second sync at %.2f%% of the first (goal <= 2%%): %s\n", share->median,
                share->median <= 2.0 ? "met" : "missed");
    return 0;
}
