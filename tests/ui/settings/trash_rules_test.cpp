/*
 * Checks the trash's rules and the page state built on them using plain values, with no database
 * or widgets. The first tests cover what is computed for one item or list: days left, labels,
 * titles, snippets, filter chips and search. The later ones load lists into a TrashPageState and
 * check how filter, query, reloads and failures move the selection and the screen. Times are
 * measured from a fixed moment, and the display language is a global switch that the fixture sets
 * before and clears after each test.
 */
#include "tests/support/qt_printers.h"
#include "app/common/tr.h"
#include "app/ui/settings/trash_page_state.h"
#include "app/ui/settings/trash_rules.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// A fixed current time in milliseconds, passed to the rules, so results do not depend on when the
// tests run.
constexpr qint64 kNow = 1'700'000'000'000;
constexpr qint64 kDay = TrashRules::dayMs;

// Deleted one day before kNow, so it stands for an ordinary item well within its 30 days.
Note note(const QString &uuid, NoteKind kind, const QString &title, const QString &text = {},
          const QString &excerpt = {})
{
    Note n;
    n.uuid = uuid;
    n.kind = kind;
    n.title = title;
    n.text = text;
    n.excerpt = excerpt;
    n.deletedAt = kNow - kDay;
    return n;
}

Project space(const QString &uuid, const QString &name, const QString &brief = {})
{
    Project p;
    p.uuid = uuid;
    p.name = name;
    p.brief = brief;
    p.deletedAt = kNow - kDay;
    return p;
}

// Reduces a list to its uuids, so one comparison covers both which items are present and their
// order.
QStringList uuids(const QList<Note> &notes)
{
    QStringList out;
    for (const Note &n : notes)
        out << n.uuid;
    return out;
}

QStringList uuids(const QList<Project> &projects)
{
    QStringList out;
    for (const Project &p : projects)
        out << p.uuid;
    return out;
}

class TrashRulesTest : public testing::Test {
protected:
    void SetUp() override { setEnglishShown(true); }
    void TearDown() override { setEnglishShown(false); }
};

TEST_F(TrashRulesTest, RemainingDaysLabelAndUrgency)
{
    struct Case {
        const char *name;
        std::optional<qint64> deletedAt;
        int days;
        const char *label;
        bool urgent;
    };
    // Days left are 30 minus the full days passed, held between 0 and 30. 28 and a half days count
    // as 28 and leave 2; 45 days would give -15 and become 0; a deletion 3 days ahead would give
    // 33 and becomes 30. Urgency starts at 3 days left, and the label drops the number at 1. A
    // missing or zero deletion time yields 30 days but an empty label, so the number alone does
    // not show that an item is in the trash.
    const Case cases[] = {
        {"just deleted", kNow - 1000, 30, "30 days left", false},
        {"26 full days", kNow - 26 * kDay - 5, 4, "4 days left", false},
        {"27 full days", kNow - 27 * kDay, 3, "3 days left", true},
        {"28 days and a bit", kNow - 28 * kDay - kDay / 2, 2, "2 days left", true},
        {"29 full days", kNow - 29 * kDay, 1, "Expiring soon", true},
        {"older than 30 days, still listed", kNow - 45 * kDay, 0, "Expiring soon", true},
        {"deleted ahead of this clock", kNow + 3 * kDay, 30, "30 days left", false},
        {"no deletion time", std::nullopt, 30, "", false},
        {"a purged tombstone", 0, 30, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrashRules::remainDays(c.deletedAt, kNow), c.days);
        EXPECT_EQ(TrashRules::remainLabel(c.deletedAt, kNow), QString::fromUtf8(c.label));
        EXPECT_EQ(TrashRules::isUrgent(c.deletedAt, kNow), c.urgent);
    }
    // The label follows the language at the time of the call, with the same switch to a text
    // without a number at one day left.
    setEnglishShown(false);
    EXPECT_EQ(TrashRules::remainLabel(kNow, kNow), QStringLiteral("剩余 30 天"));
    EXPECT_EQ(TrashRules::remainLabel(kNow - 29 * kDay, kNow), QStringLiteral("即将清理"));
}

