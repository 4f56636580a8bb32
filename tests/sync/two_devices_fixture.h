#pragma once

#include "app/data/store/ids.h"
#include "tests/sync/device_process.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Two sync devices, each a process with its own library in a temporary
// folder, talking real HTTP on loopback.
class TwoDevicesFixture : public testing::Test {
protected:
    using Json = WireJson::Json;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        a = std::make_unique<DeviceProcess>(m_dir.filePath(QStringLiteral("a")), optionsA());
        b = std::make_unique<DeviceProcess>(m_dir.filePath(QStringLiteral("b")), optionsB());
    }

    virtual QStringList optionsA() const { return {}; }
    virtual QStringList optionsB() const { return {}; }

    // Both devices trust each other with one fresh pair secret.
    static void trustEachOther(DeviceProcess &one, DeviceProcess &two, const QString &secret = newSecret())
    {
        one.call(Json{{"cmd", "trust"}, {"peer", two.id().toStdString()}, {"secret", secret.toStdString()}});
        two.call(Json{{"cmd", "trust"}, {"peer", one.id().toStdString()}, {"secret", secret.toStdString()}});
    }

    // The rows of a kind by uuid, without the columns each device keeps for
    // itself.
    // Compared as plain JSON objects, whose keys have no order.
    static nlohmann::json byUuid(DeviceProcess &device, const char *kind)
    {
        nlohmann::json rows = nlohmann::json::object();
        for (Json row : device.rows(kind)) {
            row.erase("sync_hlc");
            rows[row["uuid"].get<std::string>()] = nlohmann::json::parse(row.dump());
        }
        return rows;
    }

    static void expectSameLibrary(DeviceProcess &one, DeviceProcess &two)
    {
        for (const char *kind : {"notes", "projects", "memory_scenes", "memory_items", "annotations"})
            EXPECT_EQ(byUuid(one, kind), byUuid(two, kind)) << kind;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DeviceProcess> a;
    std::unique_ptr<DeviceProcess> b;
};
