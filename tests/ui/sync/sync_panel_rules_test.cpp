/*
 * Checks the small rules behind the sync screens through plain function calls: elapsed time in two
 * languages, glyph choice, unpairing or removing, address parsing, and how codes and addresses are
 * written. The current time is passed in as a constant, so no result depends on the clock.
 */
#include "app/common/tr.h"
#include "app/ui/sync/pair_address.h"
#include "app/ui/sync/sync_panel_rules.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kNow = 1'700'000'000'000;

} // namespace

TEST(SyncPanelRulesTest, AgoCountsWholeUnitsCutTowardZero)
{
    struct Case {
        qint64 agoMs;
        const char *zh;
        const char *en;
    };
    const Case cases[] = {
        {-5 * kMinute, "刚刚", "just now"},
        {59'999, "刚刚", "just now"},
        {90'000, "1 分钟前", "1m ago"},
        {59 * kMinute, "59 分钟前", "59m ago"},
        {60 * kMinute, "1 小时前", "1h ago"},
        {23 * kHour + 59 * kMinute, "23 小时前", "23h ago"},
        {24 * kHour, "1 天前", "1d ago"},
        {49 * kHour, "2 天前", "2d ago"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.agoMs);
        setEnglishShown(false);
        EXPECT_EQ(SyncPanelRules::ago(kNow - c.agoMs, kNow), QString::fromUtf8(c.zh));
        setEnglishShown(true);
        EXPECT_EQ(SyncPanelRules::ago(kNow - c.agoMs, kNow), QString::fromUtf8(c.en));
    }
    setEnglishShown(false);
}

// The match may sit anywhere in the name, as in iMac, but MAC in capitals does not count.
TEST(SyncPanelRulesTest, OnlyAMacInTheNameDrawsALaptop)
{
    for (const char *name : {"MacBook", "my mac mini", "iMac"})
        EXPECT_TRUE(SyncPanelRules::showsLaptop(QString::fromUtf8(name))) << name;
    for (const char *name : {"MAC", "Pixel", ""})
        EXPECT_FALSE(SyncPanelRules::showsLaptop(QString::fromUtf8(name))) << name;
}

TEST(SyncPanelRulesTest, TwoOrMoreDevicesAreRemovedOneIsUnpaired)
{
    EXPECT_FALSE(SyncPanelRules::removesFromGroup(1));
    EXPECT_TRUE(SyncPanelRules::removesFromGroup(2));
    EXPECT_TRUE(SyncPanelRules::removesFromGroup(3));
}

// The text after the last colon must be a number that fits; otherwise the whole input is the host
// and the port is 47821. So a:b:81 splits into a:b and 81, while :8080 stays whole because the
// split would leave no host.
TEST(PairAddressTest, APortIsTakenOnlyAfterALastColonThatIsNotFirst)
{
    struct Case {
        const char *typed;
        const char *host;
        int port;
    };
    const Case cases[] = {
        {"192.168.1.23", "192.168.1.23", 47821},
        {"192.168.1.23:5000", "192.168.1.23", 5000},
        {"box.local:47900", "box.local", 47900},
        {"box.local:web", "box.local:web", 47821},
        {"box.local:", "box.local:", 47821},
        {":8080", ":8080", 47821},
        {"a:b:81", "a:b", 81},
        {"host:99999999999", "host:99999999999", 47821},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(PairAddress::parse(QString::fromUtf8(c.typed)),
                  (PairAddress{QString::fromUtf8(c.host), c.port}));
    }
}

TEST(PairAddressTest, TheCodeIsSpacedOneCharacterApart)
{
    EXPECT_EQ(spacedCode(QStringLiteral("4827")), QStringLiteral("4 8 2 7"));
    EXPECT_EQ(spacedCode(QString()), QString());
}

TEST(PairAddressTest, FoundDevicesOnOneHostAreToldApartByTheirPort)
{
    const Peer usual{u"a"_s, u"vm"_s, u"192.0.2.2"_s, 47821};
    const Peer second{u"b"_s, u"vm"_s, u"192.0.2.2"_s, 47822};
    const Peer elsewhere{u"c"_s, u"desk"_s, u"192.0.2.9"_s, 47821};
    // An IPv6 address contains colons itself, so it is put in brackets before the port is added.
    const Peer v6{u"d"_s, u"pad"_s, u"fe80::1"_s, 5000};
    EXPECT_EQ(shownPeerAddress(usual, {usual, elsewhere}), u"192.0.2.2"_s) << "alone on its host, usual port";
    EXPECT_EQ(shownPeerAddress(usual, {usual, second, elsewhere}), u"192.0.2.2:47821"_s);
    EXPECT_EQ(shownPeerAddress(second, {usual, second, elsewhere}), u"192.0.2.2:47822"_s);
    EXPECT_EQ(shownPeerAddress(second, {second}), u"192.0.2.2:47822"_s) << "an unusual port is always shown";
    EXPECT_EQ(shownPeerAddress(v6, {v6}), u"[fe80::1]:5000"_s);
}
