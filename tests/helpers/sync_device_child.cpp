// One sync device in a process of its own: the peer of the sync tests and
// the benchmark. Two devices of one process would share the store and the
// credential store, which are process-wide.
//
//     sync_device_child <library folder> [--pair-timeout-ms N] [--json-cap N]
//                       [--media-cap N] [--idle-ms N] [--per-address N]
//                       [--batch-rows N] [--stall-ms N] [--clip-daily-bytes N]
//
// Opens the library in that folder (secrets in "secrets.json" beside it, so
// a device killed and started again keeps them), starts its sync service on
// 127.0.0.1 with a free port and prints one line
//
//     {"event":"ready","device":"<id>","port":<port>}
//
// Then it reads commands, one JSON object per line on stdin:
// {"id": n, "cmd": name, ...arguments}, and answers each on stdout with
// {"id": n, "result": value} or {"id": n, "error": text}. Commands run side
// by side: an answer may come before that of an earlier command.

#include "app/common/app_error.h"
#include "app/common/credential_store.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/media/media_files.h"
#include "app/sync/sync_engine.h"
#include "app/sync/exchange/sync_kinds.h"
#include "app/sync/exchange/wire_json.h"
#include "tests/helpers/file_credential_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>
#include <qcoro/qcorosignal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

// Writes one message as one line. The flush is needed because stdout is fully buffered when it is
// a pipe: without it an answer could sit in the buffer while the parent waits for it.
void say(const Json &line)
{
    const QByteArray bytes = WireJson::dump(line) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString str(const Json &command, const char *key)
{
    return WireJson::text(command, key);
}

// Starts from an array rather than a default Json, so no rows come out as [] and not as null.
Json rowsJson(const QList<QVariantMap> &rows)
{
    Json list = Json::array();
    for (const QVariantMap &row : rows)
        list.push_back(WireJson::fromVariant(row));
    return list;
}

// Gives both keys of a note, since commands differ in which they take: saveMemo looks a note up by
// uuid, saveMarkdown takes the number under "note".
Json noteJson(const Note &note)
{
    return Json{{"uuid", note.uuid.toStdString()}, {"note", note.id}};
}

// The time is the caller's measurement; the other figures are copied from the report.
Json reportJson(const SyncReport &report, qint64 ms)
{
    return Json{{"pulled", report.pulled}, {"pushed", report.pushed}, {"media", report.media},
                {"ties", report.ties},     {"ms", ms}};
}

Json leftAtJson(qint64 ms)
{
    return Json{{"left_at", ms}};
}

// Bound values for "sql", for example "args": [3, "x"] for two placeholders. The key is looked for
// first because reading a missing key of a const Json is undefined; without it the list is empty.
QVariantList argsOf(const Json &command)
{
    return command.contains("args") ? WireJson::toVariant(command["args"]).toList() : QVariantList();
}

// Holds the pairing confirmations the test answers by hand.
class PairAnswers : public QObject {
    Q_OBJECT
public:
    // Read by confirmPair for each request: "yes" allows, "hold" waits for answerPair, "throw"
    // fails, and other values refuse. With "none" the engine gets no callback at all.
    QString policy = u"yes"_s;
    // Grows by one entry per request and is not cleared, so pairRequests answers with the whole
    // history of this process.
    Json requests = Json::array();
    // What the engine reported of pairings allowed here that failed.
    Json failures = Json::array();

signals:
    // One emission resumes every request held at that moment with the same answer, and it is lost
    // when none is held.
    void answered(bool allowed);
};

// Carries out the commands on the engine. It keeps references only, and the callbacks it gives the
// engine capture this, so it must stay in place while the engine can call them; main() creates the
// three objects before it.
class Device {
public:
    Device(SyncEngine &engine, PairAnswers &answers, FileCredentialStore &secrets)
        : m_engine(engine)
        , m_answers(answers)
        , m_secrets(secrets)
    {
        // The message is only collected here; a test reads it later with pairFailures.
        m_engine.onPairFailed = [this](const QString &message) {
            m_answers.failures.push_back(message.toStdString());
        };
    }

    // Takes the command by value: the coroutine goes on after its caller has returned, and
    // branches still read arguments after a co_await.
    QCoro::Task<Json> run(Json command);

private:
    QCoro::Task<bool> confirmPair(PairRequest request);
    // Takes a reference, so await it in the same expression that builds the id. The temporary
    // string then lives until the lookup is done.
    QCoro::Task<TrustedDevice> trusted(const QString &id);

    SyncEngine &m_engine;
    PairAnswers &m_answers;
    FileCredentialStore &m_secrets;
};

// Throws for an unknown id instead of returning nothing, so commands that need a peer end in an
// error reply without a check of their own.
QCoro::Task<TrustedDevice> Device::trusted(const QString &id)
{
    const std::optional<TrustedDevice> device = co_await TrustedDevices::peerById(m_engine.db(), id);
    if (!device)
        throw AppError(u"no trusted device "_s + id);
    co_return *device;
}

QCoro::Task<bool> Device::confirmPair(PairRequest request)
{
    Json entry = Json::object();
    entry["device"] = request.device.toStdString();
    entry["name"] = request.name.toStdString();
    entry["host"] = request.host.toStdString();
    entry["code"] = request.code.toStdString();
    // Recorded before the policy is looked at, so requests that are held, refused or fail show up
    // in pairRequests as well.
    m_answers.requests.push_back(entry);
    if (m_answers.policy == u"throw"_s)
        throw AppError(u"the dialog could not open"_s);
    // Nothing suspends between recording the request and this wait, so a test that sees the entry
    // in pairRequests under "hold" can send answerPair at once. A later change of policy does not
    // release a request already held here.
    if (m_answers.policy == u"hold"_s)
        co_return co_await qCoro(&m_answers, &PairAnswers::answered);
    co_return m_answers.policy == u"yes"_s;
}

// Tries the command names in turn; a matching branch returns or throws, and answer() turns what is
// thrown into an error reply. Other commands can run at each co_await, so a test that needs an
// order must wait for the earlier answer.
QCoro::Task<Json> Device::run(Json command)
{
    NotesDb &db = m_engine.db();
    const std::string name = command.value("cmd", std::string());
    if (name == "info") {
        Json info = Json::object();
        info["device"] = m_engine.ownId().toStdString();
        // The port really bound, as main() asks for port 0.
        info["port"] = m_engine.port();
        info["root"] = db.root().toStdString();
        co_return info;
    }
    if (name == "sql") {
        const QString sql = str(command, "sql");
        const QVariantList args = argsOf(command);
        // Named first: g++ 12 destroys a lambda temporary handed to a coroutine twice.
        auto job = [sql, args](SqliteConnection &c) { return c.rawQuery(sql, args); };
        const SqlRows rows = co_await db.run(std::move(job));
        co_return rowsJson(rows);
    }
    if (name == "createDoc") {
        co_return noteJson(co_await db.createDoc(str(command, "markdown")));
    }
    if (name == "insertMemo") {
        co_return noteJson(co_await db.insert(str(command, "text")));
    }
    if (name == "saveMemo") {
        // The memo with that uuid now holds text, as its editor stores it.
        const std::optional<Note> memo = co_await db.findByUuid(str(command, "uuid"));
        if (!memo)
            throw AppError(u"no such memo"_s);
        // The joined text and the document passed on both come from this one parse, so they agree
        // with each other.
        const NoteDoc doc = NoteDoc::fromLegacy(str(command, "text"));
        co_await db.updateContent(memo->id, doc.join(true), doc);
        co_return Json();
    }
    if (name == "saveMarkdown") {
        // The note is given by its number here. A missing one reads as null, and get() throws on
        // that, which becomes the error reply.
        co_await db.saveMarkdown(command["note"].get<qint64>(), str(command, "markdown"));
        co_return Json();
    }
    if (name == "createProject") {
        const Project project = co_await db.createProject(str(command, "name"), QString());
        co_return Json(project.uuid.toStdString());
    }
    if (name == "rows") {
        // Goes through the engine's own list of kinds, so a kind added there can be read here
        // without a change. The "put" branches below are written out by hand and need a new one.
        for (const SyncKind &kind : SyncKinds::all()) {
            if (command["kind"] == kind.rowsKey)
                co_return rowsJson(co_await kind.allRows(db));
        }
        throw AppError(u"unknown kind"_s);
    }
    if (name == "put") {
        // A row written as a peer's would be: stored as exchanged at its clock.
        const QVariantMap row = WireJson::toVariant(command["row"]).toMap();
        const std::string kind = command.value("kind", std::string());
        if (kind == "notes")
            co_await SyncRows::upsertRemote(db, row);
        else if (kind == "projects")
            co_await SyncRows::upsertRemoteProject(db, row);
        else if (kind == "memory_scenes")
            co_await SyncRows::upsertRemoteMemoryScene(db, row);
        else if (kind == "memory_items")
            co_await SyncRows::upsertRemoteMemoryItem(db, row);
        else if (kind == "annotations")
            co_await SyncRows::upsertRemoteAnnotation(db, row);
        else
            throw AppError(u"unknown kind"_s);
        co_return Json();
    }
    if (name == "trust") {
        TrustedDevice device;
        device.id = str(command, "peer");
        device.name = str(command, "name");
        device.secret = str(command, "secret");
        // The type of the default decides the type value() returns, so a plain 1 would cut a
        // 64-bit time down to int.
        device.trustedAt = command.value("trusted_at", qint64(1));
        co_await TrustedDevices::addPeer(db, device);
        co_return Json();
    }
    if (name == "peers")
        co_return rowsJson(co_await TrustedDevices::allPeerRowsRaw(db));
    // Changes this device's own list only; "evict" is the command that notifies the peer.
    if (name == "removePeer") {
        co_await TrustedDevices::removePeer(db, str(command, "peer"));
        co_return Json();
    }
    if (name == "meta") {
        const std::optional<QString> value = co_await SyncRows::metaGet(db, str(command, "key"));
        // A key without a value answers null, which a test can tell from a stored empty string.
        co_return value ? Json(value->toStdString()) : Json();
    }
    if (name == "setMeta") {
        co_await SyncRows::metaSet(db, str(command, "key"), str(command, "value"));
        co_return Json();
    }
    if (name == "syncWith") {
        QElapsedTimer elapsed;
        // Started before the peer is looked up, so "ms" covers that lookup as well as the sync.
        elapsed.start();
        const SyncReport report = co_await m_engine.syncWith(co_await trusted(str(command, "peer")),
                                                             str(command, "host"), command["port"].get<int>());
        co_return reportJson(report, elapsed.elapsed());
    }
    if (name == "requestPair") {
        // Built from the command alone: the other device need not be trusted, and its host and
        // port come from the test.
        const Peer peer{str(command, "peer"), str(command, "name"), str(command, "host"), command["port"].get<int>()};
        co_return Json((co_await m_engine.requestPair(peer, str(command, "code"))).toStdString());
    }
    if (name == "pairPolicy") {
        m_answers.policy = str(command, "policy");
        // Cleared first, so "none" leaves the engine without a callback. That differs from "no",
        // where confirmPair is called, records the request and refuses it.
        m_engine.onPairRequest = {};
        if (m_answers.policy != u"none"_s)
            m_engine.onPairRequest = [this](PairRequest request) { return confirmPair(std::move(request)); };
        co_return Json();
    }
    if (name == "clipPolicy") {
        // "yes" allows every extension that asks for the clip token, "none"
        // leaves no one to ask.
        m_engine.onClipAuth = {};
        if (str(command, "policy") == u"yes"_s)
            m_engine.onClipAuth = [](QString) -> QCoro::Task<bool> { co_return true; };
        co_return Json();
    }
    if (name == "answerPair") {
        // A command without "allowed" counts as a refusal.
        emit m_answers.answered(command.value("allowed", false));
        co_return Json();
    }
    if (name == "pairWaiting")
        co_return Json(m_engine.pairRequestsWaiting());
    if (name == "pairRequests")
        co_return Json(m_answers.requests);
    if (name == "pairFailures")
        co_return Json(m_answers.failures);
    if (name == "keyring") {
        // {"refuse": prefix} refuses to store items named so ("" for all),
        // {"refuse": null} takes them again.
        const auto refuse = command.find("refuse");
        // A missing "refuse" means the same as null. The comparison with end() has to come first,
        // since the iterator may not be read there.
        m_secrets.refuseWrites(refuse == command.end() || refuse->is_null() ? std::nullopt
                                                                             : std::optional(str(command, "refuse")));
        co_return Json();
    }
    if (name == "evict" || name == "leave") {
        const TrustedDevice device = co_await trusted(str(command, "peer"));
        if (name == "evict")
            co_return Json(co_await m_engine.notifyEvictPeer(device, str(command, "host"), command["port"].get<int>()));
        // Sends a fixed time instead of the clock's, so the body is the same in every run.
        co_return Json(co_await m_engine.postGroupControl(device, str(command, "host"), u"/group/leave"_s,
                                                     command["port"].get<int>(), leftAtJson(5000)));
    }
    if (name == "writeMedia") {
        const QByteArray bytes = QByteArray::fromBase64(str(command, "base64").toLatin1());
        // The failure comes back as a value here, so it is thrown by hand to reach the error
        // reply.
        if (const Result<void> written = MediaFiles::write(db.root(), str(command, "name"), bytes); !written)
            throw AppError(written.error().message);
        co_return Json();
    }
    if (name == "readMedia") {
        const std::optional<QString> path = MediaFiles::pathOf(db.root(), str(command, "name"));
        QFile file(path.value_or(QString()));
        // The path is checked first, so a file without a name is not opened. Null means no such
        // file or one that cannot be opened; an empty file answers "".
        if (!path || !file.open(QIODevice::ReadOnly))
            co_return Json();
        co_return Json(QString::fromLatin1(file.readAll().toBase64()).toStdString());
    }
    if (name == "mediaNames") {
        Json names = Json::array();
        // A set has no fixed order, so tests should not compare the list by position.
        const QSet<QString> present = co_await SyncRows::localMediaNames(db);
        for (const QString &media : present)
            names.push_back(media.toStdString());
        co_return names;
    }
    throw AppError(u"unknown command"_s);
}

// Runs one command and sends its reply. The caller does not await it: it runs up to its first
// suspension and finishes later from the event loop, so the command is held by value and the
// device must live as long as the loop.
QCoro::Task<> answer(Device &device, Json command)
{
    Json reply = Json::object();
    reply["id"] = command.value("id", 0);
    try {
        reply["result"] = co_await device.run(command);
    } catch (const std::exception &error) {
        reply["error"] = error.what();
    }
    say(reply);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tessaline"_s);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: sync_device_child <library folder> [options]\n");
        return 2;
    }
    const QString root = arguments.at(1);
    SyncEngine::Limits limits;
    // Options come in pairs from index 2. With 5 arguments, index 2 is read with 3 as its value,
    // and index 4 is left out because nothing follows it. A value that is no number reads as 0.
    for (qsizetype i = 2; i + 1 < arguments.size(); i += 2) {
        const QString option = arguments.at(i);
        const qint64 value = arguments.at(i + 1).toLongLong();
        if (option == u"--pair-timeout-ms"_s)
            limits.pairConfirmTimeoutMs = int(value);
        else if (option == u"--json-cap"_s)
            limits.jsonBodyBytes = value;
        else if (option == u"--media-cap"_s)
            limits.mediaBodyBytes = value;
        else if (option == u"--idle-ms"_s)
            limits.server.idleTimeoutMs = int(value);
        else if (option == u"--per-address"_s)
            limits.server.maxConnectionsPerAddress = int(value);
        else if (option == u"--batch-rows"_s)
            limits.batchRows = value;
        else if (option == u"--clip-daily-bytes"_s)
            limits.clipMedia.dailyBytes = value;
        else if (option == u"--stall-ms"_s)
            limits.manifestStallMs = limits.pushStallMs = limits.mediaStallMs = int(value);
    }
    QDir().mkpath(root);
    FileCredentialStore secrets(QDir(root).filePath(u"secrets.json"_s));
    // Set before the database is opened and the engine made, so whatever asks for the credential
    // store from here on gets the file.
    CredentialStore::setInstance(&secrets);

    NotesDb &db = NotesDb::instance();
    // Blocks until the library is open, because the device id is read from it in the next
    // statement.
    QCoro::waitFor(db.open(root));
    SyncEngine engine(db, u"Device "_s + db.deviceId().left(4));
    // Set before start(), so the server does not take connections under the default limits.
    engine.setLimits(limits);
    engine.start(0, QHostAddress::LocalHost);
    PairAnswers answers;
    Device device(engine, answers, secrets);
    // Goes through the command itself, so the callback is set up in one place. It is done before
    // the ready line, so a parent can pair as soon as it reads that.
    QCoro::waitFor(device.run(Json{{"cmd", "pairPolicy"}, {"policy", "yes"}}));

    say(Json{{"event", "ready"}, {"device", db.deviceId().toStdString()}, {"port", engine.port()}});

    // Keeps what has arrived of an unfinished line, since a read can end anywhere in a command.
    QByteArray buffer;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[65536];
        // Reads the descriptor itself: the notifier watches only that, and would not fire for
        // lines already waiting in a stdio buffer.
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero means the parent closed the pipe or is gone, which is how this process is told to
        // end. The notifier is switched off because a closed pipe stays readable and would keep
        // firing.
        if (got <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        buffer.append(chunk, got);
        // One read can bring several commands: two full lines and "{\"id\"" run two commands and
        // leave the rest in the buffer for the next read.
        for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            // The last argument turns exceptions off: bad text gives a discarded value, which is
            // no object, so such a line gets no reply.
            const Json command = Json::parse(line.cbegin(), line.cend(), nullptr, false);
            if (command.is_object())
                answer(device, command);
        }
    });
    const int status = app.exec();
    // The engine stops while the credential store is still in place. The store is then detached
    // because secrets is a local of main() and is about to be destroyed.
    engine.stop();
    CredentialStore::setInstance(nullptr);
    return status;
}

#include "sync_device_child.moc"
