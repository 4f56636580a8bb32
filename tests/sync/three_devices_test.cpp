#include "app/data/store/ids.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/device_process.h"
#include "tests/sync/flaky_link.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

QHostAddress deviceAddress(int i)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(2 + i));
}

QHostAddress frontAddress(int i)
{
    return QHostAddress(u"127.0.1.%1"_s.arg(2 + i));
}

// A port that is free on every address the test uses.
quint16 freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(deviceAddress(0), 0))
            continue;
        const quint16 port = probe.serverPort();
        bool free = true;
        std::vector<std::unique_ptr<QTcpServer>> held;
        for (int i = 0; i < 3 && free; ++i) {
            for (const QHostAddress &address : {deviceAddress(i), frontAddress(i)}) {
                if (address == deviceAddress(0))
                    continue;
                held.push_back(std::make_unique<QTcpServer>());
                free = free && held.back()->listen(address, port);
            }
        }
        if (free)
            return port;
    }
    return 0;
}

// The rows of a kind by uuid, without the columns each device keeps for
// itself, as plain JSON objects (whose keys have no order).
nlohmann::json byUuid(DeviceProcess &device, const char *kind)
{
    nlohmann::json rows = nlohmann::json::object();
    for (Json row : device.rows(kind)) {
        row.erase("sync_hlc");
        rows[row["uuid"].get<std::string>()] = nlohmann::json::parse(row.dump());
    }
    return rows;
}

} // namespace

// Three devices, each with the whole sync service in a process of its own,
// reach one another only through fronts that drop, hold back and cut
// connections. Concurrent edits of one document and new notes on every
// device end up the same everywhere, with no note and no edit lost.
TEST(ThreeDevicesTest, ConcurrentWorkConvergesThroughAFlakyNetwork)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quint16 port = freePort();
    ASSERT_NE(port, 0) << "no port is free on the loopback addresses";
    std::vector<std::unique_ptr<DeviceProcess>> devices;
    for (int i = 0; i < 3; ++i)
        devices.push_back(std::make_unique<DeviceProcess>(dir.filePath(QString::number(i)),
                                                          QStringList{deviceAddress(i).toString(), QString::number(port)},
                                                          QStringLiteral(TESSALINE_SYNC_SERVICE_CHILD)));
    FlakyLink link(port, 20261216);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(link.addDevice(devices[i]->id(), frontAddress(i), deviceAddress(i)));
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            const std::string secret = newSecret().toStdString();
            devices[i]->call(Json{{"cmd", "trust"}, {"peer", devices[j]->id().toStdString()}, {"secret", secret},
                                  {"host", frontAddress(j).toString().toStdString()}});
            devices[j]->call(Json{{"cmd", "trust"}, {"peer", devices[i]->id().toStdString()}, {"secret", secret},
                                  {"host", frontAddress(i).toString().toStdString()}});
        }
    }
    const auto roundInTurn = [&] {
        for (auto &device : devices)
            device->call(Json{{"cmd", "quickSync"}});
    };

    // One document everyone has, while the network is clean.
    const Json shared = devices[0]->call(Json{{"cmd", "createDoc"}, {"markdown", "# Shared\n\nThe start."}});
    roundInTurn();
    roundInTurn();

    // Everyone edits it and writes notes of its own; then they sync, all at
    // once, over a bad network.
    // The automatic sync that follows a device's writes would pass its edit
    // on before the next device edits, on a slow machine: that device's
    // edit then holds the first one, and the text rightly turns up twice. So
    // the devices edit cut off from one another, once the syncs that were
    // running (which joining with a quick sync waits for) are over.
    link.setFaults(FlakyLink::Faults{100, 0, 0, 0});
    for (auto &device : devices)
        device->call(Json{{"cmd", "quickSync"}});
    for (int i = 0; i < 3; ++i) {
        devices[i]->call(Json{{"cmd", "appendMarkdown"}, {"uuid", shared["uuid"]},
                              {"text", "\n\nEdited on device " + std::to_string(i) + "."}});
        for (int k = 0; k < 5; ++k)
            devices[i]->call(Json{{"cmd", "createDoc"},
                                  {"markdown", "# Note " + std::to_string(i) + "-" + std::to_string(k) + "\n\nText."}});
    }
    const int faultsWhileCutOff = link.faults();
    link.setFaults(FlakyLink::Faults{20, 20, 20, 300});
    for (int round = 0; round < 6; ++round) {
        std::vector<int> running;
        for (auto &device : devices)
            running.push_back(device->send(Json{{"cmd", "quickSync"}}));
        for (int i = 0; i < 3; ++i)
            devices[i]->wait(running[i]); // a failed exchange is a verdict, not an error
    }
    EXPECT_GT(link.faults(), faultsWhileCutOff);

    // Once the network is clean again, a few rounds settle everything.
    link.setFaults({});
    for (int round = 0; round < 3; ++round)
        roundInTurn();
    for (const char *kind : {"notes", "projects", "memory_scenes", "memory_items", "annotations"}) {
        EXPECT_EQ(byUuid(*devices[0], kind), byUuid(*devices[1], kind)) << kind;
        EXPECT_EQ(byUuid(*devices[0], kind), byUuid(*devices[2], kind)) << kind;
    }
    QStringList contents;
    for (const Json &row : devices[0]->rows("notes"))
        contents.append(QString::fromStdString(row["content"].is_string() ? row["content"].get<std::string>() : ""));
    const QString all = contents.join(u"\n\n"_s);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE(all.contains(u"# Note %1-%2"_s.arg(i).arg(k))) << i << "-" << k;
    }
    // The last edit wins everywhere, and each earlier one survives as one
    // conflict copy: none is lost, whichever device it reached first.
    for (const Json &row : devices[0]->rows("notes")) {
        if (row["uuid"] == shared["uuid"])
            EXPECT_TRUE(QString::fromStdString(row["content"].get<std::string>()).contains(u"Edited on device 2."_s));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(contents.filter(u"Edited on device %1."_s.arg(i)).size(), 1) << "the edit of device " << i;
}
