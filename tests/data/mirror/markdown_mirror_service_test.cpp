#include "app/common/value_notifier.h"
#include "app/data/mirror/markdown_mirror_service.h"
#include "tests/data/mirror_home_fixture.h"
#include "tests/support/qt_printers.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using DbTest::wait;

// The service on the fixture's clock: timers fire only when the test moves
// time. A run, once started, waits for the event loop (its database reads and
// its background writing report there), so it stays busy until finishRun().
class MarkdownMirrorServiceTest : public MirrorHomeFixture {
protected:
    void TearDown() override
    {
        if (m_service.isRunning())
            finishRun();
        MirrorHomeFixture::TearDown();
    }

    // Lets the run in progress end.
    void finishRun()
    {
        ASSERT_TRUE(m_service.isRunning());
        QSignalSpy finished(&m_service, &MarkdownMirrorService::runFinished);
        ASSERT_TRUE(finished.wait(30000));
    }

    // Data arrived from a peer.
    void peerDataArrived() { m_syncRevision.setValue(m_syncRevision.value() + 1); }

    QString noteFile(const Note &note) const { return notesDir() + u'/' + MarkdownMirror::fileNameFor(note); }

    ValueNotifier<qint64> m_syncRevision{0};
    MarkdownMirrorService m_service{m_clock};
};

TEST_F(MarkdownMirrorServiceTest, WithoutAHomeFolderNothingStarts)
{
    for (const bool unset : {true, false}) {
        if (unset)
            qunsetenv("HOME");
        else
            qputenv("HOME", QByteArray());
        m_service.attach(m_syncRevision);
        EXPECT_FALSE(m_service.isAttached());
        EXPECT_EQ(m_clock.pendingTimers(), 0);

        wait(db().insert(u"a memo"_s));
        peerDataArrived();
        EXPECT_EQ(m_clock.pendingTimers(), 0) << "no listener was registered";
        m_clock.advance(10000);
        EXPECT_FALSE(m_service.isRunning());
    }
    EXPECT_TRUE(entriesOf(home()).isEmpty());
}

TEST_F(MarkdownMirrorServiceTest, TheFirstRunFollowsAttachAndFilesAppear600msAfterAChange)
{
    m_service.attach(m_syncRevision);
    ASSERT_TRUE(m_service.isAttached());
    m_clock.advance(199);
    EXPECT_FALSE(m_service.isRunning());
    m_clock.advance(1);
    finishRun();
    EXPECT_TRUE(QFileInfo(notesDir()).isDir());
    EXPECT_TRUE(QFileInfo(rootPath(u"MEMORY.md"_s)).isFile());

    const Note note = wait(db().insert(u"dictated thought"_s));
    m_clock.advance(599);
    EXPECT_FALSE(m_service.isRunning());
    EXPECT_FALSE(QFileInfo::exists(noteFile(note)));
    m_clock.advance(1);
    finishRun();
    EXPECT_TRUE(QFileInfo(noteFile(note)).isFile());
    ASSERT_TRUE(m_service.lastStats());
    EXPECT_EQ(m_service.lastStats()->written, 1) << "only the new note's file";

    // A second attach changes nothing: one change, one run.
    m_service.attach(m_syncRevision);
    EXPECT_EQ(m_clock.pendingTimers(), 0);
}

TEST_F(MarkdownMirrorServiceTest, ABurstMakesOneRunAndChangesDuringARunOneMore)
{
    m_service.attach(m_syncRevision);
    m_clock.advance(200);
    finishRun();
    QSignalSpy runs(&m_service, &MarkdownMirrorService::runFinished);

    // Five writes 100 ms apart: one run, 600 ms after the last.
    Note last;
    for (int i = 0; i < 5; ++i) {
        last = wait(db().insert(u"burst "_s + QString::number(i)));
        m_clock.advance(100);
    }
    EXPECT_FALSE(m_service.isRunning());
    m_clock.advance(499);
    EXPECT_FALSE(m_service.isRunning());
    m_clock.advance(1);
    EXPECT_TRUE(m_service.isRunning());

    // Two more changes whose timers fire while that run is busy.
    for (int i = 0; i < 2; ++i) {
        peerDataArrived();
        m_clock.advance(600);
        EXPECT_TRUE(m_service.isRunning());
    }
    finishRun();
    EXPECT_EQ(runs.size(), 1);
    EXPECT_TRUE(QFileInfo(noteFile(last)).isFile());

    // Exactly one more run, 300 ms after the busy one ended.
    m_clock.advance(299);
    EXPECT_FALSE(m_service.isRunning());
    m_clock.advance(1);
    finishRun();
    EXPECT_EQ(runs.size(), 2);
    EXPECT_EQ(m_clock.pendingTimers(), 0);
    ASSERT_TRUE(m_service.lastStats());
    EXPECT_EQ(m_service.lastStats()->written, 0) << "nothing changed since";
}

} // namespace
