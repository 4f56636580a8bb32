// The persona stage's cost on the processor: the CPU time of this process
// while the stage animates in a window (offscreen), as a share of one core,
// in rounds of 10 s: with the pointer away, with the pointer resting over the
// stage (tilted, spotlight on), and with the stage hidden. Each figure is
// printed as min / median / max beside its anchor, the budget:
//
//     bench_persona_stage
//
// Budget (the anchor): at most 10 % of one core while animating, with the
// pointer away and with it resting over the stage; nothing while hidden.

#include "app/data/memory/memory_item.h"
#include "app/ui/theme/pal.h"
#include "app/ui/persona/persona_showcase_stage.h"
#include "bench/bench_summary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kRoundMs = 10000;
constexpr int kRounds = kMinimumRounds;
constexpr double kBudget = 10.0; // % of one core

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

struct Rounds {
    std::vector<double> corePercent;
    std::vector<double> framesPerSecond;
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Rounds measure(PaintCounter &counter)
{
    Rounds rounds;
    for (int i = 0; i < kRounds; ++i) {
        counter.paints = 0;
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = cpuSeconds();
        wait(kRoundMs);
        const double seconds = wall.elapsed() / 1000.0;
        rounds.corePercent.push_back(100.0 * (cpuSeconds() - cpuBefore) / seconds);
        rounds.framesPerSecond.push_back(counter.paints / seconds);
    }
    return rounds;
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

void printCase(const char *what, const Rounds &rounds, double budget)
{
    std::printf("%s\n", what);
    printRow("share of one core", summarise(rounds.corePercent), 20, "%");
    printRow("frames per second", summarise(rounds.framesPerSecond), 20, "/s");
    const Summary anchor{budget, budget, budget, 1};
    printRow("anchor: budget", anchor, 20, "%");
    if (budget > 0)
        printVerdict("share of one core", *summarise(rounds.corePercent), anchor, 1.0);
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
    wait(500);
    std::printf("persona stage, 960 x 400, offscreen, %d rounds of %d s\n", kRounds, kRoundMs / 1000);

    const Rounds away = measure(counter);
    printCase("animating, the pointer away", away, kBudget);

    // The pointer comes to rest over the figure: the stage tilts toward it,
    // eases there and stays tilted with the spotlight on.
    const QPointF over(200, 120);
    QMouseEvent move(QEvent::MouseMove, over, stage.mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&stage, &move);
    wait(2000);
    const Rounds resting = measure(counter);
    printCase("animating, the pointer resting over the stage", resting, kBudget);

    stage.hide();
    const Rounds hidden = measure(counter);
    printCase("hidden", hidden, 0);
    const bool still = summarise(hidden.framesPerSecond)->max == 0;
    std::printf("  hidden: %s frames; goal none: %s\n", still ? "no" : "some", still ? "met" : "NOT met");
    return 0;
}
