/*
 * Tests the sidebar from its pure rules up to the clicked widget: relative times, navigation
 * entries, the agent hint, manual sync, the rules note, drops on Articles and the painted glyph.
 * The fixtures build on each other: first a standing clock, then a store in a temporary directory
 * with a home state, then a shown Sidebar. Language, clock and store are process-wide, so each
 * layer sets up after its base and tears down before it. Coroutines are run to their end by
 * TestCoro::wait, and dialogs, network and detection are mostly replaced by lambdas that record
 * their calls.
 */
#include "app/common/clock.h"
#include "app/common/fake_clock.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/store/trash_store.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/shell/sidebar.h"
#include "app/ui/shell/sidebar_agent_hint.h"
#include "app/ui/home/sidebar_articles_drop.h"
#include "app/ui/shell/sidebar_icon.h"
#include "app/ui/shell/sidebar_nav_entry.h"
#include "app/ui/home/sidebar_rules.h"
#include "app/ui/settings/sidebar_rules_note.h"
#include "app/ui/shell/sidebar_sync.h"
#include "app/ui/shell/sidebar_toggle_button.h"
#include "tests/support/coro_wait.h"
#include "tests/ui/ui_fixture.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds, like the clock's times. The 64-bit type matters for the longer spans: 30 * kDay is
// 2,592,000,000, more than a 32-bit int holds.
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// 2026-03-07 12:00 local time.
const qint64 kNoon = QDateTime(QDate(2026, 3, 7), QTime(12, 0)).toMSecsSinceEpoch();

// The language belongs to the AppLocale singleton and holds until the next call. Tests that read
// labels from a sidebar already built call rebuild() after it.
void showEnglish(bool english)
{
    AppLocale::instance().setValue(english ? AppLanguage::En : AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

// Preferences, language and a clock standing at kNoon.
class SidebarRulesTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Clock keeps a pointer to a member of this fixture, so TearDown has to unset it before
        // the fixture is destroyed.
        Clock::setInstance(&clock);
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        UiFixture::TearDown();
    }

    FakeClock clock{kNoon};
};

// Adds a real store in a temporary home and a home state reading it.
class SidebarDbTest : public SidebarRulesTest {
protected:
    void SetUp() override
    {
        SidebarRulesTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The store is a singleton: one left by an earlier test is dropped before this test's own
        // directory is opened.
        NotesDb::resetInstanceForTesting();
        TestCoro::wait(NotesDb::instance().open(dir.path()));
        // Made last, once the store it reads is open. It starts without any list loaded; a test
        // that needs lists calls reload().
        state = std::make_unique<DesktopHomeState>();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the state goes before the store it reads. The store is reset
        // before dir, whose destructor removes the files after TearDown.
        state.reset();
        NotesDb::resetInstanceForTesting();
        SidebarRulesTest::TearDown();
    }

    NotesDb &db() { return NotesDb::instance(); }
    void reload() { TestCoro::wait(state->reload(false)); }
    // Waits until the note is stored and returns it. Without projectUuid the document lies outside
    // any Space, which is what Articles counts.
    Note createDoc(NoteKind kind, std::optional<QString> projectUuid = std::nullopt)
    {
        CreateDocOptions options;
        options.kind = kind;
        options.projectUuid = projectUuid;
        return TestCoro::wait(db().createDoc(QStringLiteral("# Doc\n\nbody"), options));
    }

    QTemporaryDir dir;
    std::unique_ptr<DesktopHomeState> state;
};

// ---- Relative time and the sync label ----

struct AgoCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char *name;
    // How long before now the time lies; negative for a time still ahead.
    qint64 elapsedMs;
    const char *english;
    const char *chinese;
};

class SidebarAgoTest : public SidebarRulesTest, public testing::WithParamInterface<AgoCase> {};

TEST_P(SidebarAgoTest, ReadsInBothLanguages)
{
    const AgoCase &c = GetParam();
    showEnglish(true);
    // The first argument is the past time, the second is now. For Minute1 that is 11:59 seen from
    // 12:00.
    EXPECT_EQ(SidebarRules::ago(kNoon - c.elapsedMs, kNoon), QString::fromUtf8(c.english));
    showEnglish(false);
    EXPECT_EQ(SidebarRules::ago(kNoon - c.elapsedMs, kNoon), QString::fromUtf8(c.chinese));
}

// Values sit on both sides of each change of unit. Parts of a unit are dropped, not rounded: 59
// min 59 s reads 59m and three and a half days read 3d. A time ahead of now, as from another
// device's clock, reads as just now instead of a negative number.
INSTANTIATE_TEST_SUITE_P(Boundaries, SidebarAgoTest,
                         testing::Values(AgoCase{"Seconds59", 59 * 1000, "Just now", "刚刚"},
                                         AgoCase{"Minute1", kMinute, "1m ago", "1 分钟前"},
                                         AgoCase{"Minutes59s59", 59 * kMinute + 59 * 1000, "59m ago", "59 分钟前"},
                                         AgoCase{"Hour1", kHour, "1h ago", "1 小时前"},
                                         AgoCase{"Hours23m59", 23 * kHour + 59 * kMinute, "23h ago", "23 小时前"},
                                         AgoCase{"Day1", kDay, "1d ago", "1 天前"},
                                         AgoCase{"Days3AndAHalf", 3 * kDay + 12 * kHour, "3d ago", "3 天前"},
                                         AgoCase{"FiveMinutesAhead", -5 * kMinute, "Just now", "刚刚"}),
                         [](const testing::TestParamInfo<AgoCase> &info) { return std::string(info.param.name); });

