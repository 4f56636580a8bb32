/*
 * Marks the sentence being read aloud in a note's view and scrolls the areas around the view to
 * it. Each follow() supplies callbacks for its kind of view, so the rest works the same for both:
 * voice progress reaches refresh(), the matcher finds the spoken block, the applier marks it, and
 * a change of sentence starts a scroll. The follower is a child of the view and is destroyed with
 * it.
 */
#include "app/ui/editors/read_aloud_follower.h"

#include "app/ui/markdown/markdown_view.h"
#include "app/ui/markdown/note_doc_view.h"
#include "app/voice/voice_service.h"

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

ReadAloudFollower *ReadAloudFollower::follow(MarkdownView *view, const QString &noteUuid)
{
    auto *follower = new ReadAloudFollower(
        view, noteUuid, [view](const SpeechProgress &progress) { return matchMarkdownSpeech(view->blocks(), progress); },
        [view](const std::optional<SpokenBlock> &spoken) { view->setSpokenRange(spoken); },
        [view](int block) { return view->blockRect(block); }, 260);
    // A long document's blocks arrive after its first screen.
    connect(view, &MarkdownView::blocksReady, follower, [follower] {
        // The new blocks may have moved the spoken one, so forgetting the last scroll lets
        // refresh() scroll again for the same sentence.
        follower->m_lastScroll.reset();
        follower->refresh();
    });
    return follower;
}

ReadAloudFollower *ReadAloudFollower::follow(NoteDocView *view, const QString &noteUuid)
{
    return new ReadAloudFollower(
        view, noteUuid, [view](const SpeechProgress &progress) { return matchMemoSpeech(view->blocks(), progress); },
        [view](const std::optional<SpokenBlock> &spoken) { view->setSpokenRange(spoken); },
        [view](int block) { return view->blockRect(block); }, 240);
}

ReadAloudFollower::ReadAloudFollower(QWidget *view, QString noteUuid, Matcher match, Applier apply,
                                     BlockRect blockRect, int scrollMs)
    : QObject(view)
    , m_view(view)
    , m_noteUuid(std::move(noteUuid))
    , m_match(std::move(match))
    , m_apply(std::move(apply))
    , m_blockRect(std::move(blockRect))
    , m_scrollMs(scrollMs)
{
    connect(&VoiceService::instance().progress(), &ValueNotifierBase::changed, this, &ReadAloudFollower::refresh);
    refresh();
}

int ReadAloudFollower::scrollTarget(double blockTop, double blockHeight, double viewportHeight, int maxScroll)
{
    // Puts 32 percent of the free height above the block: a block 100 high at 1000, in a viewport
    // of 600, gives 1000 - 0.32 * 500 = 840. The clamp then holds it within the scroll range.
    const double target = blockTop - 0.32 * (viewportHeight - blockHeight);
    return std::clamp(int(std::lround(target)), 0, std::max(0, maxScroll));
}

void ReadAloudFollower::refresh()
{
    const std::optional<SpeechProgress> &progress = VoiceService::instance().progress().value();
    std::optional<SpokenBlock> spoken;
    // A follower with an empty uuid marks nothing, even when the progress has an empty one too.
    if (progress && progress->noteUuid == m_noteUuid && !m_noteUuid.isEmpty())
        spoken = m_match(*progress);
    // Also called with no block, which tells the view to drop its mark when reading ends or moves
    // to another note.
    m_apply(spoken);
    if (!spoken) {
        m_lastScroll.reset();
        return;
    }
    const std::pair<int, int> key{spoken->block, spoken->range.sentenceIndex};
    if (m_lastScroll == key)
        return; // a new word of the same sentence does not scroll
    m_lastScroll = key;
    // After the view has laid the change out.
    QTimer::singleShot(0, this, [this, block = spoken->block] { _scrollTo(block); });
}

void ReadAloudFollower::_scrollTo(int block)
{
    if (!m_view)
        return;
    // Scroll areas can be nested, so the walk goes on to the top and moves each one that is not at
    // its target yet.
    for (QWidget *parent = m_view->parentWidget(); parent; parent = parent->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(parent);
        if (!area || !area->widget())
            continue;
        QScrollBar *bar = area->verticalScrollBar();
        const int target = _targetIn(area, block);
        if (target == bar->value())
            continue;
        auto *animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(m_scrollMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(target);
        // Blocks passed on the way may get their real heights: the end
        // follows the block to where it is now.
        connect(animation, &QVariantAnimation::valueChanged, animation,
                [this, animation, area = QPointer<QScrollArea>(area), block] {
                    // The area is held by a guarded pointer because it may be destroyed while the
                    // animation still runs.
                    if (!area || animation->property("reaiming").toBool())
                        return;
                    const int now = _targetIn(area, block);
                    if (now == animation->endValue().toInt())
                        return;
                    // setEndValue() can emit valueChanged again before it returns; the flag makes
                    // that inner call leave at once instead of recursing.
                    animation->setProperty("reaiming", true);
                    animation->setEndValue(now);
                    animation->setProperty("reaiming", false);
                });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

int ReadAloudFollower::_targetIn(QScrollArea *area, int block) const
{
    const QRectF rect = m_blockRect(block);
    // Measured within the scrolled content rather than the viewport, so the target does not shift
    // as the bar moves during the animation.
    const double top = m_view->mapTo(area->widget(), rect.topLeft().toPoint()).y();
    return scrollTarget(top, rect.height(), area->viewport()->height(), area->verticalScrollBar()->maximum());
}
