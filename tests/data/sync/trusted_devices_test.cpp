/*
 * Pins down how trusted devices are split between two places: the peers table keeps the
 * descriptive columns, while the secret goes to the credential store seen here as m_secrets and is
 * joined back in on reads. Tests write through addPeer or upsertPeerRaw, or insert rows by SQL to
 * get states those calls would not leave, then compare typed reads, raw reads, the table and the
 * stored items. A row with removed_at set is a tombstone: raw reads return it, typed reads hide
 * it. Asynchronous calls are run to their end through wait().
 */
#include "app/common/app_error.h"
#include "app/data/sync/sync_secrets.h"
#include "app/data/sync/trusted_devices.h"
#include "tests/data/open_store_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it stays outside
// the anonymous namespace. The secret is not printed, so two devices that differ only there look
// alike in the output.
void PrintTo(const TrustedDevice &device, std::ostream *os)
{
    *os << device.id.toStdString() << " \"" << device.name.toStdString() << "\" trusted " << device.trustedAt;
}

namespace {

class TrustedDevicesTest : public OpenStoreFixture {
protected:
    // Name and secret follow from the id, so a test can predict them: "aa" gives "Name aa" and
    // "secret-aa". Passing removedAt makes the device a tombstone.
    static TrustedDevice device(const QString &id, qint64 trustedAt, std::optional<qint64> removedAt = std::nullopt)
    {
        return TrustedDevice{id, u"Name "_s + id, u"secret-"_s + id, trustedAt, std::nullopt, QString(), removedAt};
    }

    // Keeps the order peers() returned, so a comparison checks membership and sorting together.
    QStringList activeIds()
    {
        QStringList ids;
        for (const TrustedDevice &peer : wait(TrustedDevices::peers(db())))
            ids.append(peer.id);
        return ids;
    }

    QString storedSecret(const QString &id) { return m_secrets.items().value(SyncSecrets::peerSecretItem(id)); }

    // Reads the column past TrustedDevices, so looking does not itself move a legacy secret. No
    // row gives an invalid QVariant, which differs from the empty text of a row whose secret has
    // moved.
    QVariant secretColumn(const QString &id)
    {
        const SqlRows found = rows(u"SELECT secret FROM peers WHERE peer_id = ?"_s, {id});
        return found.isEmpty() ? QVariant() : found.first().value(u"secret"_s);
    }

    // Leaves the secret in the table with no item in the credential store, a state addPeer does
    // not produce.
    void putLegacyRow(const QString &id, const QString &secret, qint64 trustedAt = 1)
    {
        execute(u"INSERT INTO peers(peer_id, name, secret, trusted_at) VALUES (?, 'old', ?, ?)"_s,
                {id, secret, trustedAt});
    }
};

TEST_F(TrustedDevicesTest, SecretGoesToTheCredentialStoreNotTheTable)
{
    const qint64 revision = db().revision().value();
    wait(TrustedDevices::addPeer(db(), device(u"aa"_s, 10)));

    EXPECT_EQ(storedSecret(u"aa"_s), u"secret-aa"_s);
    EXPECT_EQ(secretColumn(u"aa"_s), QVariant(u""_s));
    EXPECT_EQ(wait(TrustedDevices::peerById(db(), u"aa"_s)), device(u"aa"_s, 10));
    // The raw row also has its secret filled in from the store, although the column read just
    // above is empty.
    const std::optional<QVariantMap> raw = wait(TrustedDevices::peerRowRaw(db(), u"aa"_s));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->value(u"secret"_s), QVariant(u"secret-aa"_s));
    // Trusted devices never stamp.
    EXPECT_EQ(db().revision().value(), revision);
}