TEST_F(SidebarRulesTest, SyncLabelSaysLanSyncUntilTheFirstExchange)
{
    showEnglish(true);
    // No time means no exchange has happened yet, and the label is the plain name. With a time it
    // takes the same wording as ago().
    EXPECT_EQ(SidebarRules::syncLabel(std::nullopt, kNoon), QStringLiteral("LAN Sync"));
    EXPECT_EQ(SidebarRules::syncLabel(kNoon - 3 * kMinute, kNoon), QStringLiteral("Sync · 3m ago"));
    showEnglish(false);
    EXPECT_EQ(SidebarRules::syncLabel(std::nullopt, kNoon), QStringLiteral("局域网同步"));
    EXPECT_EQ(SidebarRules::syncLabel(kNoon - 3 * kMinute, kNoon), QStringLiteral("同步 · 3 分钟前"));
}

// ---- Navigation entries ----

struct NavCase {
    const char *name;
    int mindMaps;
    std::optional<NoteKind> kindFilter;
    bool spaceSelected;
    bool sceneSelected;
    // Two levels, because an entry's own kind can be none: that is the All entry. An empty outer
    // value means that no entry is highlighted, an outer value holding an empty one means All is.
    std::optional<std::optional<NoteKind>> active; // none = no entry active
    int entryCount;
};

class SidebarNavTest : public SidebarRulesTest, public testing::WithParamInterface<NavCase> {};

TEST_P(SidebarNavTest, ShowsEntriesAndTheChosenOne)
{
    const NavCase &c = GetParam();
    // In the order of the entries: all notes, memos, documents, mind maps. Only the last varies,
    // as it decides whether there is a fourth entry.
    const SidebarRules::Counts counts{7, 3, 2, c.mindMaps};
    const QList<SidebarRules::NavEntry> entries =
        SidebarRules::navEntries(counts, c.kindFilter, c.spaceSelected, c.sceneSelected);
    ASSERT_EQ(entries.size(), c.entryCount);
    int activeCount = 0;
    for (const SidebarRules::NavEntry &entry : entries) {
        if (entry.active) {
            ++activeCount;
            // Stops here when no entry should be active, before the next line reads the value.
            ASSERT_TRUE(c.active.has_value());
            EXPECT_EQ(entry.kind, *c.active);
        }
    }
    // Counted apart from the loop's checks, which would pass if nothing were highlighted at all.
    EXPECT_EQ(activeCount, c.active ? 1 : 0);
}

// The first case passes std::optional<NoteKind>() and not std::nullopt: the former fills the outer
// optional with an empty kind (All), the latter would leave the outer one empty. With no mind maps
// there are 3 entries, with one or more 4. A selected Space or scene takes the highlight away even
// when a kind filter is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, SidebarNavTest,
    testing::Values(NavCase{"AllByDefaultNoMindMapEntry", 0, std::nullopt, false, false, std::optional<NoteKind>(), 3},
                    NavCase{"FirstMindMapAddsEntry", 1, NoteKind::Mindmap, false, false,
                            std::optional<NoteKind>(NoteKind::Mindmap), 4},
                    NavCase{"KindChosen", 0, NoteKind::Memo, false, false, std::optional<NoteKind>(NoteKind::Memo), 3},
                    NavCase{"SpaceSelectedNoneActive", 2, std::nullopt, true, false, std::nullopt, 4},
                    NavCase{"SceneSelectedKeepsKindButNoneActive", 0, NoteKind::Doc, false, true, std::nullopt, 3}),
    [](const testing::TestParamInfo<NavCase> &info) { return std::string(info.param.name); });

TEST_F(SidebarRulesTest, EntriesCarryLabelsAndCountsInOrder)
{
    showEnglish(true);
    // Four different counts, so that a count put on the wrong entry shows up.
    const QList<SidebarRules::NavEntry> entries = SidebarRules::navEntries({9, 4, 3, 2}, std::nullopt, false, false);
    QStringList shown;
    for (const SidebarRules::NavEntry &entry : entries)
        shown << QStringLiteral("%1=%2").arg(entry.label).arg(entry.count);
    EXPECT_EQ(shown, QStringList({QStringLiteral("All=9"), QStringLiteral("Shining=4"), QStringLiteral("Articles=3"),
                                  QStringLiteral("Mind Maps=2")}));
}

