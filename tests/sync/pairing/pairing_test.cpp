#include "app/sync/transport/request_signing.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/two_devices_fixture.h"

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

Json pairCommand(const DeviceProcess &with, const char *code = "4321")
{
    return Json{{"cmd", "requestPair"},
                {"peer", with.id().toStdString()},
                {"host", "127.0.0.1"},
                {"port", with.port()},
                {"code", code}};
}

} // namespace

class PairingTest : public TwoDevicesFixture {
protected:
    void policy(DeviceProcess &device, const char *answer)
    {
        device.call(Json{{"cmd", "pairPolicy"}, {"policy", answer}});
    }
    // Stores no item named so from now on ("" for every item); none takes
    // them all again.
    static void refuseSecrets(DeviceProcess &device, std::optional<const char *> namePrefix)
    {
        device.call(Json{{"cmd", "keyring"}, {"refuse", namePrefix ? Json(*namePrefix) : Json()}});
    }
    // The ids of the devices trusted and not removed.
    static QStringList trusted(DeviceProcess &device)
    {
        QStringList ids;
        for (const Json &row : device.call(Json{{"cmd", "peers"}})) {
            if (!row.contains("removed_at") || row["removed_at"].is_null())
                ids << QString::fromStdString(row["peer_id"]);
        }
        return ids;
    }
};

TEST_F(PairingTest, TheAnswerDecidesAndEveryOutcomeFreesTheConfirmation)
{
    struct Case {
        const char *policy;
        const char *failure; // empty: paired
    };
    const Case cases[] = {
        {"no", "对方拒绝了连接请求"},
        {"throw", "对方拒绝了连接请求"},
        {"hold", "对方拒绝了连接请求"}, // never answered: the time limit says no
        {"none", "对方当前不在主界面，请先打开对方的 Tessaline"},
        {"yes", ""},
    };
    // Here an unanswered confirmation ends after a short limit.
    QTemporaryDir quickRoot;
    DeviceProcess quick(quickRoot.path(), {u"--pair-timeout-ms"_s, u"300"_s});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.policy);
        policy(quick, c.policy);
        EXPECT_EQ(a->failureOf(pairCommand(quick)), QString::fromUtf8(c.failure));
    }
    const Json requests = quick.call(Json{{"cmd", "pairRequests"}});
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3]["code"], "4321");
    EXPECT_EQ(requests[3]["device"], a->id().toStdString());
    EXPECT_EQ(requests[3]["host"], "127.0.0.1");

    // Both trust each other with one secret; no group yet, until the first exchange.
    const Json onA = a->call(Json{{"cmd", "peers"}});
    const Json onQuick = quick.call(Json{{"cmd", "peers"}});
    ASSERT_EQ(onA.size(), 1u);
    ASSERT_EQ(onQuick.size(), 1u);
    EXPECT_EQ(onA[0]["secret"], onQuick[0]["secret"]);
    EXPECT_TRUE(a->meta("mesh_secret").isEmpty());
    a->syncWith(quick);
    EXPECT_EQ(a->meta("mesh_secret"), quick.meta("mesh_secret"));
}

TEST_F(PairingTest, RepeatedRequestsShareOneConfirmationAndOtherDevicesAreBusy)
{
    QTemporaryDir thirdRoot;
    DeviceProcess third(thirdRoot.path());
    policy(*b, "hold");
    const int first = a->send(pairCommand(*b));
    const int second = a->send(pairCommand(*b));
    // Asked until both requests wait for the one answer.
    while (b->call(Json{{"cmd", "pairWaiting"}}) != 2) {
    }
    EXPECT_EQ(third.failureOf(pairCommand(*b)), u"对方正在处理其他连接请求，请稍后再试"_s);
    b->call(Json{{"cmd", "answerPair"}, {"allowed", true}});
    EXPECT_EQ(a->wait(first), ("Device " + b->id().left(4)).toStdString());
    EXPECT_EQ(a->wait(second), ("Device " + b->id().left(4)).toStdString());
    EXPECT_EQ(b->call(Json{{"cmd", "pairRequests"}}).size(), 1u);

    // The settled confirmation leaves room for the next device.
    policy(*b, "yes");
    EXPECT_EQ(third.failureOf(pairCommand(*b)), QString());
}