TEST_F(TrashRulesTest, DeletionDatesInLocalTime)
{
    // Built from local time, so the expected label holds in whatever time zone the test runs.
    const qint64 at = QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime).toMSecsSinceEpoch();
    EXPECT_EQ(TrashRules::deletedDateLabel(at), QStringLiteral("03-07 09:05"));
    EXPECT_EQ(TrashRules::deletedDateLabel(std::nullopt), QString());
    // Zero marks a purged item and must not be formatted as a date in 1970.
    EXPECT_EQ(TrashRules::deletedDateLabel(0), QString());
}

TEST_F(TrashRulesTest, NoteTitleAndSnippet)
{
    struct Case {
        const char *name;
        Note note;
        const char *title;
        const char *snippet;
    };
    // An empty title is replaced by the first line of the text, which the snippet then leaves out.
    // Whitespace is collapsed before the title is compared: "Trip\n\n  trains and\trooms" becomes
    // "Trip trains and rooms", and dropping the leading "Trip" leaves "trains and rooms". Without
    // an excerpt the text goes through the same steps.
    const Case cases[] = {
        {"empty title and blank text", note("a", NoteKind::Memo, "", "  \n "), "(Empty note)", ""},
        {"title from the first line", note("b", NoteKind::Memo, "", "  First line\nsecond line"), "First line",
         "second line"},
        {"excerpt equal to the title once collapsed", note("c", NoteKind::Doc, "Trip", "", " Trip \n"), "Trip", ""},
        {"excerpt that begins with the title", note("d", NoteKind::Doc, "Trip", "", "Trip\n\n  trains and\trooms"),
         "Trip", "trains and rooms"},
        {"other excerpt", note("e", NoteKind::Memo, "Reading", "", "Books to buy"), "Reading", "Books to buy"},
        {"no excerpt: the text", note("f", NoteKind::Memo, "Plans", "Plans\nWeekend trip"), "Plans", "Weekend trip"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrashRules::noteTitle(c.note), QString::fromUtf8(c.title));
        EXPECT_EQ(TrashRules::noteSnippet(c.note), QString::fromUtf8(c.snippet));
    }
}

TEST_F(TrashRulesTest, ChipsAppearOnlyForTwoKindsOrMore)
{
    const QList<Note> memos{note("m1", NoteKind::Memo, "a"), note("m2", NoteKind::Memo, "b")};
    const QList<Project> oneSpace{space("s1", "Work")};
    // With a single kind in the trash a filter could not narrow anything, so the list is empty and
    // not even All is offered.
    EXPECT_TRUE(TrashRules::availableFilters(memos, {}).isEmpty());
    EXPECT_TRUE(TrashRules::availableFilters({}, oneSpace).isEmpty());
    EXPECT_TRUE(TrashRules::availableFilters({}, {}).isEmpty());

    // All comes first and counts spaces and notes together: 1 + 2 = 3.
    const QList<TrashFilterEntry> expected{
        {TrashFilter::All, QStringLiteral("All"), 3},
        {TrashFilter::Spaces, QStringLiteral("Spaces"), 1},
        {TrashFilter::Memo, QStringLiteral("Shining"), 2},
    };
    EXPECT_EQ(TrashRules::availableFilters(memos, oneSpace), expected);

    // Given as Doc, Mindmap, Memo to show that the chips keep a fixed order instead of following
    // the notes.
    const QList<Note> mixed{note("d", NoteKind::Doc, "d"), note("mm", NoteKind::Mindmap, "mm"),
                            note("m", NoteKind::Memo, "m")};
    QList<TrashFilter> order;
    for (const TrashFilterEntry &e : TrashRules::availableFilters(mixed, {}))
        order << e.filter;
    EXPECT_EQ(order, (QList<TrashFilter>{TrashFilter::All, TrashFilter::Memo, TrashFilter::Doc, TrashFilter::Mindmap}));
}

