// The first full sync of a library between two sync devices (each a process
// of its own) on loopback, beside its floor measured in the same run; and a
// second sync with nothing changed, beside the first.
//
// Each round starts two fresh devices: A holds the library (notes, a fifth
// of them tagged, 200 of them naming a 64 KiB picture, Spaces and
// annotations), B is empty. B syncs with A: it sends its manifest, receives
// A's answer a batch at a time and applies it while the rest arrives,
// fetching the pictures of the notes it writes on the way; the device
// reports the exchange's own time. The peak resident memory of each device
// process during that sync is read from the kernel (its high-water mark,
// reset just before), beside its resident memory at rest before it. B then
// syncs with A again, with nothing changed.
//
// The floor, in the same round, is measured after both device processes
// have ended (B would otherwise still be filling its search index with the
// notes it received, taking a core from the floor's SQLite part). It is the
// sum of three parts, each doing only what the sync cannot avoid:
//   - SQLite: the plain C API writing the same rows (read from A's file
//     beforehand) into a fresh library file with the same schema, indexes
//     and triggers, as the application opens it (write-ahead log, secure
//     delete), in one transaction with statements prepared once, its new
//     notes left to the search index's background fill as the sync leaves
//     them (neither side times that fill);
//   - transfer: curl fetching the same bytes over one kept-alive connection
//     from a plain static file server on loopback: B's manifest, A's answer
//     to it (uncompressed) and the 200 pictures, as separate GETs;
//   - media: the 200 pictures written with the same durability as the sync
//     writes them (each written to a temporary file and flushed, renamed
//     into place, one folder sync per 64 files).
//
//     bench_sync [--notes N] [--rounds R] [--batch-rows N]
//
// Without --notes, two sizes: 10,000 notes (5 rounds) and 100,000 notes
// (3 rounds). Goals: the first sync at most 1.5x its floor at each size; at
// 100,000 notes each device's peak memory under 300 MB, and at most 1.3x its
// peak at 10,000 notes (what a device holds is bounded by the batch, not the
// library); the second sync at most 2% of the first. Verdicts on the
// medians.

#include "app/data/store/ids.h"
#include "app/data/store/notes_db.h"
#include "app/sync/transport/http_client.h"
#include "app/sync/transport/http_server.h"
#include "app/sync/media/media_files.h"
#include "app/sync/sync_engine.h"
#include "bench/bench_summary.h"
#include "tests/sync/device_process.h"
#include "tests/sync/generated_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

constexpr int mediaCount = 200;
constexpr int mediaBytes = 64 * 1024;
constexpr int mediaPerSync = 64;
constexpr double floorGoal = 1.5;
constexpr double memoryGoalMb = 300;
constexpr double secondGoalPercent = 2;
constexpr double peakGrowthGoal = 1.3;

[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::exit(1);
}

GeneratedLibrary::Shape shapeOf(int notes)
{
    return GeneratedLibrary::Shape{notes, mediaCount, mediaBytes, notes / 100, notes / 10, u"0000000a"_s};
}

// ---- The SQLite part of the floor ----

using Value = std::variant<std::monostate, sqlite3_int64, double, std::string>;
using Row = std::vector<Value>;

struct Table {
    std::string insert;
    std::vector<Row> rows;
};

void check(sqlite3 *db, int code, const char *what)
{
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        fail(what, QString::fromUtf8(sqlite3_errmsg(db)));
}

std::vector<Row> readRows(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), "prepare");
    std::vector<Row> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Row &row = rows.emplace_back();
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_NULL:
                row.emplace_back();
                break;
            case SQLITE_INTEGER:
                row.emplace_back(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(statement, i));
                break;
            default:
                row.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)),
                                             size_t(sqlite3_column_bytes(statement, i))));
            }
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