TEST_F(PairingTest, AMemberOfAGroupHandsOutTheGroupAndItsMembers)
{
    QTemporaryDir thirdRoot;
    DeviceProcess third(thirdRoot.path());
    // b and third already form a group.
    trustEachOther(*b, third);
    third.syncWith(*b);
    const QString group = b->meta("mesh_secret");
    ASSERT_FALSE(group.isEmpty());

    a->call(pairCommand(*b));
    const Json onA = a->call(Json{{"cmd", "peers"}});
    ASSERT_EQ(onA.size(), 2u); // b, and third learnt from the member list
    for (const Json &row : onA)
        EXPECT_EQ(row["secret"].get<std::string>(),
                  RequestSigning::derivePairSecret(group, a->id(), QString::fromStdString(row["peer_id"]))
                      .toStdString());
    EXPECT_EQ(a->meta("mesh_secret"), group);
    // a reaches third directly with the derived secret, never paired with it.
    EXPECT_NO_THROW(a->syncWith(third));
}

TEST_F(PairingTest, GroupNoticesTryTheDerivedSecretAndEvictionEndsTheGroup)
{
    trustEachOther(*a, *b);
    a->syncWith(*b);
    // a's stored secret went stale; the group's derived one still works.
    a->call(Json{{"cmd", "trust"}, {"peer", b->id().toStdString()}, {"secret", newSecret().toStdString()}});
    const Json evict{{"cmd", "evict"}, {"peer", b->id().toStdString()}, {"host", "127.0.0.1"}, {"port", b->port()}};
    EXPECT_EQ(a->call(evict), true);
    EXPECT_TRUE(b->call(Json{{"cmd", "peers"}}).empty());
    EXPECT_TRUE(b->meta("mesh_secret").isEmpty());
    // Nobody listens on a closed port: false, no failure.
    Json nowhere = evict;
    nowhere["port"] = 1;
    EXPECT_EQ(a->call(nowhere), false);
}

TEST_F(PairingTest, SecretsTheKeyringWillNotKeepEndThePairingOnBothSidesAndLeaveNoPair)
{
    const QString ownKeyring = u"系统钥匙串已锁定或无法使用"_s;
    const QString peerKeyring = u"对方设备的系统钥匙串已锁定或无法使用"_s;
    struct Case {
        const char *name;
        DeviceProcess *refusing;
        const char *refusedItems;
        QString askerSees;   // the start of a's failure
        bool answererAsked;  // b's user was asked to allow
        bool answererSees;   // b reports the failure itself
    };
    const Case cases[] = {
        {"the answering device's keyring is locked", b.get(), "", peerKeyring, true, true},
        {"the asking device's keyring is locked: the other one is not even asked", a.get(), "", ownKeyring, false,
         false},
        {"the asking device's keyring takes a check but not the pair secret", a.get(), "sync.peer_secret.", ownKeyring,
         true, false},
    };
    std::size_t asked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        refuseSecrets(*c.refusing, c.refusedItems);
        const std::size_t failuresBefore = b->call(Json{{"cmd", "pairFailures"}}).size();
        const QString failure = a->failureOf(pairCommand(*b));
        EXPECT_TRUE(failure.startsWith(c.askerSees)) << failure.toStdString();
        asked += c.answererAsked ? 1 : 0;
        EXPECT_EQ(b->call(Json{{"cmd", "pairRequests"}}).size(), asked);
        const Json failures = b->call(Json{{"cmd", "pairFailures"}});
        ASSERT_EQ(failures.size(), failuresBefore + (c.answererSees ? 1 : 0));
        if (c.answererSees) {
            EXPECT_TRUE(QString::fromStdString(failures.back()).startsWith(ownKeyring)) << failures.back();
        }
        EXPECT_EQ(trusted(*a), QStringList()) << "no half-made pair";
        EXPECT_EQ(trusted(*b), QStringList()) << "no half-made pair";
        refuseSecrets(*c.refusing, std::nullopt);
    }

    // Unlocked, the same two devices pair.
    EXPECT_EQ(a->failureOf(pairCommand(*b)), QString());
    EXPECT_EQ(trusted(*a), QStringList{b->id()});
    EXPECT_EQ(trusted(*b), QStringList{a->id()});
}