TEST_F(SidebarRulesTest, OnlyDocumentsOfASpaceMayDropOnArticles)
{
    struct Case {
        NoteKind kind;
        const char *space;
        bool accepted;
    };
    // An empty uuid stands for a note outside any Space. Both conditions are needed: the right
    // kind, and a Space to be taken out of.
    const Case cases[] = {{NoteKind::Doc, "s1", true},
                          {NoteKind::Doc, "", false},
                          {NoteKind::Memo, "s1", false},
                          {NoteKind::Mindmap, "s1", false}};
    for (const Case &c : cases) {
        Note note;
        note.kind = c.kind;
        note.projectUuid = QString::fromUtf8(c.space);
        EXPECT_EQ(SidebarRules::canDropNoteToStandalone(note), c.accepted)
            << noteKindName(c.kind).toStdString() << " in '" << c.space << "'";
    }
}

TEST_F(SidebarRulesTest, SectionRowListsTakeFortyTwoPercentWithinBounds)
{
    // 42 % of 100 is 42, raised to the lower bound of 112; of 400 it is 168, used as it is; of
    // 2000 it is 840, cut to the upper bound of 224.
    EXPECT_EQ(SidebarRules::sectionRowsMaxHeight(100), 112);
    EXPECT_EQ(SidebarRules::sectionRowsMaxHeight(400), 168);
    EXPECT_EQ(SidebarRules::sectionRowsMaxHeight(2000), 224);
}

// ---- Agent hint ----