void bindRow(sqlite3_stmt *statement, const Row &row, size_t columns)
{
    for (size_t i = 0; i < columns; ++i) {
        const int place = int(i) + 1;
        if (const auto *number = std::get_if<sqlite3_int64>(&row[i]))
            sqlite3_bind_int64(statement, place, *number);
        else if (const auto *real = std::get_if<double>(&row[i]))
            sqlite3_bind_double(statement, place, *real);
        else if (const auto *text = std::get_if<std::string>(&row[i]))
            sqlite3_bind_text(statement, place, text->data(), int(text->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(statement, place);
    }
}

const char *noteColumns = "uuid, kind, doc_format, memo_status, title, excerpt, text, doc, content, content_hash, "
                          "created_at, updated_at, hlc, rev, pinned, audio, duration_ms, deleted_at, project_uuid";
constexpr size_t noteColumnCount = 19;

// The rows B receives, as A holds them: notes (the last value their tags,
// joined by a unit separator), Spaces, annotations.
struct Library {
    std::vector<Row> notes;
    std::vector<Row> projects;
    std::vector<Row> annotations;
};

Library readLibrary(const QString &path)
{
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), "open");
    Library library;
    const std::string notes = std::string("SELECT ") + noteColumns +
                              ", (SELECT group_concat(name, char(31)) FROM note_tags WHERE note_id = notes.id) "
                              "FROM notes";
    library.notes = readRows(db, notes.c_str());
    library.projects = readRows(db, "SELECT uuid, name, parent_uuid, brief, status, main_doc_uuid, workspace_path, "
                                    "created_at, updated_at, hlc, rev, deleted_at FROM projects");
    library.annotations = readRows(db, "SELECT uuid, note_uuid, quote, prefix, suffix, color, comment, created_at, "
                                       "updated_at, deleted_at FROM annotations");
    sqlite3_close(db);
    return library;
}

sqlite3_stmt *prepare(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), "prepare");
    return statement;
}

void runInsert(sqlite3 *db, sqlite3_stmt *statement, const Row &row, size_t columns)
{
    sqlite3_reset(statement);
    bindRow(statement, row, columns);
    check(db, sqlite3_step(statement), "insert");
}

// Writes the library into the empty library file at path in one
// transaction; its time in ms.
double sqliteFloorMs(const QString &path, const Library &library)
{
    QElapsedTimer elapsed;
    elapsed.start();
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
    check(db, sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), "wal");
    check(db, sqlite3_exec(db, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr), "secure delete");
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), "begin");
    // As the store's batches do: new notes are left to the search index's
    // background fill rather than indexed statement by statement.
    check(db,
          sqlite3_exec(db, "UPDATE search_index_mark SET through = (SELECT COALESCE(MAX(id), 0) FROM notes)", nullptr,
                       nullptr, nullptr),
          "defer the index");
    sqlite3_stmt *note = prepare(db, std::string("INSERT INTO notes(") + noteColumns +
                                         ", sync_hlc) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?13)");
    sqlite3_stmt *tag = prepare(db, "INSERT OR IGNORE INTO note_tags(note_id, name) VALUES (?, ?)");
    for (const Row &row : library.notes) {
        runInsert(db, note, row, noteColumnCount);
        const auto *tags = std::get_if<std::string>(&row[noteColumnCount]);
        if (!tags)
            continue;
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (const QByteArray &name : QByteArray::fromStdString(*tags).split('\x1f')) {
            sqlite3_reset(tag);
            sqlite3_bind_int64(tag, 1, id);
            sqlite3_bind_text(tag, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            check(db, sqlite3_step(tag), "tag");
        }
    }
    sqlite3_stmt *project = prepare(db, "INSERT INTO projects(uuid, name, parent_uuid, brief, status, main_doc_uuid, "
                                        "workspace_path, created_at, updated_at, hlc, rev, deleted_at, sync_hlc) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?10)");
    for (const Row &row : library.projects)
        runInsert(db, project, row, 12);
    sqlite3_stmt *annotation = prepare(db, "INSERT INTO annotations(uuid, note_uuid, quote, prefix, suffix, color, "
                                           "comment, created_at, updated_at, deleted_at) VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const Row &row : library.annotations)
        runInsert(db, annotation, row, 10);
    for (sqlite3_stmt *statement : {note, tag, project, annotation})
        sqlite3_finalize(statement);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
    return elapsedMs(elapsed);
}

// ---- The media part of the floor ----

void syncFolder(const QString &folder)
{
    const int fd = ::open(folder.toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::fsync(fd) != 0)
        fail("cannot sync folder", folder);
    ::close(fd);
}

// The pictures written into folder as the sync writes them; the time in ms.
double mediaFloorMs(const QString &folder, const QByteArray &bytes)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (int first = 0; first < mediaCount; first += mediaPerSync) {
        std::vector<std::pair<QByteArray, QByteArray>> staged;
        for (int i = first; i < std::min(mediaCount, first + mediaPerSync); ++i) {
            const QByteArray path = QDir(folder).filePath(u"m%1.png"_s.arg(i)).toUtf8();
            const QByteArray temporary = path + ".part";
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                fail("cannot write", QString::fromUtf8(temporary));
            staged.emplace_back(temporary, path);
            ::fdatasync(fd);
            ::close(fd);
        }
        for (const auto &[temporary, path] : staged)
            ::rename(temporary.constData(), path.constData());
        syncFolder(folder);
    }
    return elapsedMs(elapsed);
}

// ---- The transfer part of the floor ----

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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write", path);
}

