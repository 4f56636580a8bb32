// The persona stage's cost on the processor: the CPU time of this process
// over 10 s of the stage animating in a window (offscreen), and over 5 s with
// the stage hidden, each as a share of one core, beside its budget:
//
//     bench_persona_stage
//
// Budget: at most 10 % of one core while animating, nothing while hidden.

#include "app/data/memory_item.h"
#include "app/ui/pal.h"
#include "app/ui/persona_showcase_stage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kAnimatingMs = 10000;
constexpr int kHiddenMs = 5000;
constexpr double kAnimatingBudget = 10.0; // % of one core

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Measure {
    double corePercent;
    double framesPerSecond;
};

Measure run(int ms, PaintCounter &counter)
{
    counter.paints = 0;
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = wall.elapsed() / 1000.0;
    return {100.0 * (cpuSeconds() - cpuBefore) / seconds, counter.paints / seconds};
}

PersonaShowcaseStageData sampleStage()
{
    PersonaShowcaseStageData data;
    data.scene.name = QStringLiteral("关于我");
    data.scene.summary = QStringLiteral("Independent developer; Qt and Python; prefers local-first tools.");
    data.scene.mbti = QStringLiteral("INTJ");
    for (int i = 0; i < 3; ++i) {
        MemoryItem item;
        item.title = QStringLiteral("A card title number %1").arg(i);
        item.updatedAt = i;
        data.activeItems.append(item);
    }
    data.knowledgeCount = 2;
    data.principleCount = 1;
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Pal::setBrightness(Brightness::Light);

    PersonaShowcaseStage stage(sampleStage());
    PaintCounter counter;
    stage.installEventFilter(&counter);
    stage.resize(960, 400);
    stage.show();
    // Let the first layout and paints settle before measuring.
    run(500, counter);

    const Measure animating = run(kAnimatingMs, counter);
    stage.hide();
    const Measure hidden = run(kHiddenMs, counter);

    std::printf("persona stage, 960 x 400, offscreen\n");
    std::printf("  animating %2d s: %6.2f %% of one core, %5.1f frames/s   anchor: budget %.0f %%: %s\n",
                kAnimatingMs / 1000, animating.corePercent, animating.framesPerSecond, kAnimatingBudget,
                animating.corePercent <= kAnimatingBudget ? "met" : "NOT met");
    std::printf("  hidden    %2d s: %6.2f %% of one core, %5.1f frames/s   anchor: nothing (0 frames): %s\n",
                kHiddenMs / 1000, hidden.corePercent, hidden.framesPerSecond, hidden.framesPerSecond == 0 ? "met" : "NOT met");
    return 0;
}
