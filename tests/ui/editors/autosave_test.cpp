/*
 * Runs Autosave on a fake clock and checks when its saves start, in what order they run and what
 * the status says meanwhile. The fixture's job() makes saves that write to a shared log when they
 * start and end, and that fail if the store is down at the end. Moving the clock with at() or
 * advance() fires the timers that have come due, so the delays pass without real waiting. A Gate
 * keeps a save in flight while a test edits, closes or inspects the Autosave, and opening it lets
 * the save finish within that call.
 */
#include "app/ui/editors/autosave.h"

#include "app/common/app_error.h"
#include "app/common/fake_clock.h"
#include "tests/support/coro_wait.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/ui_fixture.h"

#include <QDateTime>
#include <coroutine>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Built from local time because the status shows local time: a save 1000 ms later must read
// 09:15:01.
const qint64 kStart = QDateTime(QDate(2026, 3, 7), QTime(9, 15, 0)).toMSecsSinceEpoch();

// Holds the jobs that wait on it until open() lets them all go on.
class Gate {
public:
    // Awaiting copies its awaitable, so the awaitable only points here.
    class Wait {
    public:
        explicit Wait(Gate *gate)
            : m_gate(gate)
        {
        }
        // Once the gate is open, a job goes straight through without suspending.
        bool await_ready() const noexcept { return m_gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { m_gate->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        Gate *m_gate;
    };

    void open()
    {
        // Set before anything resumes, so a save started by a resumed job does not queue on a gate
        // that has already been opened.
        m_open = true;
        std::vector<std::coroutine_handle<>> waiters;
        // The member list is emptied before a waiter runs, so a second open() cannot resume the
        // same handle again.
        waiters.swap(m_waiters);
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// A store that refuses writes while down.
struct Store {
    // Read when a job ends, not when it starts, so a test can still change the outcome of a job
    // held at a gate.
    bool down = false;
    QStringList log;           // "<job> start", "<job> end"
    QList<qint64> startedAtMs; // since kStart, one per job started
};

// A save that logs when it starts and ends, waits for gate when given, and
// fails when the store is down by the time it ends.
QCoro::Task<> loggedSave(Store *store, QString name, Gate *gate)
{
    store->log.append(name + u" start"_s);
    store->startedAtMs.append(Clock::instance().nowMs() - kStart);
    if (gate) {
        Gate::Wait wait(gate);
        co_await wait;
    }
    // Logged before the failure is thrown, so a failed save leaves two entries as well. Where
    // saves do not overlap, run i therefore starts at log index 2 * i.
    store->log.append(name + u" end"_s);
    if (store->down)
        throw AppError(u"disk full"_s);
}

class AutosaveTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        Clock::setInstance(&clock);
    }
    void TearDown() override
    {
        // The clock is a member and dies with the fixture, so it must not stay installed.
        Clock::setInstance(nullptr);
        UiFixture::TearDown();
    }

    // Each call of the returned job starts a new save under the same name, which is why a retry
    // shows up as another "a start". The store and the gate are held by pointer and must outlive
    // the save.
    Autosave::Job job(const QString &name, Gate *gate = nullptr)
    {
        return [this, name, gate] { return loggedSave(&store, name, gate); };
    }
    // A fresh store for the next case of a table; returns the time the case
    // starts at, in ms after kStart.
    qint64 nextCase()
    {
        // Only the store is reset. The clock runs on, so a case has to count its times from the
        // returned value.
        store = Store();
        return clock.nowMs() - kStart;
    }
    // Moves the clock to ms after kStart.
    void at(qint64 ms) { clock.advance(kStart + ms - clock.nowMs()); }

    FakeClock clock{kStart};
    Store store;
    QStringList reported;
};

TEST_F(AutosaveTest, SavesWhenTypingPausesAndAtLeastEverySecondOfSteadyTyping)
{
    struct Case {
        const char *name;
        QList<qint64> edits;   // ms after the start
        QList<qint64> saves;   // when saves start
        QStringList savedJobs; // what they save: the last edit before them
    };
    // A key every 100 ms for five seconds: each bound is counted from the
    // first edit after a save, so a save starts every second with the keys
    // before it, and the last keys are stored within a second too.
    QList<qint64> steady;
    for (qint64 t = 0; t < 5000; t += 100)
        steady << t;
    QList<qint64> steadySaves;
    QStringList steadyJobs;
    // At 1000 the clock fires the save before the key of that moment reaches edited(), so "900" is
    // stored. The key at 1000 then opens the next bound, which ends at 2000.
    for (qint64 t = 1000; t <= 5000; t += 1000) {
        steadySaves << t;
        steadyJobs << QString::number(t - 100);
    }
    // A save is due at the earlier of last edit + 700 and first unsaved edit + 1000. Edits at 0,
    // 100 and 250 give 950; edits at 0, 300 and 650 would give 1350, so the bound of 1000 wins.
    // With 0, 690 and 1380 the first save falls at 1000, and the edit at 1380 starts afresh and is
    // saved at 2080.
    const std::vector<Case> cases{
        {"one pause", {0, 100, 250}, {950}, {u"250"_s}},
        {"a pause that ends past the bound", {0, 300, 650}, {1000}, {u"650"_s}},
        {"pauses of exactly the delay", {0, 700, 1400}, {700, 1400, 2100}, {u"0"_s, u"700"_s, u"1400"_s}},
        {"a pause just short of the delay", {0, 690, 1380}, {1000, 2080}, {u"690"_s, u"1380"_s}},
        {"steady typing", steady, steadySaves, steadyJobs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 base = nextCase();
        Autosave save(700, u"memo"_s, nullptr);
        for (qint64 edit : c.edits) {
            at(base + edit);
            save.edited(job(QString::number(edit)));
        }
        // Runs a full minute past the last edit so that a surplus save would show up in the lists.
        at(base + c.edits.last() + 60000);
        QList<qint64> saves;
        QStringList savedJobs;
        for (qsizetype i = 0; i < store.startedAtMs.size(); ++i) {
            saves << store.startedAtMs.at(i) - base;
            savedJobs << store.log.at(2 * i).chopped(6); // "<job> start"
        }
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(savedJobs, c.savedJobs);
        EXPECT_FALSE(save.hasPending());
    }
}

TEST_F(AutosaveTest, TheStatusReadsSavingFromTheFirstUnsavedEditUntilItsSaveEnds)
{
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
    Autosave save(700, u"memo"_s, nullptr);
    QList<bool> told; // status().saving at each change announced
    save.setOnStatusChanged([&] { told << save.status().saving; });
    EXPECT_FALSE(save.status().saving);
    Gate gate;
    save.edited(job(u"a"_s, &gate));
    EXPECT_TRUE(save.status().saving) << "typed, not stored";
    EXPECT_EQ(memoStatusText(save.status()), u"保存中…"_s);
    // After this edit the pause ends at 300 + 700 and the bound at 0 + 1000. Both give 1000, so
    // nothing may start at 999.
    at(300);
    save.edited(job(u"b"_s, &gate));
    at(999);
    EXPECT_TRUE(store.log.isEmpty());
    EXPECT_TRUE(save.status().saving);
    at(1000);
    EXPECT_EQ(store.log, QStringList{u"b start"_s});
    EXPECT_TRUE(save.status().saving) << "stored only once the save ends";
    gate.open();
    EXPECT_FALSE(save.status().saving);
    EXPECT_EQ(memoStatusText(save.status()), u"已保存 09:15:01"_s);

    save.edited(job(u"c"_s));
    EXPECT_TRUE(save.status().saving);
    save.edited(Autosave::Job()); // back to what is stored
    EXPECT_FALSE(save.status().saving);
    // The edit at 300 announces nothing, as the status already read saving. The five entries are:
    // a typed, b's save started, b's save ended, c typed, c withdrawn.
    EXPECT_EQ(told, (QList<bool>{true, true, false, true, false}));
}

TEST_F(AutosaveTest, AnEditLeavingNothingWorthSavingDropsThePendingSave)
{
    Autosave save(700, u"memo"_s, nullptr);
    save.edited(job(u"a"_s));
    save.edited(Autosave::Job());
    // Goes past both the pause and the bound; the flush() after it would still run a job that had
    // been kept.
    clock.advance(5000);
    TestCoro::wait(save.flush());
    EXPECT_TRUE(store.log.isEmpty());
    EXPECT_TRUE(save.status().savedTime.isEmpty());
}

TEST_F(AutosaveTest, SavesOfOneNoteNeverInterleave)
{
    auto queue = std::make_shared<SaveQueue>();
    Autosave first(700, u"memo"_s, queue);
    Autosave second(700, u"memo"_s, queue); // the same memo opened again meanwhile
    Autosave other(700, u"other"_s, queue);
    Gate gate;
    first.edited(job(u"a"_s, &gate));
    second.edited(job(u"b"_s));
    other.edited(job(u"x"_s));
    // All three timers come due together. b has to wait behind a, which shares its key and is held
    // at the gate, while x has a key of its own and runs through.
    clock.advance(700);

    EXPECT_EQ(store.log, (QStringList{u"a start"_s, u"x start"_s, u"x end"_s}));
    // Counts the running save as well as the one waiting behind it.
    EXPECT_EQ(queue->pending(u"memo"_s), 2);
    EXPECT_TRUE(first.isSaving());
    EXPECT_TRUE(second.isSaving()) << "a waiting save counts as saving";

    // a ends and b starts and ends inside this one call, because the queue moves on as soon as a
    // is done.
    gate.open();
    EXPECT_EQ(store.log, (QStringList{u"a start"_s, u"x start"_s, u"x end"_s, u"a end"_s, u"b start"_s, u"b end"_s}));
    EXPECT_EQ(queue->pending(u"memo"_s), 0);
    EXPECT_FALSE(second.isSaving());
}

TEST_F(AutosaveTest, AFailedSaveShowsKeepsItsEditAndIsTriedAgain)
{
    struct Case {
        const char *name;
        bool editAgain; // the user types on while the store is down
        qint64 savedAtMs;
    };
    // Fails at 700, retries at 2700 (fails again; next retry 4000 ms later,
    // at 6700). Typing at 3000 brings the save forward to 3700.
    const std::vector<Case> cases{{"retried on the next edit", true, 3700}, {"retried after the delay", false, 6700}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 base = nextCase();
        Autosave save(700, u"memo"_s, nullptr);
        int statusChanges = 0;
        save.setOnStatusChanged([&statusChanges] { ++statusChanges; });
        save.setFailureReporter([this](const QString &message) { reported.append(message); });

        store.down = true;
        at(base);
        save.edited(job(u"a"_s));
        at(base + 700);
        EXPECT_EQ(store.log, (QStringList{u"a start"_s, u"a end"_s}));
        EXPECT_TRUE(save.status().failed);
        EXPECT_FALSE(save.isSaving());
        EXPECT_TRUE(save.hasPending()) << "the edit is kept";
        EXPECT_EQ(statusChanges, 3) << "waiting, saving, failed";

        // The first retry is due 2000 ms after the failure at 700, so one millisecond earlier
        // there must still be a single run.
        at(base + 2699);
        EXPECT_EQ(store.startedAtMs.size(), 1);
        at(base + 2700);
        ASSERT_EQ(store.startedAtMs.size(), 2);
        EXPECT_EQ(store.log.at(2), u"a start"_s);

        // The store comes back only after the second failure at 2700, which makes the third run
        // the first that can succeed.
        store.down = false;
        at(base + 3000);
        if (c.editAgain)
            save.edited(job(u"b"_s));
        EXPECT_TRUE(save.status().failed) << "until a save works";
        at(base + c.savedAtMs - 1);
        EXPECT_EQ(store.startedAtMs.size(), 2);
        at(base + c.savedAtMs);
        ASSERT_EQ(store.startedAtMs.size(), 3);
        // Index 4 is the start of the third run. After more typing it is b, since the newer edit
        // replaces the kept one.
        EXPECT_EQ(store.log.at(4), c.editAgain ? u"b start"_s : u"a start"_s);
        EXPECT_FALSE(save.status().failed);
        EXPECT_FALSE(save.hasPending());
        EXPECT_EQ(save.status().savedTime,
                  QDateTime::fromMSecsSinceEpoch(kStart + base + c.savedAtMs).toString(u"HH:mm:ss"_s));
        at(base + 60000);
        EXPECT_EQ(store.startedAtMs.size(), 3) << "nothing more to save";
        EXPECT_TRUE(reported.isEmpty()) << "the status tells, while the editor is open";
    }
}

TEST_F(AutosaveTest, RetriesBackOffWhileTheStoreStaysDown)
{
    Autosave save(700, u"memo"_s, nullptr);
    store.down = true;
    save.edited(job(u"a"_s));
    at(120000);
    // The waits between tries are 2000, 4000, 8000, 16000 and 32000, then 32000 again instead of
    // doubling further. One more such wait would end at 126700, after the clock stops at 120000.
    const QList<qint64> tries{700, 2700, 6700, 14700, 30700, 62700, 94700};
    EXPECT_EQ(store.startedAtMs, tries);
    EXPECT_TRUE(save.hasPending());
}

TEST_F(AutosaveTest, AFailedSaveGivesWayToANewerEditOrToAnEmptiedNote)
{
    Autosave save(700, u"memo"_s, nullptr);
    Gate gate;
    store.down = true;
    save.edited(job(u"a"_s, &gate));
    at(700);
    save.edited(job(u"b"_s)); // while "a" is on its way
    gate.open();              // "a" fails; "b" holds its text and more
    EXPECT_TRUE(save.status().failed);
    store.down = false;
    // b keeps its own due time of 700 + 700; the failure of a does not put it off to the retry
    // time of 2700.
    at(1400);
    EXPECT_EQ(store.log, (QStringList{u"a start"_s, u"a end"_s, u"b start"_s, u"b end"_s}));
    EXPECT_FALSE(save.status().failed);

    store.down = true;
    save.edited(job(u"c"_s));
    at(2100);
    EXPECT_TRUE(save.status().failed);
    save.edited(Autosave::Job()); // the note was emptied: nothing to store
    EXPECT_FALSE(save.status().failed);
    EXPECT_FALSE(save.hasPending());
    at(60000);
    EXPECT_EQ(store.log.size(), 6) << "the failed save is not tried again";
}

TEST_F(AutosaveTest, ClosingSavesAtOnceAndReportsAFailure)
{
    struct Case {
        const char *name;
        bool failBeforeClose; // the failing save was already running when the editor closed
    };
    const std::vector<Case> cases{{"failing flush on close", false}, {"running save fails after close", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store = Store();
        store.down = true;
        reported.clear();
        // Declared outside the block below because the held save, which waits on it, outlives the
        // Autosave.
        Gate gate;
        {
            Autosave save(700, u"memo"_s, nullptr);
            save.setFailureReporter([this](const QString &message) { reported.append(message); });
            save.edited(job(u"a"_s, &gate));
            if (c.failBeforeClose)
                clock.advance(700);
            // The editor closes 200 or 900 ms after the edit. At 200 the timer has not fired and
            // close() itself starts the save; at 900 the save is already running and close() must
            // not start a second one.
            clock.advance(200);
            save.close();
            EXPECT_EQ(store.log, QStringList{u"a start"_s}) << "no wait for the timer";
        }
        EXPECT_TRUE(reported.isEmpty());
        // The Autosave is destroyed by now, yet the failure of its last save must still reach the
        // reporter, since no status is left to show it.
        gate.open();
        EXPECT_EQ(store.log, (QStringList{u"a start"_s, u"a end"_s}));
        EXPECT_EQ(reported, QStringList{u"保存失败：disk full"_s});
        clock.advance(60000);
        EXPECT_EQ(store.log.size(), 2) << "a closed editor retries nothing";
    }
}

TEST_F(AutosaveTest, ClosingAfterAFailureSavesTheKeptEdit)
{
    Autosave save(700, u"memo"_s, nullptr);
    save.setFailureReporter([this](const QString &message) { reported.append(message); });
    store.down = true;
    save.edited(job(u"a"_s));
    at(700);
    store.down = false;
    // Closes at 700, long before the retry due at 2700, so the kept edit is saved by close()
    // itself. The earlier failure stays unreported because this second try succeeds.
    save.close();
    EXPECT_EQ(store.log, (QStringList{u"a start"_s, u"a end"_s, u"a start"_s, u"a end"_s}));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(AutosaveTest, StatusTexts)
{
    struct Case {
        bool english;
        SaveStatus status;
        QString source;
        QString memo;
        QString doc;
    };
    // A failure outranks a running save, which outranks the saved time. Document texts add the
    // length except while saving, and with no saved time they show the length alone. Length counts
    // characters, not UTF-16 units: "a😀" takes three units in a QString but reads as 2.
    const std::vector<Case> cases{
        {false, {.saving = true, .savedTime = u"10:00:00"_s}, u"ab"_s, u"保存中…"_s, u"保存中…"_s},
        {false, {.savedTime = u"10:00:00"_s}, u"你好"_s, u"已保存 10:00:00"_s, u"已保存 10:00:00 · 2 字"_s},
        {false, {}, u"a😀"_s, u"已同步"_s, u"2 字"_s},
        {false,
         {.saving = true, .failed = true, .savedTime = u"10:00:00"_s},
         u"ab"_s,
         u"保存失败"_s,
         u"保存失败 · 2 字"_s},
        {true, {.saving = true}, QString(), u"Saving…"_s, u"Saving…"_s},
        {true, {.savedTime = u"08:05:09"_s}, u"abc"_s, u"Saved 08:05:09"_s, u"Saved 08:05:09 · 3 chars"_s},
        {true, {}, QString(), u"Synced"_s, u"0 chars"_s},
        {true, {.failed = true}, u"abc"_s, u"Save failed"_s, u"Save failed · 3 chars"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.memo.toStdString());
        AppLocale::instance().setValue(c.english ? AppLanguage::En : AppLanguage::Zh);
        AppLocale::instance().syncWithPlatform();
        EXPECT_EQ(memoStatusText(c.status), c.memo);
        EXPECT_EQ(docStatusText(c.status, c.source), c.doc);
    }
}

} // namespace