// Lays the exchange's bodies and media into folder; the paths to fetch in
// the exchange's order and the bytes they hold.
std::pair<QStringList, qint64> layOutExchange(DeviceProcess &a, const DeviceProcess &b, const QString &secret,
                                              const QString &folder, const GeneratedLibrary::Shape &shape)
{
    const QByteArray manifest = WireJson::dump(emptyManifest(b, a));
    HttpClient client(RequestSigner{secret, b.id()});
    QUrl url(u"http://127.0.0.1/manifest"_s);
    url.setPort(a.port());
    const HttpResult answer =
        QCoro::waitFor(client.send("POST", url, "application/json", manifest, 600000, qint64(4) << 30));
    if (answer.status != 200)
        fail("the manifest was answered", QString::number(answer.status));
    writeFile(QDir(folder).filePath(u"manifest.json"_s), manifest);
    writeFile(QDir(folder).filePath(u"answer.json"_s), answer.body);
    QStringList paths{u"/manifest.json"_s, u"/answer.json"_s};
    qint64 bytes = manifest.size() + answer.body.size();
    for (int i = 0; i < mediaCount; ++i) {
        const QString name = GeneratedLibrary::mediaName(shape, i);
        const QString source = *MediaFiles::pathOf(a.root(), name);
        QFile::copy(source, QDir(folder).filePath(name));
        paths.append(u"/"_s + name);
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
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            fail("the static server cannot listen");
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
    if (curl.exitCode() != 0 || transfers != paths.size())
        fail("curl failed after transfers:", QString::number(transfers));
    return total;
}

// ---- One size ----

// Options of both devices (--batch-rows N when given).
QStringList deviceOptions;

struct Figures {
    std::vector<double> first, second, floor, sqlite, curl, media, restA, restB, peakA, peakB, secondShare, ratio;
};

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

void runRound(int notes, Figures &figures, int round)
{
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const GeneratedLibrary::Shape shape = shapeOf(notes);
    // An empty library file made the way every library is made.
    const QString emptyFile = dir.filePath(u"empty.db"_s);
    {
        DeviceProcess fresh(dir.filePath(u"fresh"_s));
        fresh.sql(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        QFile::copy(QDir(fresh.root()).filePath(QString::fromLatin1(NotesDb::fileName)), emptyFile);
    }
    auto a = std::make_unique<DeviceProcess>(dir.filePath(u"a"_s), deviceOptions);
    auto b = std::make_unique<DeviceProcess>(dir.filePath(u"b"_s), deviceOptions);
    for (DeviceProcess *device : {a.get(), b.get()})
        device->setHungMs(30 * 60 * 1000);
    GeneratedLibrary::fill(*a, shape);
    const QString secret = newSecret();
    a->call(Json{{"cmd", "trust"}, {"peer", b->id().toStdString()}, {"secret", secret.toStdString()}});
    b->call(Json{{"cmd", "trust"}, {"peer", a->id().toStdString()}, {"secret", secret.toStdString()}});

    const double restA = mb(a->residentBytes());
    const double restB = mb(b->residentBytes());
    a->resetPeakMemory();
    b->resetPeakMemory();
    const Json first = b->syncWith(*a);
    const double peakA = mb(a->peakMemoryBytes());
    const double peakB = mb(b->peakMemoryBytes());
    const int rows = notes + shape.projects + shape.annotations;
    if (first["pulled"] != rows || first["media"] != mediaCount)
        fail("the first sync moved", QString::fromStdString(first.dump()));
    const Json second = b->syncWith(*a);
    const QString served = dir.filePath(u"served"_s);
    QDir().mkpath(served);
    const auto [paths, bytes] = layOutExchange(*a, *b, secret, served, shape);
    const QString libraryFile = QDir(a->root()).filePath(QString::fromLatin1(NotesDb::fileName));
    // Both devices end before the floor is measured: none of their
    // background work runs beside it.
    a.reset();
    b.reset();

    // The floor's three parts.
    const Library library = readLibrary(libraryFile);
    const double sqlite = sqliteFloorMs(emptyFile, library);
    const StaticServer server(served);
    const double curl = curlMs(server, paths);
    const QString written = dir.filePath(u"written"_s);
    QDir().mkpath(written);
    const double media =
        mediaFloorMs(written, QByteArray("media bytes ").repeated(mediaBytes / 12 + 1).left(mediaBytes));

    const double firstMs = first["ms"].get<double>();
    const double secondMs = second["ms"].get<double>();
    const double floor = sqlite + curl + media;
    figures.first.push_back(firstMs);
    figures.second.push_back(secondMs);
    figures.sqlite.push_back(sqlite);
    figures.curl.push_back(curl);
    figures.media.push_back(media);
    figures.floor.push_back(floor);
    figures.ratio.push_back(firstMs / floor);
    figures.restA.push_back(restA);
    figures.restB.push_back(restB);
    figures.peakA.push_back(peakA);
    figures.peakB.push_back(peakB);
    figures.secondShare.push_back(100.0 * secondMs / firstMs);
    std::printf("  round %d: %.1f MB moved; first sync %.0f ms (floor %.0f: SQLite %.0f + curl %.0f + media %.0f), "
                "peak A %.0f MB (at rest %.0f), B %.0f MB (at rest %.0f); second sync %.0f ms\n",
                round + 1, bytes / 1e6, firstMs, floor, sqlite, curl, media, peakA, restA, peakB, restB, secondMs);
    std::fflush(stdout);
}

struct SizeResult {
    bool met = true;
    // Median peaks of each device.
    double peakA = 0;
    double peakB = 0;
};

SizeResult runSize(int notes, int rounds)
{
    std::printf("%d notes, %d media files of %d KiB, %d rounds\n", notes, mediaCount, mediaBytes / 1024, rounds);
    std::fflush(stdout);
    Figures figures;
    for (int round = 0; round < rounds; ++round)
        runRound(notes, figures, round);
    const int width = 22;
    printRow("first sync", summarise(figures.first), width);
    printRow("floor", summarise(figures.floor), width);
    printRow("  SQLite C API", summarise(figures.sqlite), width);
    printRow("  curl, same bytes", summarise(figures.curl), width);
    printRow("  media, same syncs", summarise(figures.media), width);
    printRow("first / floor", summarise(figures.ratio), width, "x");
    printRow("at rest, device A", summarise(figures.restA), width, "MB");
    printRow("peak memory, device A", summarise(figures.peakA), width, "MB");
    printRow("at rest, device B", summarise(figures.restB), width, "MB");
    printRow("peak memory, device B", summarise(figures.peakB), width, "MB");
    printRow("second sync", summarise(figures.secondShare), width, "% of first");
    bool met = true;
    const Summary ratio = *summarise(figures.ratio);
    const bool floorMet = ratio.median <= floorGoal;
    std::printf("  verdict: first sync at %.2fx its floor (goal <= %.1fx): %s\n", ratio.median, floorGoal,
                floorMet ? "met" : "NOT met");
    met = met && floorMet;
    if (notes >= 100000) {
        const double peak = std::max(summarise(figures.peakA)->max, summarise(figures.peakB)->max);
        const bool memoryMet = peak < memoryGoalMb;
        std::printf("  verdict: peak memory of a device %.0f MB at most (goal < %.0f MB): %s\n", peak, memoryGoalMb,
                    memoryMet ? "met" : "NOT met");
        met = met && memoryMet;
    }
    const Summary share = *summarise(figures.secondShare);
    const bool secondMet = share.median <= secondGoalPercent;
    std::printf("  verdict: second sync at %.2f%% of the first (goal <= %.0f%%): %s\n", share.median,
                secondGoalPercent, secondMet ? "met" : "NOT met");
    std::fflush(stdout);
    return SizeResult{met && secondMet, summarise(figures.peakA)->median, summarise(figures.peakB)->median};
}

// Each device's peak at the larger size beside that at the smaller.
bool judgeGrowth(const SizeResult &smaller, const SizeResult &larger)
{
    bool met = true;
    for (const auto &[name, from, to] : {std::tuple("A", smaller.peakA, larger.peakA),
                                         std::tuple("B", smaller.peakB, larger.peakB)}) {
        const double growth = to / from;
        const bool grownMet = growth <= peakGrowthGoal;
        std::printf("verdict: device %s peaks at %.0f MB at 100,000 notes against %.0f MB at 10,000: %.2fx "
                    "(goal <= %.1fx): %s\n",
                    name, to, from, growth, peakGrowthGoal, grownMet ? "met" : "NOT met");
        met = met && grownMet;
    }
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int notes = 0;
    int rounds = 0;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--notes"_s)
            notes = arguments[i + 1].toInt();
        else if (arguments[i] == u"--rounds"_s)
            rounds = arguments[i + 1].toInt();
        else if (arguments[i] == u"--batch-rows"_s)
            deviceOptions = {arguments[i], arguments[i + 1]};
    }
    bool met = true;
    if (notes > 0) {
        met = runSize(notes, rounds > 0 ? rounds : kMinimumRounds).met;
    } else {
        const SizeResult smaller = runSize(10000, rounds > 0 ? rounds : kMinimumRounds);
        const SizeResult larger = runSize(100000, rounds > 0 ? rounds : 3);
        met = judgeGrowth(smaller, larger) && smaller.met && larger.met;
    }
    return met ? 0 : 1;
}