TEST_F(SidebarRulesTest, HintTextNamesUpToTwoAgentsThenCountsTheRest)
{
    const QStringList two{QStringLiteral("A"), QStringLiteral("B")};
    const QStringList three{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    showEnglish(false);
    // The languages count differently: Chinese gives the total (3) after the two names, English
    // only those left over (1 more).
    EXPECT_EQ(SidebarAgentHint::cardText(three),
              QStringLiteral("检测到 A、B 等 3 个 Agent，连上后可共用你的笔记与记忆"));
    EXPECT_EQ(SidebarAgentHint::cardText(two), QStringLiteral("检测到 A、B，连上后可共用你的笔记与记忆"));
    showEnglish(true);
    EXPECT_EQ(SidebarAgentHint::cardText(three),
              QStringLiteral("Detected A, B & 1 more. Connect to share your notes & memory."));
    EXPECT_EQ(SidebarAgentHint::cardText({QStringLiteral("A")}),
              QStringLiteral("Detected A. Connect to share your notes & memory."));
}

TEST_F(SidebarRulesTest, TodayStampIsTheZeroPaddedLocalDate)
{
    EXPECT_EQ(SidebarAgentHint::todayStamp(kNoon), QStringLiteral("2026-03-07"));
    // A year of three digits shows the padding of the year as well, which keeps stamps at one
    // length.
    const qint64 early = QDateTime(QDate(987, 1, 2), QTime(0, 30)).toMSecsSinceEpoch();
    EXPECT_EQ(SidebarAgentHint::todayStamp(early), QStringLiteral("0987-01-02"));
}

class SidebarHintTest : public SidebarRulesTest {
protected:
    // Makes a detector that finds summary and counts its runs. The coroutine reads summary from
    // the lambda itself, so the lambda has to live until the coroutine has ended.
    SidebarAgentHint::Detector detector(AgentConnectionSummary summary)
    {
        return [this, summary]() -> QCoro::Task<AgentConnectionSummary> {
            ++detections;
            co_return summary;
        };
    }
    void refresh(AgentConnectionSummary summary)
    {
        // The detector is a temporary of this whole expression and so outlives the wait.
        TestCoro::wait(SidebarAgentHint::refresh(state, detector(std::move(summary))));
    }

    // Names of the agents found, then whether one of them is connected already.
    const AgentConnectionSummary unconnected{{QStringLiteral("Claude Code"), QStringLiteral("Codex")}, false};
    DesktopHomeState state;
    // Shows whether a refresh looked for agents at all, which an empty hint alone does not tell.
    int detections = 0;
};

TEST_F(SidebarHintTest, ShowsDetectedAgentsOnlyWhileNoneIsConnected)
{
    refresh(unconnected);
    EXPECT_EQ(state.status().detectedAgents(), unconnected.detectedNames);

    // The same names as before; only the connected flag differs, and it is enough to empty the
    // hint.
    refresh({{QStringLiteral("Claude Code"), QStringLiteral("Codex")}, true});
    EXPECT_TRUE(state.status().detectedAgents().isEmpty());
}

TEST_F(SidebarHintTest, HiddenForTodayComesBackOnTheNextLocalDay)
{
    refresh(unconnected);
    SidebarAgentHint::dismissToday(state);
    EXPECT_TRUE(state.status().detectedAgents().isEmpty());
    // The dismissal is kept as the stamp of the local day, not as a time, so it ends at midnight
    // and not 24 hours later.
    EXPECT_EQ(prefs.values.value(SidebarAgentHint::dismissedDayKey), QStringLiteral("2026-03-07"));

    // Closing the settings dialog later that day evaluates again: still hidden.
    clock.advance(11 * kHour);
    // It is 23:00 of the same day now, so the stored stamp still matches.
    refresh(unconnected);
    EXPECT_TRUE(state.status().detectedAgents().isEmpty());
    // Still the one run from the start: while the hint is hidden, refresh returns without looking
    // for agents.
    EXPECT_EQ(detections, 1);

    // One more hour reaches 00:00 on 2026-03-08, where the stamp no longer matches.
    clock.advance(kHour);
    refresh(unconnected);
    EXPECT_EQ(state.status().detectedAgents(), unconnected.detectedNames);
}

TEST_F(SidebarHintTest, DontShowHidesItForGood)
{
    refresh(unconnected);
    SidebarAgentHint::dismissForever(state);
    EXPECT_TRUE(state.status().detectedAgents().isEmpty());
    EXPECT_EQ(prefs.values.value(SidebarAgentHint::neverKey), QStringLiteral("true"));

    // After thirty days a day stamp would have lost its effect; the stored "true" has no end.
    clock.advance(30 * kDay);
    refresh(unconnected);
    EXPECT_TRUE(state.status().detectedAgents().isEmpty());
}

TEST_F(SidebarHintTest, FailuresLeaveTheHintAsItWas)
{
    refresh(unconnected);
    auto failing = []() -> QCoro::Task<AgentConnectionSummary> {
        throw std::runtime_error("unreadable config");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself and not come out of the awaited task.
        co_return AgentConnectionSummary{};
    };
    // The wait returns normally: refresh keeps the exception to itself and leaves the names found
    // earlier in place.
    TestCoro::wait(SidebarAgentHint::refresh(state, failing));
    EXPECT_EQ(state.status().detectedAgents(), unconnected.detectedNames);

    // A dismissal whose write fails still hides the hint.
    prefs.failWrites = true;
    // The state is changed even though the preference is not stored, so the click has its effect
    // for now.
    SidebarAgentHint::dismissToday(state);
    EXPECT_TRUE(state.status().detectedAgents().isEmpty());
}

TEST_F(SidebarHintTest, AGoneScreenIsLeftAlone)
{
    // The screen goes away while the agents are looked for.
    auto gone = std::make_unique<DesktopHomeState>();
    // Destroys the state between the call and its result, as closing the window during a slow
    // search would. refresh then holds a reference to an object that is gone and has to notice
    // this before it writes the names.
    SidebarAgentHint::Detector detect = [this, &gone]() -> QCoro::Task<AgentConnectionSummary> {
        gone.reset();
        co_return unconnected;
    };
    TestCoro::wait(SidebarAgentHint::refresh(*gone, detect));
    // Confirms that the detector ran and the state was really gone; the test's main point is that
    // the wait above ended without touching it.
    EXPECT_FALSE(gone);
}

// ---- Manual sync ----

class SidebarSyncTest : public SidebarDbTest {
protected:
    SidebarSync::Hooks hooks(QList<QuickSyncResult> results, QList<bool> pairings)
    {
        SidebarSync::Hooks hooks;
        // Text and duration are joined as "text/ms", so one list keeps both along with the order
        // of showing and hiding.
        hooks.showSnack = [this](const QString &text, int ms) { snacks << QStringLiteral("%1/%2").arg(text).arg(ms); };
        hooks.hideSnack = [this] { snacks << QStringLiteral("hide"); };
        // value() gives a default result past the end of the list, so a call too many does not
        // crash and can be seen in syncs.
        hooks.quickSync = [this, results]() -> QCoro::Task<QuickSyncResult> { co_return results.value(syncs++); };
        hooks.pairDevice = [this, pairings]() -> QCoro::Task<bool> { co_return pairings.value(pairs++); };
        return hooks;
    }

    // Success, message, and whether the failure comes from having no paired device. The last one
    // makes syncNow open pairing instead of showing the message.
    static QuickSyncResult noPeers() { return {false, QStringLiteral("No trusted devices paired yet"), true}; }

    QStringList snacks;
    int syncs = 0;
    int pairs = 0;
};

TEST_F(SidebarSyncTest, NoDeviceOpensPairingAndCancellingEndsQuietly)
{
    showEnglish(true);
    TestCoro::wait(SidebarSync::syncNow(*state, hooks({noPeers()}, {false})));
    // The progress text is hidden before pairing opens, and cancelling adds nothing: the message
    // of the failed exchange is not shown.
    EXPECT_EQ(snacks, QStringList({QStringLiteral("Syncing…/20000"), QStringLiteral("hide")}));
    EXPECT_EQ(pairs, 1);
}

TEST_F(SidebarSyncTest, PairingADeviceStartsTheSyncAgain)
{
    showEnglish(true);
    const QuickSyncResult offline{false, QStringLiteral("No online devices found"), false};
    // Two exchanges are prepared: the first finds no paired device, pairing succeeds, and the
    // second fails because the device is offline. This failure has its last flag off, so it ends
    // with its message and not with pairing again.
    TestCoro::wait(SidebarSync::syncNow(*state, hooks({noPeers(), offline}, {true})));
    EXPECT_EQ(syncs, 2);
    EXPECT_EQ(snacks,
              QStringList({QStringLiteral("Syncing…/20000"), QStringLiteral("hide"), QStringLiteral("Syncing…/20000"),
                           QStringLiteral("hide"), QStringLiteral("No online devices found/3000")}));
    // The state counts as loading until its first reload, and neither this test nor the fixture
    // runs one.
    EXPECT_TRUE(state->lists().loading()) << "a failed exchange does not reload";
}

TEST_F(SidebarSyncTest, ASuccessfulExchangeReloadsTheLists)
{
    // Written straight to the store, so the state learns of the memo only if the sync reloads it.
    TestCoro::wait(db().insert(QStringLiteral("memo")));
    TestCoro::wait(SidebarSync::syncNow(*state, hooks({{true, QStringLiteral("Synced"), false}}, {})));
    EXPECT_EQ(snacks.last(), QStringLiteral("Synced/3000"));
    EXPECT_FALSE(state->lists().loading());
    EXPECT_EQ(state->lists().allCount(), 1);
}

TEST_F(SidebarSyncTest, WithoutAPairingDialogTheServiceVerdictIsShown)
{
    showEnglish(true);
    SidebarSync::Hooks plain = hooks({}, {});
    plain.quickSync = nullptr; // the real service
    // With nowhere to pair, a store without paired devices ends in the service's own message,
    // where the other tests go on to pairing.
    plain.pairDevice = nullptr;
    TestCoro::wait(SidebarSync::syncNow(*state, plain));
    EXPECT_EQ(snacks.last(), QStringLiteral("No trusted devices paired yet/3000"));
}

TEST_F(SidebarSyncTest, AGoneScreenGetsNoFurtherSnackBar)
{
    SidebarSync::Hooks h = hooks({noPeers()}, {true});
    // The state is destroyed during the exchange. The answer would normally lead to pairing, and
    // pairing is set to succeed, so a sync that went on would show in both checks below.
    h.quickSync = [this]() -> QCoro::Task<QuickSyncResult> {
        state.reset();
        co_return noPeers();
    };
    TestCoro::wait(SidebarSync::syncNow(*state, h));
    // Just the progress text from before the exchange; neither the hiding nor a message follows.
    EXPECT_EQ(snacks.size(), 1);
    EXPECT_EQ(pairs, 0);
}

// ---- Rules note and the Articles drop ----

TEST_F(SidebarDbTest, RulesNoteIsMadeOnceAndRemadeAfterTrashing)
{
    showEnglish(true);
    const Note first = TestCoro::wait(SidebarRulesNote::ensure(db()));
    EXPECT_EQ(first.kind, NoteKind::Doc);
    EXPECT_EQ(first.content, QStringLiteral("# Agent Rules\n\n"));
    EXPECT_TRUE(first.projectUuid.isEmpty());
    // The second call finds the note made by the first and returns it, so calling ensure again
    // makes no duplicate.
    EXPECT_EQ(TestCoro::wait(SidebarRulesNote::ensure(db())).uuid, first.uuid);

    // The uuid kept in the store now names a trashed note, which ensure must not return.
    TestCoro::wait(TrashStore::deleteNote(db(), first));
    showEnglish(false);
    const Note second = TestCoro::wait(SidebarRulesNote::ensure(db()));
    EXPECT_NE(second.uuid, first.uuid);
    // The title is taken from the language at the time the note is made; the first note was made
    // in English.
    EXPECT_EQ(second.content, QStringLiteral("# Agent 规则\n\n"));
    // The stored uuid has moved on to the new note, so the next ensure finds that one.
    EXPECT_EQ(TestCoro::wait(SyncRows::metaGet(db(), SidebarRulesNote::metaKey)), std::optional(second.uuid));
}

TEST_F(SidebarDbTest, DroppingOnArticlesMovesOnlyDocumentsOfASpace)
{
    showEnglish(true);
    QSignalSpy toasts(state.get(), &DesktopHomeState::toastRequested);
    QList<std::optional<QString>> assigned;
    // Stands in for the move: notes the Space it was asked for and reports success, without
    // touching the store.
    auto assign = [&](Note, std::optional<QString> uuid) -> QCoro::Task<bool> {
        assigned << uuid;
        co_return true;
    };
    // The memo has a Space, so its kind is the only reason to refuse it. The document below
    // differs from it in nothing else.
    Note memo;
    memo.kind = NoteKind::Memo;
    memo.projectUuid = QStringLiteral("space");
    TestCoro::wait(SidebarArticlesDrop::dropNoteToStandalone(*state, memo, assign));
    EXPECT_TRUE(assigned.isEmpty());

    Note doc = memo;
    doc.kind = NoteKind::Doc;
    TestCoro::wait(SidebarArticlesDrop::dropNoteToStandalone(*state, doc, assign));
    ASSERT_EQ(assigned.size(), 1);
    // An empty target means out of any Space.
    EXPECT_EQ(assigned.first(), std::nullopt);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first().toString(), QStringLiteral("Removed from Space, back to Articles"));
}