TEST_F(TrustedDevicesTest, LegacySecretMovesAtFirstReadOnlyOnceStored)
{
    putLegacyRow(u"bb"_s, u"legacy-key"_s);

    // While the store cannot take it, the secret stays where it is.
    m_secrets.setFailure(Error{u"credential-store"_s, u"locked"_s});
    // A store that refuses the secret fails the whole read; the device is not silently left out of
    // the list.
    EXPECT_THROW(wait(TrustedDevices::peers(db())), AppError);
    // Emptying the column before the store accepted the secret would lose the only copy.
    EXPECT_EQ(secretColumn(u"bb"_s), QVariant(u"legacy-key"_s));

    m_secrets.setFailure(std::nullopt);
    const QList<TrustedDevice> peers = wait(TrustedDevices::peers(db()));
    ASSERT_EQ(peers.size(), 1);
    EXPECT_EQ(peers.first().secret, u"legacy-key"_s);
    EXPECT_EQ(storedSecret(u"bb"_s), u"legacy-key"_s);
    EXPECT_EQ(secretColumn(u"bb"_s), QVariant(u""_s));
    // Later reads come from the store.
    EXPECT_EQ(wait(TrustedDevices::peerById(db(), u"bb"_s))->secret, u"legacy-key"_s);
}

TEST_F(TrustedDevicesTest, TombstoneSecretMovesThroughRawReads)
{
    putLegacyRow(u"cc"_s, u"tomb-key"_s);
    // The row is now a tombstone, which typed reads hide, so the raw read has to move the secret.
    execute(u"UPDATE peers SET removed_at = 5"_s);
    const QList<QVariantMap> raw = wait(TrustedDevices::allPeerRowsRaw(db()));
    ASSERT_EQ(raw.size(), 1);
    EXPECT_EQ(raw.first().value(u"secret"_s), QVariant(u"tomb-key"_s));
    EXPECT_EQ(storedSecret(u"cc"_s), u"tomb-key"_s);
    EXPECT_EQ(secretColumn(u"cc"_s), QVariant(u""_s));
}

TEST_F(TrustedDevicesTest, MissingOrEmptySecretIsNotPaired)
{
    // With nothing in the column and nothing in the store there is no secret to find, so both
    // typed reads treat the device as absent.
    putLegacyRow(u"nosecret"_s, u""_s);
    EXPECT_TRUE(activeIds().isEmpty());
    EXPECT_FALSE(wait(TrustedDevices::peerById(db(), u"nosecret"_s)));

    TrustedDevice keyless = device(u"dd"_s, 1);
    keyless.secret.clear();
    EXPECT_THROW(wait(TrustedDevices::addPeer(db(), keyless)), InvalidArgumentError);
    // The refusal must come before the insert, or a row would remain.
    EXPECT_FALSE(wait(TrustedDevices::peerRowRaw(db(), u"dd"_s)));

    // A member row without a secret is kept for the group list, yet never
    // trusted; a secret it had before is dropped.
    wait(TrustedDevices::addPeer(db(), device(u"ee"_s, 2)));
    QVariantMap row = device(u"ee"_s, 2).toRow();
    row.insert(u"secret"_s, QString());
    wait(TrustedDevices::upsertPeerRaw(db(), row));
    // The earlier addPeer stored "secret-ee"; if the upsert left that item behind, the next read
    // would still find ee trusted.
    EXPECT_FALSE(m_secrets.items().contains(SyncSecrets::peerSecretItem(u"ee"_s)));
    EXPECT_FALSE(wait(TrustedDevices::peerById(db(), u"ee"_s)));
    EXPECT_TRUE(wait(TrustedDevices::peerRowRaw(db(), u"ee"_s)));
}

TEST_F(TrustedDevicesTest, ListsActiveDevicesOldestFirst)
{
    EXPECT_TRUE(activeIds().isEmpty());
    wait(TrustedDevices::addPeer(db(), device(u"b"_s, 20)));
    wait(TrustedDevices::addPeer(db(), device(u"a"_s, 30)));
    // The device with the lowest time, 10, is added last and already removed, so it may appear in
    // the raw list but not in the active one.
    wait(TrustedDevices::addPeer(db(), device(u"c"_s, 10, 99)));
    EXPECT_EQ(activeIds(), (QStringList{u"b"_s, u"a"_s}));
    QStringList all;
    for (const QVariantMap &row : wait(TrustedDevices::allPeerRowsRaw(db())))
        all.append(row.value(u"peer_id"_s).toString());
    // The times 10, 20, 30 give c, b, a, which is neither the order of insertion nor ascending id
    // order.
    EXPECT_EQ(all, (QStringList{u"c"_s, u"b"_s, u"a"_s}));
}

