/*
 * Checks Hlc, a clock value made of milliseconds, a counter and a device name, written as text
 * such as "1000-0004-d". Its tests follow a value through ticking, merging with a remote value,
 * encoding, parsing and comparing. Both numbers share one upper bound, Hlc::maxPart, which parse
 * enforces and which tick and merge must never pass.
 */
#include "app/data/store/hlc.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

std::string text(const Hlc &value)
{
    return value.encode().toStdString();
}

TEST(Hlc, TickMovesToNowOrCountsWithinTheMillisecond)
{
    struct Case {
        Hlc clock;
        qint64 now;
        const char *expected;
    };
    // When the wall time is not ahead, the milliseconds stay and the counter grows, even if the
    // wall time has gone backwards: at 900 the value 1000-0003 becomes 1000-0004. A later wall
    // time takes over and starts the counter at 0.
    const std::vector<Case> cases = {
        {Hlc(1000, 3, u"d"_s), 900, "1000-0004-d"},
        {Hlc(1000, 3, u"d"_s), 1000, "1000-0004-d"},
        {Hlc(1000, 3, u"d"_s), 1001, "1001-0000-d"},
        {Hlc::zero(u"d"_s), 0, "0-0001-d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(c.clock.tick(c.now)), c.expected) << c.now;
}

TEST(Hlc, MergeFollowsTheReceiveRule)
{
    const Hlc local(1000, 2, u"a"_s);
    struct Case {
        Hlc remote;
        qint64 now;
        const char *expected;
    };
    // The largest of the three times wins. If it came from one side, that side's counter is raised
    // by one; if both sides hold it, the larger counter is, so 2 and 5 give 6. The device is
    // always the local one.
    const std::vector<Case> cases = {
        {Hlc(1000, 5, u"b"_s), 999, "1000-0006-a"},  // both hold the max
        {Hlc(1000, 1, u"b"_s), 999, "1000-0003-a"},  // both, local counter larger
        {Hlc(1200, 5, u"b"_s), 999, "1200-0006-a"},  // remote ahead
        {Hlc(900, 9, u"b"_s), 999, "1000-0003-a"},   // local ahead
        {Hlc(1000, 5, u"b"_s), 1500, "1500-0000-a"}, // wall time ahead of both
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(local.merge(c.remote, c.now)), c.expected) << c.remote.encode().toStdString();
}

TEST(Hlc, ParseAcceptsOnlyThreeParts)
{
    const std::optional<Hlc> parsed = Hlc::parse(u"12-0003-abc"_s);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, Hlc(12, 3, u"abc"_s));
    EXPECT_EQ(Hlc::parse(u"1-0000-seed"_s), Hlc(1, 0, u"seed"_s));

    // A device name with a dash makes four parts and is refused, so device names must be free of
    // dashes.
    for (const QString &bad : {QString(), u""_s, u"12-3"_s, u"a-1-x"_s, u"1-b-x"_s, u"1-2-dev-ice"_s}) {
        EXPECT_FALSE(Hlc::parse(bad)) << bad.toStdString();
    }
}

TEST(Hlc, ParseRefusesPartsBeyondTheBound)
{
    // The bound itself is still accepted; one more is not. The longer numbers include some that do
    // not fit in 64 bits, which must fail and not wrap round.
    const QString max = QString::number(Hlc::maxPart);
    const QString beyond = QString::number(Hlc::maxPart + 1);
    EXPECT_EQ(Hlc::parse(max + u"-"_s + max + u"-d"_s), Hlc(Hlc::maxPart, Hlc::maxPart, u"d"_s));
    for (const QString &bad :
         {beyond + u"-0000-d"_s, u"1-"_s + beyond + u"-d"_s, u"9223372036854775807-0000-d"_s,
          u"1-9223372036854775807-d"_s, u"9223372036854775808-0000-d"_s, u"1-99999999999999999999999-d"_s}) {
        EXPECT_FALSE(Hlc::parse(bad)) << bad.toStdString();
    }
}

TEST(Hlc, TickAndMergeStayWithinTheBoundAndKeepGrowing)
{
    const qint64 max = Hlc::maxPart;
    const qint64 int64Max = std::numeric_limits<qint64>::max();
    const Hlc local(1000, 2, u"a"_s);
    struct Case {
        const char *what;
        Hlc result;
        Hlc expected;
    };
    // With the counter full, the next step moves to the following millisecond, so 5 with a full
    // counter becomes 6 with counter 0. Once both parts are at the bound there is nowhere left to
    // go, and the value repeats.
    const std::vector<Case> cases = {
        {"a full counter carries into the next millisecond", Hlc(5, max, u"d"_s).tick(5), Hlc(6, 0, u"d"_s)},
        {"the last value stays", Hlc(max, max, u"d"_s).tick(0), Hlc(max, max, u"d"_s)},
        {"a wall time beyond the bound is held at it", Hlc(5, 0, u"d"_s).tick(int64Max), Hlc(max, 0, u"d"_s)},
        {"a value built beyond the bound ticks from the bound", Hlc(int64Max, int64Max, u"d"_s).tick(0),
         Hlc(max, max, u"d"_s)},
        {"merge with a remote full counter carries", local.merge(Hlc(1000, max, u"b"_s), 0), Hlc(1001, 0, u"a"_s)},
        {"merge with a remote at the last value stays there", local.merge(Hlc(max, max, u"b"_s), 0),
         Hlc(max, max, u"a"_s)},
        {"merge with a remote built beyond the bound", local.merge(Hlc(int64Max, int64Max, u"b"_s), int64Max),
         Hlc(max, max, u"a"_s)},
        {"merge at a wall time beyond the bound", local.merge(Hlc(1, 0, u"b"_s), int64Max), Hlc(max, 0, u"a"_s)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
        // Each result must survive its own encoding, or a clock could write a stamp that parse
        // then refuses.
        EXPECT_EQ(Hlc::parse(c.result.encode()), c.result) << c.what;
    }
}

TEST(Hlc, EncodePadsTheCounterToFourDigits)
{
    EXPECT_EQ(text(Hlc(1, 0, u"seed"_s)), "1-0000-seed");
    // Four digits are a minimum width, not a limit, so a larger counter is written out whole.
    EXPECT_EQ(text(Hlc(5, 12345, u"d"_s)), "5-12345-d");
    EXPECT_EQ(Hlc(5, 7, u"d"_s).toString(), u"5-0007-d"_s);
    EXPECT_EQ(Hlc::parse(Hlc(5, 12345, u"d"_s).encode()), Hlc(5, 12345, u"d"_s));
}

TEST(Hlc, CompareToOrdersByMillisCounterThenDevice)
{
    struct Case {
        Hlc lower;
        Hlc higher;
    };
    // As text "9000" would sort after "10000", so the numbers have to be compared as numbers. The
    // device decides only when both numbers are equal, and "B" comes before "a" by code unit.
    const std::vector<Case> cases = {
        {Hlc(5, 1, u"b"_s), Hlc(5, 2, u"a"_s)},
        {Hlc(5, 2, u"a"_s), Hlc(5, 2, u"b"_s)},
        {Hlc(9000, 9, u"z"_s), Hlc(10000, 0, u"a"_s)}, // numbers, not text
        {Hlc(5, 2, u"B"_s), Hlc(5, 2, u"a"_s)},        // code units, case-sensitive
    };
    // Checked in both directions, since a comparison that gave the same sign either way could not
    // order anything.
    for (const Case &c : cases) {
        EXPECT_LT(c.lower.compareTo(c.higher), 0) << c.lower.encode().toStdString();
        EXPECT_GT(c.higher.compareTo(c.lower), 0) << c.higher.encode().toStdString();
    }
    EXPECT_EQ(Hlc(5, 2, u"a"_s).compareTo(Hlc(5, 2, u"a"_s)), 0);
}

TEST(Hlc, EqualValuesHashAlike)
{
    EXPECT_EQ(qHash(Hlc(5, 2, u"a"_s)), qHash(Hlc(5, 2, u"a"_s)));
    // The device is part of equality, so two devices at the same time and counter stay distinct.
    EXPECT_NE(Hlc(5, 2, u"a"_s), Hlc(5, 2, u"b"_s));
}

} // namespace
