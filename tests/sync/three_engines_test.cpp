#include "app/data/store/hlc.h"
#include "app/data/store/ids.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/device_process.h"
#include "tests/sync/paced_relay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

// Three sync devices, each a process with its own library, every two of
// them trusting each other; the test drives each exchange itself, in a fixed
// order.
class ThreeEnginesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (int i = 0; i < 3; ++i)
            devices.push_back(std::make_unique<DeviceProcess>(m_dir.filePath(QString::number(i))));
        for (int i = 0; i < 3; ++i) {
            for (int j = i + 1; j < 3; ++j) {
                const std::string secret = newSecret().toStdString();
                devices[i]->call(Json{{"cmd", "trust"}, {"peer", devices[j]->id().toStdString()}, {"secret", secret}});
                devices[j]->call(Json{{"cmd", "trust"}, {"peer", devices[i]->id().toStdString()}, {"secret", secret}});
            }
        }
    }

    DeviceProcess &at(int i) { return *devices[size_t(i)]; }

    // Replaces the document's Markdown on one device, as its editor would.
    static void edit(DeviceProcess &device, const Json &uuid, const std::string &markdown)
    {
        const Json id = device.sql(u"SELECT id FROM notes WHERE uuid = ?"_s, Json::array({uuid}))[0]["id"];
        device.call(Json{{"cmd", "saveMarkdown"}, {"note", id}, {"markdown", markdown}});
    }

    static Hlc clockOf(DeviceProcess &device, const Json &uuid)
    {
        const Json row = device.sql(u"SELECT hlc FROM notes WHERE uuid = ?"_s, Json::array({uuid}))[0];
        return *Hlc::parse(QString::fromStdString(row["hlc"].get<std::string>()));
    }

    // A document made on the first device and given to the two others; its
    // uuid.
    Json shareDocument()
    {
        const Json doc = at(0).call(Json{{"cmd", "createDoc"}, {"markdown", "# Shared\n\nThe start."}});
        at(0).syncWith(at(1));
        at(0).syncWith(at(2));
        return doc["uuid"];
    }

    // Two devices' edits of the document, made at once, older first by
    // clock, each with the text it wrote.
    struct ConcurrentEdits {
        DeviceProcess &older;
        std::string olderText;
        DeviceProcess &newer;
        std::string newerText;
    };
    ConcurrentEdits editAtOnce(const Json &uuid, int first, int second)
    {
        const auto textOf = [](int i) {
            static const char *const names[] = {"first", "second", "third"};
            return std::string("# Shared\n\nEdited on the ") + names[i] + " device.";
        };
        edit(at(first), uuid, textOf(first));
        edit(at(second), uuid, textOf(second));
        if (clockOf(at(second), uuid) < clockOf(at(first), uuid))
            std::swap(first, second);
        return {at(first), textOf(first), at(second), textOf(second)};
    }

    // Every device exchanges with every other, twice over.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    if (i != j)
                        at(i).syncWith(at(j));
                }
            }
        }
    }

    // The documents' contents on one device, sorted, with whether each is a
    // conflict copy.
    static std::vector<std::pair<std::string, bool>> documents(DeviceProcess &device)
    {
        std::vector<std::pair<std::string, bool>> docs;
        for (const Json &row : device.sql(u"SELECT title, content FROM notes WHERE kind = 'doc' AND deleted_at IS NULL"_s))
            docs.emplace_back(row["content"].get<std::string>(),
                              row["title"].get<std::string>().find("冲突副本") != std::string::npos);
        std::sort(docs.begin(), docs.end());
        return docs;
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<DeviceProcess>> devices;
};

} // namespace

