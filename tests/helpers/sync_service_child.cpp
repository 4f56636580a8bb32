// One device of the multi-device sync tests: the whole sync service (engine,
// automatic and quick sync, group) in a process of its own.
//
//     sync_service_child <library folder> <listen address> <port>
//
// The service listens on that address and port, and reaches devices that
// did not answer a probe at their last host on the same port; its LAN
// discovery stays silent (no datagram leaves the process). It prints
//
//     {"event":"ready","device":"<id>","port":<port>}
//
// and then answers commands, one JSON object per line on stdin:
// {"id": n, "cmd": name, ...} with {"id": n, "result": value} or
// {"id": n, "error": text}. Commands run side by side.

#include "app/common/app_error.h"
#include "app/common/credential_store.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/discovery/discovery.h"
#include "app/sync/sync_engine.h"
#include "app/sync/exchange/sync_kinds.h"
#include "app/sync/sync_service.h"
#include "app/sync/exchange/wire_json.h"
#include "tests/helpers/command_lines.h"
#include "tests/helpers/file_credential_store.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

QString str(const Json &command, const char *key)
{
    return WireJson::text(command, key);
}

QCoro::Task<QString> fixedName(QString name)
{
    co_return name;
}

QCoro::Task<Json> run(SyncService &service, Json command)
{
    NotesDb &db = NotesDb::instance();
    const std::string name = command.value("cmd", std::string());
    if (name == "trust") {
        TrustedDevice device;
        device.id = str(command, "peer");
        device.secret = str(command, "secret");
        device.lastHost = str(command, "host");
        device.trustedAt = 1;
        co_await TrustedDevices::addPeer(db, device);
        co_return Json();
    }
    if (name == "createDoc") {
        const Note note = co_await db.createDoc(str(command, "markdown"));
        co_return Json{{"uuid", note.uuid.toStdString()}, {"note", note.id}};
    }
    if (name == "appendMarkdown") {
        // An edit made on top of the document as this device has it.
        const std::optional<Note> note = co_await db.findByUuid(str(command, "uuid"));
        if (!note)
            throw AppError(u"no such note"_s);
        co_await db.saveMarkdown(note->id, note->content + str(command, "text"));
        co_return Json();
    }
    if (name == "quickSync") {
        const QuickSyncResult result = co_await service.quickSync();
        co_return Json{{"ok", result.ok}, {"message", result.message.toStdString()}};
    }
    if (name == "rows") {
        for (const SyncKind &kind : SyncKinds::all()) {
            if (command["kind"] == kind.rowsKey) {
                Json rows = Json::array();
                for (const QVariantMap &row : co_await kind.allRows(db))
                    rows.push_back(WireJson::fromVariant(row));
                co_return rows;
            }
        }
        throw AppError(u"unknown kind"_s);
    }
    if (name == "peers") {
        Json peers = Json::array();
        for (const TrustedDevice &device : co_await service.peers())
            peers.push_back(Json{{"device", device.id.toStdString()}, {"host", device.lastHost.toStdString()}});
        co_return peers;
    }
    throw AppError(u"unknown command"_s);
}

QCoro::Task<> answer(SyncService &service, Json command)
{
    Json reply = Json::object();
    reply["id"] = command.value("id", 0);
    try {
        reply["result"] = co_await run(service, command);
    } catch (const std::exception &error) {
        reply["error"] = error.what();
    }
    CommandLines::say(reply);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tessaline"_s);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: sync_service_child <library folder> <listen address> <port>\n");
        return 2;
    }
    const QString root = arguments.at(1);
    QDir().mkpath(root);
    FileCredentialStore secrets(QDir(root).filePath(u"secrets.json"_s));
    CredentialStore::setInstance(&secrets);
    NotesDb &db = NotesDb::instance();
    QCoro::waitFor(db.open(root));

    SyncService::Parts parts = SyncService::Parts::standard();
    const QString deviceName = u"Device "_s + db.deviceId().left(4);
    parts.deviceName = [deviceName] { return fixedName(deviceName); };
    parts.makeDiscovery = [](const QString &id, const QString &name, int port) {
        auto discovery = std::make_shared<Discovery>(id, name, port);
        discovery->setUdpPort(0);
        discovery->setTargets([] { return QStringList(); });
        discovery->setTiming(Discovery::Timing{0, 0, 0});
        return discovery;
    };
    parts.httpAddress = QHostAddress(arguments.at(2));
    parts.httpPort = quint16(arguments.at(3).toInt());
    parts.peerPort = parts.httpPort;
    SyncService service(parts);
    QCoro::waitFor(service.ensureUp());
    if (!service.engine() || !service.engine()->isRunning()) {
        std::fprintf(stderr, "the sync service could not listen on %s:%s\n", qPrintable(arguments.at(2)),
                     qPrintable(arguments.at(3)));
        return 1;
    }
    CommandLines::say(Json{{"event", "ready"}, {"device", db.deviceId().toStdString()}, {"port", service.engine()->port()}});

    CommandLines::listen(app, [&service](Json command) { answer(service, std::move(command)); });
    const int status = app.exec();
    QCoro::waitFor(service.shutdown());
    CredentialStore::setInstance(nullptr);
    return status;
}
