#include "app/ui/markdown/markdown_hit.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/editors/read_aloud_follower.h"
#include "app/voice/voice_service.h"
#include "tests/ui/ui_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Paragraphs of varied length, Latin and CJK, with headings and lists now
// and then: estimated heights are off in both directions.
QString longDocument(int blocks)
{
    QString text;
    for (int i = 0; i < blocks; ++i) {
        switch (i % 7) {
        case 0:
            text += u"## Heading %1\n\n"_s.arg(i);
            break;
        case 3:
            text += u"- item %1 with a few words\n- 第二项 %1\n\n"_s.arg(i);
            break;
        case 5:
            text += u"段落 %1 "_s.arg(i) + QString(i % 40 + 5, u'字') + u"\n\n"_s;
            break;
        default:
            text += u"Paragraph %1 "_s.arg(i) + u"with **some** words "_s.repeated(i % 23 + 1) + u"\n\n"_s;
            break;
        }
    }
    return text;
}

class MarkdownViewScrollTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        Pal::setBrightness(Brightness::Light);
    }

    // The view in a shown scroll area of 640 x 480, laid out for it.
    MarkdownView *show(const QString &markdown)
    {
        return show(new MarkdownView(markdown, 15, 600, Qt::AlignLeft | Qt::AlignTop));
    }
    MarkdownView *show(MarkdownView *view)
    {
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        area->setWidget(view);
        area->resize(640, 480);
        area->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        settle();
        return view;
    }
    // Posted layouts and queued steps, without idle timers.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents();
    }
    QScrollBar *bar() const { return area->verticalScrollBar(); }
    // The viewport's top in global coordinates.
    double viewportTop() const { return area->viewport()->mapToGlobal(QPoint(0, 0)).y(); }
    // The first block whose box starts inside the viewport.
    int firstVisible(MarkdownView *view) const
    {
        const QList<MarkdownAnchor> anchors = view->anchors();
        for (int i = 0; i < anchors.size(); ++i) {
            if (anchors[i].rect.top() >= viewportTop() && anchors[i].rect.height() > 0)
                return i;
        }
        return -1;
    }
    // The block whose box shows at the viewport's top (or the first below).
    int topVisible(MarkdownView *view) const
    {
        const QList<MarkdownAnchor> anchors = view->anchors();
        for (int i = 0; i < anchors.size(); ++i) {
            if (anchors[i].rect.bottom() > viewportTop() && anchors[i].rect.height() > 0)
                return i;
        }
        return -1;
    }
    double globalTop(MarkdownView *view, int block) const
    {
        return view->mapToGlobal(view->blockRect(block).topLeft()).y();
    }

    std::unique_ptr<QScrollArea> area;
};

TEST_F(MarkdownViewScrollTest, RefinedHeightsMatchAFullLayoutAndFarLayoutsAreDropped)
{
    const QString markdown = longDocument(1500);
    MarkdownView *view = show(markdown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isRefined(); }, 60000));
    settle();

    MarkdownView full(markdown, 15, 600, Qt::AlignLeft | Qt::AlignTop);
    full.layoutAt(view->width());
    ASSERT_EQ(full.blocks().size(), view->blocks().size());
    EXPECT_EQ(view->height(), full.layoutAt(view->width())) << "the scroll range is the real one";
    const int last = int(full.blocks().size()) - 1;
    EXPECT_FALSE(view->holdsLayout(last)) << "a layout far from the viewport is dropped";
    int held = 0;
    for (int i = 0; i <= last; ++i)
        held += view->holdsLayout(i) ? 1 : 0;
    EXPECT_LT(held, 200) << "only blocks near the viewport keep layouts";
    // Laid out again on demand, equal to before and to a full layout.
    for (int i : {last, last / 2, 1})
        EXPECT_EQ(view->blockRect(i), full.blockRect(i)) << i;
    EXPECT_TRUE(view->holdsLayout(last));
    const QList<MarkdownAnchor> ours = view->anchors();
    const QList<MarkdownAnchor> theirs = full.anchors();
    const QPointF inside(40, 10);
    EXPECT_EQ(ours[last - 1].textPositionAt(ours[last - 1].rect.topLeft() + inside),
              theirs[last - 1].textPositionAt(theirs[last - 1].rect.topLeft() + inside));
}

TEST_F(MarkdownViewScrollTest, TheTopVisibleBlockStaysWhileHeightsAboveItChange)
{
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"idle refinement of the blocks above", [] {}},
        {"a narrower viewport", [this] { area->resize(480, 480); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownView *view = show(longDocument(1500));
        // Far down before any idle slice has run: everything above is an
        // estimate.
        bar()->setValue(bar()->maximum() * 2 / 3);
        settle();
        const int block = topVisible(view);
        ASSERT_GE(block, 0);
        const double top = globalTop(view, block);
        const int heightBefore = view->height();
        c.change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isRefined(); }, 60000));
        settle();
        EXPECT_NE(view->height(), heightBefore) << "the estimates were refined";
        EXPECT_NEAR(globalTop(view, block), top, 1) << "the block under the reader's eyes did not move";
    }
}