// A move the store refuses shows its reason and nothing after it: no
// "back to Articles" over the failure, and the note stays in its Space.
TEST_F(SidebarDbTest, AFailedDropOnArticlesShowsOnlyTheFailure)
{
    showEnglish(true);
    const Project space = TestCoro::wait(db().createProject(QStringLiteral("Lab"), QString()));
    const Note doc = createDoc(NoteKind::Doc, space.uuid);
    reload();
    EditorPaneActions actions(*state);
    // Uses the real action this time, so the store's error takes the same way as in the program.
    const auto assign = [&actions](Note note, std::optional<QString> uuid) {
        return actions.assignNoteProject(std::move(note), std::move(uuid));
    };
    // Makes the store refuse moves only: the trigger fires on updates of project_uuid and aborts
    // the statement with the given text. Being TEMP, it belongs to the connection and is not
    // written to the database file.
    auto job = [](SqliteConnection &connection) {
        connection.execute(u"CREATE TEMP TRIGGER refuse_move BEFORE UPDATE OF project_uuid ON notes "
                           u"BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    };
    TestCoro::wait(db().run(std::move(job)));
    QSignalSpy toasts(state.get(), &DesktopHomeState::toastRequested);

    TestCoro::wait(SidebarArticlesDrop::dropNoteToStandalone(*state, doc, assign));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.first().first().toString().contains(QStringLiteral("disk is full")))
        << toasts.first().first().toString().toStdString();
    // Read from the store again, since doc is a copy from before the drop.
    EXPECT_EQ(TestCoro::wait(db().findByUuid(doc.uuid))->projectUuid, space.uuid);

    // Once the store takes it, the same drop moves the note and says so.
    auto unblock = [](SqliteConnection &connection) { connection.execute(u"DROP TRIGGER temp.refuse_move"_s); };
    TestCoro::wait(db().run(std::move(unblock)));
    // Drops the failure from the first try, so the count below covers the second alone.
    toasts.clear();
    TestCoro::wait(SidebarArticlesDrop::dropNoteToStandalone(*state, doc, assign));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first().toString(), QStringLiteral("Removed from Space, back to Articles"));
    EXPECT_TRUE(TestCoro::wait(db().findByUuid(doc.uuid))->projectUuid.isEmpty());
}