// Two devices edit one document at once; the edit that loses by clock
// reaches the third device before the winner does. The losing edit must
// still survive as a conflict copy, on every device, whichever way the
// winner travels to its author: straight from the winner's device or passed
// on by the third.
TEST_F(ThreeEnginesTest, AnEditPassedOnBeforeANewerConcurrentOneSurvivesAsAConflictCopy)
{
    for (const bool throughTheThird : {false, true}) {
        SCOPED_TRACE(throughTheThird ? "the winner passed on by the third device" : "the winner sent directly");
        const Json uuid = shareDocument();

        // The edit with the smaller clock loses, whichever device made it.
        const ConcurrentEdits edits = editAtOnce(uuid, 0, 1);
        DeviceProcess &loser = edits.older;
        DeviceProcess &winner = edits.newer;
        const std::string &lost = edits.olderText;
        const std::string &won = edits.newerText;

        loser.syncWith(at(2));  // the losing edit is sent and received first
        winner.syncWith(at(2)); // then the winner replaces it on the third
        if (throughTheThird)
            loser.syncWith(at(2));
        else
            loser.syncWith(winner);
        settle();

        const std::vector<std::pair<std::string, bool>> expected = {{lost, true}, {won, false}};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(documents(at(i)), expected) << "device " << i;
        for (int i = 0; i < 3; ++i) { // the next case starts from a clean slate
            for (const QString &table : {u"note_tags"_s, u"notes"_s, u"note_lineage"_s})
                at(i).sql(u"DELETE FROM "_s + table);
        }
    }
}

// Edits made one after another, each on top of the last, never make a
// copy, even when each reaches the next editor only through the third
// device.
TEST_F(ThreeEnginesTest, EditsInTurnThroughARelayMakeNoCopy)
{
    const Json doc = at(0).call(Json{{"cmd", "createDoc"}, {"markdown", "# Shared\n\nThe start."}});
    at(0).syncWith(at(2));
    at(1).syncWith(at(2));
    for (int turn = 0; turn < 4; ++turn) {
        DeviceProcess &editor = at(turn % 2);
        const std::string text = "# Shared\n\nTurn " + std::to_string(turn) + ".";
        edit(editor, doc["uuid"], text);
        editor.syncWith(at(2));            // the edit reaches the relay
        at((turn + 1) % 2).syncWith(at(2)); // and the next editor through it
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(documents(at(i)), (std::vector<std::pair<std::string, bool>>{{text, false}}))
                << "turn " << turn << ", device " << i;
    }
}

// A device's push of its edit is answered only after a newer concurrent
// edit of the note reached the device from another one. The version the
// device then holds is that other device's, not an edit of its own: when a
// later edit that did not see it arrives, only its author keeps it as a
// conflict copy, so it is kept once.
TEST_F(ThreeEnginesTest, AVersionReceivedWhileAPushAwaitsItsAnswerIsKeptAsACopyOnlyByItsAuthor)
{
    const Json uuid = shareDocument();
    // The older edit is pushed to the second device; the newer one reaches
    // its device while that push awaits its answer.
    const ConcurrentEdits edits = editAtOnce(uuid, 0, 2);
    DeviceProcess &pusher = edits.older;

    PacedRelay relay(at(1).port(), "POST /push");
    relay.holdAfter(0);
    const int pushing = pusher.send(
        Json{{"cmd", "syncWith"}, {"peer", at(1).id().toStdString()}, {"host", "127.0.0.1"}, {"port", relay.port()}});
    // Hung guard only: the relay holds the answer as soon as it comes.
    const QDeadlineTimer hung(120000);
    while (!relay.holding() && !hung.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_TRUE(relay.holding());
    edits.newer.syncWith(pusher); // the pusher keeps its own edit as a copy
    relay.release();
    pusher.wait(pushing);

    // The second device took the pushed edit and edits on top of it.
    const std::string onTop = edits.olderText + " Then the second.";
    edit(at(1), uuid, onTop);
    ASSERT_LT(clockOf(edits.newer, uuid), clockOf(at(1), uuid));
    at(1).syncWith(pusher);
    at(1).syncWith(edits.newer);
    settle();

    std::vector<std::pair<std::string, bool>> expected = {
        {edits.olderText, true}, {edits.newerText, true}, {onTop, false}};
    std::sort(expected.begin(), expected.end());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(documents(at(i)), expected) << "device " << i;
}