TEST_F(TrashRulesTest, FilterAndQueryNarrowSpacesAndNotes)
{
    // The word "plans" is spread on purpose: it sits in a space's brief, in one note's title and
    // in another's excerpt, in differing case. "milk" occurs only in a note's text.
    const QList<Project> projects{space("s1", "Work Stuff", "quarterly"), space("s2", "Home", "garden PLANS")};
    const QList<Note> notes{note("m1", NoteKind::Memo, "Groceries", "milk"),
                            note("d1", NoteKind::Doc, "Plans", "for the trip", "Plans for the trip"),
                            note("x1", NoteKind::Mindmap, "Ideas", "", "big PLANS")};
    struct Case {
        const char *name;
        TrashFilter filter;
        const char *query;
        QStringList spaces;
        QStringList notes;
    };
    // A kind filter for notes hides the spaces and the Spaces filter hides the notes, even with no
    // query. The query then narrows what the filter left, so "WORK" under Spaces finds s1 by its
    // name.
    const Case cases[] = {
        {"all, no query", TrashFilter::All, "", {"s1", "s2"}, {"m1", "d1", "x1"}},
        {"spaces only", TrashFilter::Spaces, "", {"s1", "s2"}, {}},
        {"memos only", TrashFilter::Memo, "", {}, {"m1"}},
        {"docs only", TrashFilter::Doc, "", {}, {"d1"}},
        {"mind maps only", TrashFilter::Mindmap, "", {}, {"x1"}},
        {"query trimmed and case-blind", TrashFilter::All, "  plans ", {"s2"}, {"d1", "x1"}},
        {"query by name", TrashFilter::Spaces, "WORK", {"s1"}, {}},
        {"query by plain text", TrashFilter::Memo, "MILK", {}, {"m1"}},
        {"nothing matches", TrashFilter::All, "zebra", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString query = QString::fromUtf8(c.query);
        EXPECT_EQ(uuids(TrashRules::filteredProjects(projects, c.filter, query)), c.spaces);
        EXPECT_EQ(uuids(TrashRules::filteredNotes(notes, c.filter, query)), c.notes);
    }
}

// ---- The page's state ----

class TrashPageStateTest : public TrashRulesTest {
protected:
    // Returns a state after its first successful load, with the default filter and no query.
    TrashPageState loaded(QList<Note> notes, QList<Project> projects)
    {
        TrashPageState state;
        state.applyLoad(std::move(notes), std::move(projects));
        return state;
    }
};

TEST_F(TrashPageStateTest, SelectionFollowsWhatIsShown)
{
    const QList<Note> notes{note("m1", NoteKind::Memo, "Groceries"), note("d1", NoteKind::Doc, "Plans")};
    const QList<Project> projects{space("s1", "Work")};
    TrashPageState state = loaded(notes, projects);
    // Keys carry a prefix, "p:" for a space and "n:" for a note, so the two kinds share one
    // selection.
    EXPECT_EQ(state.selectedKey(), QStringLiteral("p:s1")); // the first Space first
    EXPECT_EQ(state.selectedProject()->uuid, QStringLiteral("s1"));

    state.select(QStringLiteral("n:d1"));
    state.setQuery(QStringLiteral("plan")); // still shown: stays
    EXPECT_EQ(state.selectedKey(), QStringLiteral("n:d1"));
    state.setQuery(QString()); // cleared search: still selected
    EXPECT_EQ(state.selectedKey(), QStringLiteral("n:d1"));
    state.setFilter(TrashFilter::Memo); // hidden: the first shown note
    EXPECT_EQ(state.selectedKey(), QStringLiteral("n:m1"));
    // The Memo filter is still set and no memo matches, so there is nothing to fall back on and
    // the selection becomes empty.
    state.setQuery(QStringLiteral("zebra"));
    EXPECT_FALSE(state.selectedKey());
    EXPECT_FALSE(state.selectedNote());
}

TEST_F(TrashPageStateTest, SelectionAfterTheSelectedItemIsPurged)
{
    struct Case {
        const char *name;
        QList<Note> notesAfter;
        QList<Project> projectsAfter;
        std::optional<QString> selected;
    };
    const QList<Note> before{note("m1", NoteKind::Memo, "a"), note("m2", NoteKind::Memo, "b")};
    // The selected note m1 is missing from each reload. The replacement is the first item shown,
    // spaces before notes, so in the first case s1 wins over the remaining memo m2.
    const Case cases[] = {
        {"a Space is left", {before[1]}, {space("s1", "Work")}, QStringLiteral("p:s1")},
        {"only notes are left", {before[1]}, {}, QStringLiteral("n:m2")},
        {"nothing is left", {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrashPageState state = loaded(before, {});
        // Loading selects m1 by itself here; selecting it explicitly keeps the test independent of
        // that default.
        state.select(QStringLiteral("n:m1"));
        state.applyLoad(c.notesAfter, c.projectsAfter);
        EXPECT_EQ(state.selectedKey(), c.selected);
    }
}

TEST_F(TrashPageStateTest, AFilterOnAnEmptiedKindFallsBackToAll)
{
    const QList<Project> projects{space("s1", "Work")};
    TrashPageState state = loaded({note("m1", NoteKind::Memo, "a"), note("d1", NoteKind::Doc, "b")}, projects);
    state.setFilter(TrashFilter::Memo);
    // The last memo was restored: the memo chip is gone.
    state.applyLoad({note("d1", NoteKind::Doc, "b")}, projects);
    // Keeping the Memo filter would leave an empty list with no chip to explain it, although two
    // items remain.
    EXPECT_EQ(state.filter(), TrashFilter::All);
    EXPECT_EQ(uuids(state.shownNotes()), QStringList{QStringLiteral("d1")});
    EXPECT_EQ(uuids(state.shownProjects()), QStringList{QStringLiteral("s1")});

    // A kind that is still there keeps its chip.
    state.setFilter(TrashFilter::Doc);
    // The reload changes the number of documents but not their presence, so the filter must
    // survive it.
    state.applyLoad({note("d1", NoteKind::Doc, "b"), note("d2", NoteKind::Doc, "c")}, projects);
    EXPECT_EQ(state.filter(), TrashFilter::Doc);
}

TEST_F(TrashPageStateTest, ScreensAndTotalsIgnoreFilterAndSearch)
{
    TrashPageState state;
    EXPECT_EQ(state.screen(), TrashPageState::Screen::Loading);
    // Nothing has been loaded yet, so the failure takes over the whole screen and its text is kept
    // for display.
    state.applyLoadFailure(QStringLiteral("disk I/O error"));
    EXPECT_EQ(state.screen(), TrashPageState::Screen::LoadFailed);
    EXPECT_EQ(state.loadError(), QStringLiteral("disk I/O error"));

    state.applyLoad({note("m1", NoteKind::Memo, "a"), note("d1", NoteKind::Doc, "b")}, {space("s1", "Work")});
    EXPECT_EQ(state.screen(), TrashPageState::Screen::Lists);
    state.setFilter(TrashFilter::Spaces);
    state.setQuery(QStringLiteral("work"));
    // Two notes and one space, although the filter and query show only the space. Using the shown
    // items here would make the count wrong whenever a search is active.
    EXPECT_EQ(state.totalCount(), 3);

    // A later failure keeps the lists on screen.
    state.applyLoadFailure(QStringLiteral("busy"));
    EXPECT_EQ(state.screen(), TrashPageState::Screen::Lists);
    // Only a successful load that returns nothing leads to the empty screen; a search without
    // matches must not.
    state.applyLoad({}, {});
    EXPECT_EQ(state.screen(), TrashPageState::Screen::Empty);
}

} // namespace
