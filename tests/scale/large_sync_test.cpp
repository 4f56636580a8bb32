// A first sync of a library of a hundred thousand notes between two device
// processes on loopback. It takes minutes, so it runs under its own label,
// outside the default run: ctest -L scale.

#include "tests/support/qt_printers.h"
#include "tests/sync/generated_library.h"
#include "tests/sync/two_devices_fixture.h"

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

constexpr int notes = 100000;
constexpr int media = 200;
constexpr int page = 5000;

// A page of notes in uuid order with every column that travels, tags
// included, as plain JSON objects.
nlohmann::json notesPage(DeviceProcess &device, int offset)
{
    const Json rows = device.sql(
        u"SELECT uuid, kind, doc_format, memo_status, title, excerpt, text, doc, content, content_hash, created_at, "
        "updated_at, hlc, rev, pinned, audio, duration_ms, deleted_at, project_uuid, "
        "(SELECT group_concat(name, '|') FROM (SELECT name FROM note_tags WHERE note_id = notes.id ORDER BY name)) "
        "AS tags FROM notes ORDER BY uuid LIMIT ? OFFSET ?"_s,
        Json::array({page, offset}));
    return nlohmann::json::parse(rows.dump());
}

} // namespace

class LargeSyncTest : public TwoDevicesFixture {};

TEST_F(LargeSyncTest, AHundredThousandNotesArriveWholeAndTheSecondSyncMovesNothing)
{
    for (DeviceProcess *device : {a.get(), b.get()})
        device->setHungMs(30 * 60 * 1000);
    trustEachOther(*a, *b);
    GeneratedLibrary::fill(*a, GeneratedLibrary::Shape{notes, media, 16 * 1024, 100, 1000, u"0000000a"_s});

    const Json first = b->syncWith(*a);
    EXPECT_EQ(first["pulled"], notes + 100 + 1000);
    EXPECT_EQ(first["media"], media);
    const Json second = b->syncWith(*a);
    EXPECT_EQ(second["pulled"], 0);
    EXPECT_EQ(second["pushed"], 0);
    EXPECT_EQ(second["media"], 0);

    for (int offset = 0; offset < notes; offset += page) {
        const nlohmann::json onA = notesPage(*a, offset);
        ASSERT_EQ(onA, notesPage(*b, offset)) << "notes from " << offset;
    }
    for (const char *kind : {"projects", "memory_scenes", "memory_items", "annotations"})
        EXPECT_EQ(byUuid(*a, kind), byUuid(*b, kind)) << kind;
    EXPECT_EQ(b->call(Json{{"cmd", "mediaNames"}}).size(), size_t(media));
}