// ---- The widget ----

class SidebarWidgetTest : public SidebarDbTest {
protected:
    void SetUp() override
    {
        SidebarDbTest::SetUp();
        // Four notes in all: two memos, one document outside any Space and one inside. The counts
        // in the tests below rest on this.
        space = TestCoro::wait(db().createProject(QStringLiteral("Work"), QString()));
        memo = TestCoro::wait(db().insert(QStringLiteral("memo one")));
        TestCoro::wait(db().insert(QStringLiteral("memo two")));
        standalone = createDoc(NoteKind::Doc);
        inSpace = createDoc(NoteKind::Doc, space.uuid);
        reload();
        // Built after the reload, so it starts with loaded lists. It has to be shown as well,
        // because isVisible() is false for children of a hidden window.
        sidebar = std::make_unique<Sidebar>(*state);
        sidebar->resize(Sidebar::fixedWidth, 720);
        sidebar->show();
    }
    void TearDown() override
    {
        // The sidebar holds a reference to the state, which the base destroys next.
        sidebar.reset();
        SidebarDbTest::TearDown();
    }

    // Finds an entry by its object name. An unknown name gives null, and the callers use the
    // result unchecked.
    SidebarNavEntry *entry(const char *name) const
    {
        return sidebar->findChild<SidebarNavEntry *>(QString::fromLatin1(name));
    }
    QWidget *child(const char *name) const { return sidebar->findChild<QWidget *>(QString::fromLatin1(name)); }

    // Sends a drag of note over the Articles entry and drops it there.
    bool dragOverArticles(const Note &note, bool drop)
    {
        // Only the uuid travels with the drag, so the sidebar has to look up the note, its kind
        // and its Space by itself. The note must therefore be in the store. sendEvent returns once
        // the event is handled, so the mime data may live on the stack.
        QMimeData mime;
        SidebarArticlesDrop::setNoteUuid(&mime, note.uuid);
        SidebarNavEntry *articles = entry("nav_doc");
        const QPoint at = articles->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(articles, &enter);
        const bool accepted = enter.isAccepted();
        // A refused drag gets no drop, as in a real one. No leave event is sent either, so an
        // accepted drag without a drop stays over the entry.
        if (drop && accepted) {
            QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(articles, &dropEvent);
        }
        return accepted;
    }

    Project space;
    Note memo;
    Note standalone;
    Note inSpace;
    std::unique_ptr<Sidebar> sidebar;
};