TEST_F(TrustedDevicesTest, RemovingOneOfTwoLeavesATombstone)
{
    wait(TrustedDevices::addPeer(db(), device(u"a"_s, 1)));
    wait(TrustedDevices::addPeer(db(), device(u"b"_s, 2)));
    wait(TrustedDevices::removePeer(db(), u"a"_s, 777));

    EXPECT_EQ(activeIds(), QStringList{u"b"_s});
    EXPECT_FALSE(wait(TrustedDevices::peerById(db(), u"a"_s)));
    const std::optional<QVariantMap> tombstone = wait(TrustedDevices::peerRowRaw(db(), u"a"_s));
    ASSERT_TRUE(tombstone);
    EXPECT_EQ(tombstone->value(u"removed_at"_s).toLongLong(), 777);

    m_clock.advance(5);
    // b is the last active device, so its removal empties the table, including the tombstone of a.
    wait(TrustedDevices::removePeer(db(), u"b"_s));
    EXPECT_TRUE(rows(u"SELECT * FROM peers"_s).isEmpty());
}

TEST_F(TrustedDevicesTest, RemovingTheLastDeviceForgetsTheGroup)
{
    // The first three keys are expected to go with the group; agent_rules_uuid must stay, as must
    // device_id, which is not inserted here.
    execute(u"INSERT INTO meta(key, value) VALUES ('mesh_hlc', '1-0000-x'), ('group_id', 'g'), "
            u"('mesh_secret', 'legacy'), ('agent_rules_uuid', 'r')"_s);
    wait(SyncSecrets::write(SyncSecrets::groupSecretItem(), u"group-key"_s));
    // Added as a tombstone, so b is the only active device and removing it ends the group.
    wait(TrustedDevices::addPeer(db(), device(u"a"_s, 1, 3)));
    wait(TrustedDevices::addPeer(db(), device(u"b"_s, 2)));

    wait(TrustedDevices::removePeer(db(), u"b"_s));

    EXPECT_TRUE(rows(u"SELECT * FROM peers"_s).isEmpty());
    QStringList keys;
    for (const SqlRow &row : rows(u"SELECT key FROM meta ORDER BY key"_s))
        keys.append(row.value(u"key"_s).toString());
    EXPECT_EQ(keys, (QStringList{u"agent_rules_uuid"_s, u"device_id"_s}));
    EXPECT_TRUE(m_secrets.items().isEmpty());
}

TEST_F(TrustedDevicesTest, PairingAgainReplacesTheTombstone)
{
    wait(TrustedDevices::addPeer(db(), device(u"a"_s, 1)));
    wait(TrustedDevices::addPeer(db(), device(u"b"_s, 2)));
    wait(TrustedDevices::removePeer(db(), u"a"_s));
    TrustedDevice again = device(u"a"_s, 50);
    again.secret = u"fresh"_s;
    wait(TrustedDevices::addPeer(db(), again));
    // Typed reads hide tombstones, so finding the device shows that its removal mark is gone.
    EXPECT_EQ(wait(TrustedDevices::peerById(db(), u"a"_s)), again);
    EXPECT_EQ(storedSecret(u"a"_s), u"fresh"_s);
}

TEST_F(TrustedDevicesTest, TouchRecordsTheExchange)
{
    TrustedDevice peer = device(u"a"_s, 1);
    peer.lastHost = u"10.0.0.2"_s;
    wait(TrustedDevices::addPeer(db(), peer));

    m_clock.advance(100);
    // An empty host and name mean "keep what is stored"; just the sync time moves.
    wait(TrustedDevices::touchPeer(db(), u"a"_s, u""_s, u""_s));
    TrustedDevice read = *wait(TrustedDevices::peerById(db(), u"a"_s));
    EXPECT_EQ(read.lastSyncAt, nowMs + 100);
    EXPECT_EQ(read.lastHost, u"10.0.0.2"_s);
    EXPECT_EQ(read.name, u"Name a"_s);

    wait(TrustedDevices::touchPeer(db(), u"a"_s, u"10.0.0.9"_s, u"Laptop"_s));
    read = *wait(TrustedDevices::peerById(db(), u"a"_s));
    EXPECT_EQ(read.lastHost, u"10.0.0.9"_s);
    EXPECT_EQ(read.name, u"Laptop"_s);

    // Touching an id that is not in the table must not create a row for it.
    wait(TrustedDevices::touchPeer(db(), u"unknown"_s));
    EXPECT_EQ(rows(u"SELECT * FROM peers"_s).size(), 1);
}

