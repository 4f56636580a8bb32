/*
 * Tests how edits turn into delayed saves, how saves of one note queue up, and what the status
 * line and the failure reporter say about them. Time comes from a fake clock, so a delay runs out
 * exactly when a test advances it. Each job is a coroutine that writes its start and end to a
 * shared log, and a gate can hold it in between. The order of the log entries then shows which
 * saves ran, waited or were dropped.
 */
#include "app/ui/desktop/autosave.h"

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

// Built in local time, as the expected savedTime() texts, such as 09:15:01, are local clock times.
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
        // Once the gate is open it stays open, and a job that comes later goes on without
        // suspending.
        bool await_ready() const noexcept { return m_gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { m_gate->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        Gate *m_gate;
    };

    void open()
    {
        m_open = true;
        std::vector<std::coroutine_handle<>> waiters;
        // The list is emptied before any waiter runs, so a second open() cannot resume the same
        // handle twice.
        waiters.swap(m_waiters);
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// A save that logs when it starts and ends, waits for gate when given, and
// fails with message when it is not empty.
QCoro::Task<> loggedSave(QStringList *log, QString name, Gate *gate, QString failure)
{
    // The name and failure text are parameters by value and live on in the coroutine while it
    // waits. The log and the gate are plain pointers, so both must outlive the save.
    log->append(name + u" start"_s);
    if (gate) {
        Gate::Wait wait(gate);
        co_await wait;
    }
    log->append(name + u" end"_s);
    // Thrown after the end is logged, so a failed save leaves the same two entries as one that
    // worked.
    if (!failure.isEmpty())
        throw AppError(failure);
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
        Clock::setInstance(nullptr);
        UiFixture::TearDown();
    }

    Autosave::Job job(const QString &name, Gate *gate = nullptr, const QString &failure = {})
    {
        // Hands back a factory: nothing is logged until Autosave calls it, which is how a dropped
        // job shows as an empty log.
        return [this, name, gate, failure] { return loggedSave(&log, name, gate, failure); };
    }

    FakeClock clock{kStart};
    QStringList log;
    QStringList reported;
};

TEST_F(AutosaveTest, SavesOnceTheDelayAfterTheLastEdit)
{
    Autosave save(700, u"memo"_s, nullptr);
    save.edited(job(u"a"_s));
    clock.advance(500);
    save.edited(job(u"b"_s)); // typing on postpones the save
    // The second edit at 500 ms moves the due time to 1200 ms. This step stops at 1199, and the
    // next one reaches 1200, which reads 09:15:01 on the clock.
    clock.advance(699);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(save.hasPending());

    clock.advance(1);
    EXPECT_EQ(log, (QStringList{u"b start"_s, u"b end"_s}));
    EXPECT_FALSE(save.hasPending());
    EXPECT_EQ(save.savedTime(), u"09:15:01"_s);

    clock.advance(5000);
    EXPECT_EQ(log.size(), 2) << "one save per pause";
}

TEST_F(AutosaveTest, AnEditLeavingNothingWorthSavingDropsThePendingSave)
{
    Autosave save(700, u"memo"_s, nullptr);
    save.edited(job(u"a"_s));
    // An empty job cancels the pending one, so neither the timer nor the flush below finds
    // anything to run.
    save.edited(Autosave::Job());
    clock.advance(700);
    TestCoro::wait(save.flush());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(save.savedTime().isEmpty());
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
    clock.advance(700);

    // All three fall due together. The first memo save is held at the gate, the second waits
    // behind it under the same key, and the other note's save passes through.
    EXPECT_EQ(log, (QStringList{u"a start"_s, u"x start"_s, u"x end"_s}));
    EXPECT_EQ(queue->pending(u"memo"_s), 2);
    EXPECT_TRUE(first.isSaving());
    EXPECT_TRUE(second.isSaving()) << "a waiting save counts as saving";

    // Resuming runs straight on: the held save ends and the queue starts the next within this
    // call, so the log can be checked without waiting.
    gate.open();
    EXPECT_EQ(log, (QStringList{u"a start"_s, u"x start"_s, u"x end"_s, u"a end"_s, u"b start"_s,
                                u"b end"_s}));
    EXPECT_EQ(queue->pending(u"memo"_s), 0);
    EXPECT_FALSE(second.isSaving());
}

TEST_F(AutosaveTest, AFailedSaveDoesNotHoldUpTheNext)
{
    auto queue = std::make_shared<SaveQueue>();
    Autosave save(700, u"memo"_s, queue);
    Gate gate;
    save.edited(job(u"a"_s, &gate, u"disk full"_s));
    clock.advance(700);
    save.edited(job(u"b"_s));
    // The second save falls due while the first is still held, so it is queued before the failure
    // happens.
    clock.advance(700);
    gate.open();
    EXPECT_EQ(log, (QStringList{u"a start"_s, u"a end"_s, u"b start"_s, u"b end"_s}));
}

TEST_F(AutosaveTest, AFailureWhileOpenIsSilentAndKeepsTheLastSavedTime)
{
    Autosave save(700, u"memo"_s, nullptr);
    save.setFailureReporter([this](const QString &message) { reported.append(message); });
    int statusChanges = 0;
    save.setOnStatusChanged([&statusChanges] { ++statusChanges; });
    save.edited(job(u"a"_s));
    clock.advance(700);
    // The good save ran at 700 ms and the failing one runs at 2400 ms, so a wrongly updated time
    // would read 09:15:02.
    clock.advance(1000);
    save.edited(job(u"b"_s, nullptr, u"disk full"_s));
    clock.advance(700);

    EXPECT_FALSE(save.isSaving());
    EXPECT_EQ(save.savedTime(), u"09:15:00"_s) << "the time of the save that worked";
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(statusChanges, 4) << "saving and saved, twice";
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
        log.clear();
        reported.clear();
        // Declared outside the inner block so that the held save can finish after the Autosave is
        // gone.
        Gate gate;
        {
            Autosave save(700, u"memo"_s, nullptr);
            save.setFailureReporter([this](const QString &message) { reported.append(message); });
            save.edited(job(u"a"_s, &gate, u"disk full"_s));
            if (c.failBeforeClose)
                clock.advance(700);
            // Without the earlier step this is 200 ms after the edit, well before the timer, so
            // close() itself must start the save. With it, the save has been running for 200 ms
            // and must not start again.
            clock.advance(200);
            save.close();
            EXPECT_EQ(log, QStringList{u"a start"_s}) << "no wait for the timer";
        }
        EXPECT_TRUE(reported.isEmpty());
        gate.open();
        EXPECT_EQ(log, (QStringList{u"a start"_s, u"a end"_s}));
        EXPECT_EQ(reported, QStringList{u"保存失败：disk full"_s});
    }
}