TEST_F(SidebarWidgetTest, ShowsCountsAndAddsMindMapsWithTheFirstOne)
{
    // Two memos and two documents.
    EXPECT_EQ(entry("nav_all")->entry().count, 4) << "All counts notes inside Spaces";
    EXPECT_EQ(entry("nav_memo")->entry().count, 2);
    EXPECT_EQ(entry("nav_doc")->entry().count, 1) << "Articles leaves out documents of a Space";
    EXPECT_FALSE(entry("nav_mindmap")->isVisible());

    // Trashing the Space leaves its notes counted under All, not Articles.
    TestCoro::wait(db().deleteProject(space.uuid));
    // The first mind map, which makes its entry appear. It is put in the trashed Space to show
    // that such notes are counted too.
    createDoc(NoteKind::Mindmap, space.uuid);
    TestCoro::wait(state->reload());
    // Still only the standalone document: the one in the trashed Space has not moved to Articles.
    EXPECT_EQ(entry("nav_doc")->entry().count, 1);
    EXPECT_TRUE(entry("nav_mindmap")->isVisible());
    EXPECT_EQ(entry("nav_mindmap")->entry().count, 1);
    EXPECT_EQ(entry("nav_all")->entry().count, 5);
}

TEST_F(SidebarWidgetTest, ClickingAnEntryAsksForItsKindAndTheChoiceIsHighlighted)
{
    QList<std::optional<NoteKind>> chosen;
    QObject::connect(sidebar.get(), &Sidebar::kindChosen, [&](std::optional<NoteKind> kind) { chosen << kind; });
    QTest::mouseClick(entry("nav_memo"), Qt::LeftButton);
    QTest::mouseClick(entry("nav_all"), Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<std::optional<NoteKind>>{NoteKind::Memo, std::nullopt}));
    // The clicks only emit signals, and nothing here passes them on to the state. All is active
    // because no filter is set; the highlight moves with the state, as the next lines show.
    EXPECT_TRUE(entry("nav_all")->isActive());

    state->setKindFilter(NoteKind::Memo);
    EXPECT_TRUE(entry("nav_memo")->isActive());
    EXPECT_FALSE(entry("nav_all")->isActive());

    // A Space takes the highlight away from the entries, including the one active until now.
    state->setActiveProject(space.uuid);
    for (const char *name : {"nav_all", "nav_memo", "nav_doc"})
        EXPECT_FALSE(entry(name)->isActive()) << name;
}