TEST_F(MarkdownViewScrollTest, HitsAndSelectionWorkOnABlockJustScrolledIntoView)
{
    const QString markdown = longDocument(1500);
    MarkdownView *view = show(markdown);
    bar()->setValue(bar()->maximum() / 2);
    settle();
    // A paragraph in the viewport, laid out by the scroll alone.
    const QList<MarkdownAnchor> anchors = view->anchors();
    int block = firstVisible(view);
    while (block < anchors.size() && !anchors[block].block.text.startsWith(u"Paragraph "_s))
        ++block;
    ASSERT_LT(block, anchors.size());
    const MdBlock &paragraph = anchors[block].block;
    const QRectF box = anchors[block].rect;
    ASSERT_LT(box.bottom(), viewportTop() + area->viewport()->height());

    // Left of the first character: the block's text start.
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, box.topLeft() + QPointF(1, 10)), paragraph.contentStart);

    // A drag over the first line selects from its first character.
    const QPoint from = view->mapFromGlobal(box.topLeft() + QPointF(0, 10)).toPoint();
    const QPoint to = view->mapFromGlobal(box.topLeft() + QPointF(120, 10)).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    const QString selected = view->selectedText();
    EXPECT_GT(selected.size(), 4);
    EXPECT_TRUE(QString(paragraph.text).remove(u"**"_s).startsWith(selected)) << selected.toStdString();
}

TEST_F(MarkdownViewScrollTest, ALongDocumentShowsItsFirstBlocksAndKeepsItsPlaceWhenTheRestArrives)
{
    const QString markdown = longDocument(8000);
    ASSERT_GT(markdown.size(), 600'000);
    const QList<MdBlock> all = parseMarkdownBlocks(markdown);
    auto *view = new MarkdownView(markdown, 15, 600, Qt::AlignLeft | Qt::AlignTop);
    ASSERT_FALSE(view->hasAllBlocks());
    ASSERT_GT(view->blocks().size(), 10);
    ASSERT_LT(view->blocks().size(), all.size());
    for (int i = 0; i < view->blocks().size(); ++i)
        ASSERT_EQ(view->blocks()[i], all[i]) << "the first blocks are the document's own: " << i;
    QSignalSpy ready(view, &MarkdownView::blocksReady);
    show(view);
    bar()->setValue(900);
    settle();
    const int block = topVisible(view);
    const double top = globalTop(view, block);
    ASSERT_TRUE(ready.count() > 0 || ready.wait(60000));
    settle();
    EXPECT_TRUE(view->hasAllBlocks());
    EXPECT_EQ(view->blocks(), all);
    EXPECT_NEAR(globalTop(view, block), top, 1) << "the block under the reader's eyes did not move";
    // The last block can be reached and laid out.
    EXPECT_GT(view->blockRect(int(all.size()) - 1).height(), 0);
}

TEST_F(MarkdownViewScrollTest, ReadAloudFollowingLandsAFarBlockInItsPlace)
{
    const QString markdown = longDocument(1500);
    MarkdownView *view = show(markdown);
    ReadAloudFollower::follow(view, u"n"_s);
    // A paragraph far beyond anything laid out (and far from the end, where
    // the scroll range would hold it back).
    int block = int(view->blocks().size()) * 3 / 5;
    while (block > 0 && !view->blocks()[block].text.startsWith(u"段落"_s))
        --block;
    const QString sentence = view->blocks()[block].text;
    ASSERT_FALSE(view->holdsLayout(block));
    SpeechProgress progress;
    progress.noteUuid = u"n"_s;
    progress.sentenceIndex = 1;
    progress.sentenceCount = 3;
    progress.sentenceText = sentence;
    VoiceService::instance().progress().setValue(progress);
    ASSERT_TRUE(view->spokenRange().has_value());
    ASSERT_EQ(view->spokenRange()->block, block);

    // Once the scroll has ended and every height is measured, the block sits
    // where the follower puts it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!view->isRefined())
                return false;
            const QRectF rect = view->blockRect(block);
            const int wanted = ReadAloudFollower::scrollTarget(view->mapTo(area->widget(), rect.topLeft().toPoint()).y(),
                                                               rect.height(), area->viewport()->height(),
                                                               bar()->maximum());
            // Heights above move the block by fractions of a pixel.
            return std::abs(bar()->value() - wanted) <= 1;
        },
        60000));
    VoiceService::instance().progress().setValue(std::nullopt);
}

} // namespace