TEST_F(TrustedDevicesTest, LatestSyncIgnoresTombstones)
{
    wait(TrustedDevices::addPeer(db(), device(u"a"_s, 1)));
    wait(TrustedDevices::addPeer(db(), device(u"b"_s, 2)));
    EXPECT_EQ(wait(TrustedDevices::latestSyncAt(db())), std::nullopt);

    QVariantMap tombstone = device(u"t"_s, 3, 9).toRow();
    // Far above the 500 set below, so counting tombstones would give 90000.
    tombstone.insert(u"last_sync_at"_s, 90000);
    wait(TrustedDevices::upsertPeerRaw(db(), tombstone));
    // Set by SQL because touchPeer would record the clock's time instead.
    execute(u"UPDATE peers SET last_sync_at = 500 WHERE peer_id = 'a'"_s);
    EXPECT_EQ(wait(TrustedDevices::latestSyncAt(db())), 500);
}

TEST_F(TrustedDevicesTest, ClearingTombstonesDeletesTheirSecrets)
{
    wait(TrustedDevices::addPeer(db(), device(u"a"_s, 1)));
    wait(TrustedDevices::addPeer(db(), device(u"b"_s, 2)));
    wait(TrustedDevices::removePeer(db(), u"a"_s));
    wait(TrustedDevices::clearPeerTombstones(db()));
    EXPECT_FALSE(wait(TrustedDevices::peerRowRaw(db(), u"a"_s)));
    EXPECT_EQ(m_secrets.items().keys(), QStringList{SyncSecrets::peerSecretItem(u"b"_s)});
}

TEST_F(TrustedDevicesTest, RawRowRoundTrips)
{
    QVariantMap row;
    row.insert(u"peer_id"_s, u"0123456789abcdef"_s);
    row.insert(u"name"_s, u"Desk"_s);
    row.insert(u"secret"_s, u"k=="_s);
    row.insert(u"trusted_at"_s, 5.0); // JSON numbers may arrive as doubles
    row.insert(u"last_sync_at"_s, qint64(6));
    row.insert(u"last_host"_s, u"192.168.1.4"_s);
    row.insert(u"removed_at"_s, QVariant());
    wait(TrustedDevices::upsertPeerRaw(db(), row));

    QVariantMap expected = row;
    // A whole double is accepted and stored as an integer, 5.0 as 5; a fraction such as 1.5 is
    // refused in the next test.
    expected.insert(u"trusted_at"_s, qint64(5));
    EXPECT_EQ(wait(TrustedDevices::peerRowRaw(db(), u"0123456789abcdef"_s)), expected);
}

TEST_F(TrustedDevicesTest, MalformedRawRowIsRefusedAndNotStored)
{
    struct Case {
        const char *column;
        QVariant value;
    };
    // Values are not converted to fit: the number 3 is no name and true is no removal time, though
    // QVariant could convert both. trusted_at may not be null.
    const std::vector<Case> cases = {
        {"peer_id", 42},
        {"peer_id", u""_s},
        {"secret", 7},
        {"trusted_at", u"soon"_s},
        {"trusted_at", QVariant()},
        {"trusted_at", 1.5},
        {"last_sync_at", u"x"_s},
        {"removed_at", true},
        {"name", 3},
        {"last_host", QVariantList{}},
    };
    for (const Case &c : cases) {
        // Starts from a valid row and spoils one column, so a refusal can be put down to that
        // column.
        QVariantMap row = device(u"bad"_s, 1).toRow();
        row.insert(QString::fromLatin1(c.column), c.value);
        EXPECT_THROW(wait(TrustedDevices::upsertPeerRaw(db(), row)), InvalidArgumentError) << c.column;
    }
    EXPECT_TRUE(rows(u"SELECT * FROM peers"_s).isEmpty());
    // Most of these rows carry the valid "secret-bad", so an empty store shows that checking comes
    // before storing the secret.
    EXPECT_TRUE(m_secrets.items().isEmpty());
    // The list still reads.
    EXPECT_TRUE(wait(TrustedDevices::allPeerRowsRaw(db())).isEmpty());
}

} // namespace