TEST_F(SidebarWidgetTest, RowsAnnounceSyncAndSettings)
{
    QSignalSpy syncs(sidebar.get(), &Sidebar::syncRequested);
    QList<std::pair<DesktopSettingsTab, AgentPanelTab>> settings;
    QObject::connect(sidebar.get(), &Sidebar::settingsRequested, [&](DesktopSettingsTab tab, AgentPanelTab agent) {
        settings.append({tab, agent});
    });

    // The point is in the row's own coordinates. Without one, QTest clicks the middle of the
    // widget.
    QTest::mouseClick(child("syncRow"), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(child("syncMenu"), Qt::LeftButton);
    QTest::mouseClick(child("settingsRow"), Qt::LeftButton, {}, QPoint(20, 10));

    EXPECT_EQ(syncs.size(), 1) << "the menu button does not start a sync";
    // One from the menu button and one from the settings row, in the order of the clicks; each
    // names the tab to open.
    ASSERT_EQ(settings.size(), 2);
    EXPECT_EQ(settings[0].first, DesktopSettingsTab::Sync);
    EXPECT_EQ(settings[1].first, DesktopSettingsTab::General);
}

TEST_F(SidebarWidgetTest, SyncLabelFollowsTheLastSync)
{
    showEnglish(true);
    sidebar->rebuild();
    EXPECT_EQ(sidebar->syncLabelText(), QStringLiteral("LAN Sync"));
    // Setting the time is enough: the label follows the state without a refresh.
    state->setLastSyncAt(kNoon - 3 * kMinute);
    EXPECT_EQ(sidebar->syncLabelText(), QStringLiteral("Sync · 3m ago"));
    // The last exchange is now 63 minutes old, which reads 1h. Passing time changes nothing in the
    // state, so the label needs a refresh() to read the clock again.
    clock.advance(kHour);
    sidebar->refresh();
    EXPECT_EQ(sidebar->syncLabelText(), QStringLiteral("Sync · 1h ago"));
}

TEST_F(SidebarWidgetTest, ThemeSwitchFlipsThePalette)
{
    ASSERT_FALSE(Pal::isLight());
    // The tooltip names the theme a click leads to, not the present one: light while the palette
    // is dark.
    EXPECT_EQ(child("themeSwitch")->toolTip(), QStringLiteral("切换白天模式"));
    QTest::mouseClick(child("themeSwitch"), Qt::LeftButton);
    EXPECT_TRUE(Pal::isLight());
    sidebar->rebuild();
    EXPECT_EQ(child("themeSwitch")->toolTip(), QStringLiteral("切换深色模式"));
}

TEST_F(SidebarWidgetTest, TextsFollowTheLanguageAfterRebuild)
{
    // Chinese is the language the fixture starts with, so the switch to English is a real change.
    EXPECT_EQ(entry("nav_memo")->entry().label, QStringLiteral("闪念"));
    showEnglish(true);
    sidebar->rebuild();
    EXPECT_EQ(entry("nav_memo")->entry().label, QStringLiteral("Shining"));
    EXPECT_EQ(entry("nav_doc")->entry().label, QStringLiteral("Articles"));
    EXPECT_EQ(child("settingsRow")->toolTip(), QStringLiteral("Settings (Ctrl+,)"));
    EXPECT_EQ(child("sidebarToggle")->toolTip(), QStringLiteral("Hide Sidebar (Ctrl+\\)"));
}

TEST_F(SidebarWidgetTest, AgentHintShowsAndHidesForToday)
{
    showEnglish(true);
    EXPECT_FALSE(child("agentHint")->isVisible());
    // Set directly, without a search for agents: the widget shows whatever names the state holds.
    state->setDetectedAgents({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_TRUE(child("agentHint")->isVisible());
    EXPECT_EQ(sidebar->agentHintText(),
              QStringLiteral("Detected A, B & 1 more. Connect to share your notes & memory."));

    QList<DesktopSettingsTab> tabs;
    QObject::connect(sidebar.get(), &Sidebar::settingsRequested, [&](DesktopSettingsTab tab, AgentPanelTab agent) {
        tabs << tab;
        // The button has to lead to the MCP page inside the Agent tab, so both values of the
        // signal are checked.
        EXPECT_EQ(agent, AgentPanelTab::Mcp);
    });
    QTest::mouseClick(child("agentHintConnect"), Qt::LeftButton);
    EXPECT_EQ(tabs, QList<DesktopSettingsTab>{DesktopSettingsTab::Agent});

    QTest::mouseClick(child("agentHintClose"), Qt::LeftButton);
    EXPECT_FALSE(child("agentHint")->isVisible());
    // The close button hides the hint for the day only: it stores the stamp of kNoon's date, as
    // dismissToday does.
    EXPECT_EQ(prefs.values.value(SidebarAgentHint::dismissedDayKey), QStringLiteral("2026-03-07"));
}

TEST_F(SidebarWidgetTest, ArticlesTakesOnlyDocumentsOfASpace)
{
    QList<Note> dropped;
    QObject::connect(sidebar.get(), &Sidebar::noteDroppedOnArticles, [&](const Note &note) { dropped << note; });

    // Asks for a drop, but the refused drag ends before one is sent. The checks below make sure
    // that it left no highlight and no signal.
    EXPECT_FALSE(dragOverArticles(standalone, true));
    EXPECT_FALSE(dragOverArticles(memo, true));
    EXPECT_FALSE(entry("nav_doc")->isDropHighlighted());
    EXPECT_TRUE(dropped.isEmpty());

    // Enters without dropping, so the highlight can be seen while the drag is over the entry. The
    // next call enters again and drops, which clears it.
    EXPECT_TRUE(dragOverArticles(inSpace, false));
    EXPECT_TRUE(entry("nav_doc")->isDropHighlighted());
    EXPECT_TRUE(dragOverArticles(inSpace, true));
    EXPECT_FALSE(entry("nav_doc")->isDropHighlighted());
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.first().uuid, inSpace.uuid);
}

// ---- The sidebar glyph ----

TEST(SidebarIconTest, TintsTheLeftColumnOnlyWhileTheSidebarIsShown)
{
    // Paints the glyph in black on a transparent image, so a pixel's alpha is the strength of the
    // ink at that place.
    auto render = [](bool collapsed) {
        QImage image(150, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SidebarIcon::paint(painter, QRectF(0, 0, 150, 150), Qt::black, collapsed);
        return image;
    };
    // Inside the frame, left of the divider (35 %), away from the strokes.
    const QPoint leftColumn(30, 75);
    const QPoint rightColumn(100, 75);
    const QImage shown = render(false);
    // A tint of 16 % gives an alpha of about 41 of 255; the tolerance of 2 allows for rounding.
    EXPECT_NEAR(qAlpha(shown.pixel(leftColumn)), 0.16 * 255, 2);
    EXPECT_EQ(qAlpha(shown.pixel(rightColumn)), 0);
    EXPECT_EQ(qAlpha(render(true).pixel(leftColumn)), 0);
    // The divider (at x 52.7) and the top of the frame (at y 18) are strokes.
    EXPECT_GT(qAlpha(shown.pixel(QPoint(52, 75))), 200);
    // Read from the collapsed glyph: the frame stays when the tint is left out.
    EXPECT_GT(qAlpha(render(true).pixel(QPoint(75, 18))), 100);
}

TEST(SidebarToggleButtonTest, TooltipNamesWhatTheClickDoes)
{
    // There is no fixture here to set the language, so the test chooses it before each group of
    // checks.
    setEnglishShown(true);
    // The argument tells whether the sidebar is collapsed now, so false offers to hide it and true
    // to show it.
    EXPECT_EQ(SidebarToggleButton::toolTipFor(false), QStringLiteral("Hide Sidebar (Ctrl+\\)"));
    EXPECT_EQ(SidebarToggleButton::toolTipFor(true), QStringLiteral("Show Sidebar (Ctrl+\\)"));
    setEnglishShown(false);
    EXPECT_EQ(SidebarToggleButton::toolTipFor(true), QStringLiteral("展开侧边栏（Ctrl+\\）"));
}

} // namespace