TEST_F(AutosaveTest, StatusTexts)
{
    struct Case {
        bool english;
        bool saving;
        QString savedTime;
        QString source;
        QString memo;
        QString doc;
    };
    // Saving hides any earlier time. Without a saved time the memo shows a plain synced text and
    // the document its count alone. Characters are counted by code point: a letter and an emoji
    // give 2, though they take three UTF-16 units.
    const std::vector<Case> cases{
        {false, true, u"10:00:00"_s, u"ab"_s, u"保存中…"_s, u"保存中…"_s},
        {false, false, u"10:00:00"_s, u"你好"_s, u"已保存 10:00:00"_s, u"已保存 10:00:00 · 2 字"_s},
        {false, false, QString(), u"a😀"_s, u"已同步"_s, u"2 字"_s},
        {true, true, QString(), QString(), u"Saving…"_s, u"Saving…"_s},
        {true, false, u"08:05:09"_s, u"abc"_s, u"Saved 08:05:09"_s, u"Saved 08:05:09 · 3 chars"_s},
        {true, false, QString(), QString(), u"Synced"_s, u"0 chars"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.memo.toStdString());
        AppLocale::instance().setValue(c.english ? AppLanguage::En : AppLanguage::Zh);
        AppLocale::instance().syncWithPlatform();
        EXPECT_EQ(memoStatusText(c.saving, c.savedTime), c.memo);
        EXPECT_EQ(docStatusText(c.saving, c.savedTime, c.source), c.doc);
    }
}

} // namespace
