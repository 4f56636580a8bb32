// Model pack download: the downloader fetching and unpacking a 50 MB pack
// from a loopback HTTP server, beside curl fetching the same file and bsdtar
// unpacking it, interleaved round by round. Figures are throughput (pack MB
// per second of wall time), min / median / max over the rounds; the goal is
// at least half the anchor's median.
#include "app/engine/models/model_downloader.h"
#include "bench/bench_summary.h"
#include "tests/engine/pack_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

// Above kMinimumRounds, and odd, so the median is a round that was really measured.
constexpr int rounds = 7;

// A synthesis pack of about 50 MB: a model file of incompressible bytes and
// phonemizer tables of text.
QByteArray makePack()
{
    QByteArray model(47 << 20, Qt::Uninitialized);
    // The fixed seed gives the same pack in every run, so figures from separate runs compare.
    QRandomGenerator random(7);
    // The size is a multiple of four, so whole 32-bit words overwrite every uninitialised byte.
    random.fillRange(reinterpret_cast<quint32 *>(model.data()), model.size() / 4);
    QByteArray table;
    while (table.size() < (12 << 20))
        table += "word" + QByteArray::number(random.bounded(1000000)) + "\th ə l ˈoʊ w ˈɜː l d\n";
    return makeZip({{QStringLiteral("tts/model.onnx"), model},
                    {QStringLiteral("phonemizer/lexicon.tsv"), table}});
}

bool waitFor(const std::function<bool()> &done)
{
    // Keeps this thread's event loop turning for up to ten minutes; a blocking wait would hold up
    // the events that the download and QProcess depend on.
    return QTest::qWaitFor(done, 600000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    PackServer server;
    const QByteArray pack = makePack();
    server.answer(QStringLiteral("/files/merrow_v1.zip"), {200, pack, true, -1});
    const QString url = server.base().toString() + QStringLiteral("/files/merrow_v1.zip");
    std::printf("bench_download: a %.1f MB pack from %s, %d rounds\n", pack.size() / 1048576.0,
                qPrintable(server.base().toString()), rounds);

    std::vector<double> ours, anchor;
    for (int round = 0; round < rounds; ++round) {
        // A new folder each round, so no round finds a pack that an earlier one installed.
        const QString models = work.filePath(QStringLiteral("models-%1").arg(round));
        ModelDownloader::Options options;
        options.resolvePaths = [models] { return ModelPaths{models}; };
        options.server = server.base();
        ModelDownloader downloader(options);
        QElapsedTimer clock;
        clock.start();
        bool finished = false;
        bool installed = false;
        // The coroutine reads its captures through this lambda object, so the lambda has to be a
        // named local that outlives the download, not a temporary.
        auto run = [&]() -> QCoro::Task<> {
            installed = co_await downloader.download(ModelPack::Tts);
            finished = true;
        };
        run();
        // finished only says the coroutine has ended; installed says whether it succeeded.
        if (!waitFor([&] { return finished; }) || !installed) {
            std::printf("  round %d: the download failed: %s\n", round,
                        qPrintable(downloader.stateOf(ModelPack::Tts).errorText.value_or(QString())));
            return 1;
        }
        // 1,048,576 bytes count as one MB: a 50 MB pack in 0.5 s gives 100 MB/s. Both sides are
        // divided by the zip's size, not the unpacked size.
        ours.push_back(pack.size() / 1048576.0 / (clock.nsecsElapsed() / 1e9));
        // Deleted after the clock is read, so the clean-up is not timed.
        QDir(models).removeRecursively();

        const QString target = work.filePath(QStringLiteral("anchor-%1").arg(round));
        QDir().mkpath(target);
        QProcess shell;
        shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        clock.restart();
        // The argument after the script becomes $0, so target is $1 and url is $2, each quoted to
        // stay one word. With -f curl fails on an HTTP error, and && then skips bsdtar. The
        // shell's own start is part of the anchor's time.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("curl -sf -o \"$1/pack.zip\" \"$2\" && bsdtar -xf \"$1/pack.zip\" -C \"$1\""),
                     QStringLiteral("sh"), target, url});
        if (!waitFor([&] { return shell.state() == QProcess::NotRunning; }) || shell.exitCode() != 0) {
            std::printf("  round %d: curl + bsdtar failed (exit %d)\n", round, shell.exitCode());
            return 1;
        }
        anchor.push_back(pack.size() / 1048576.0 / (clock.nsecsElapsed() / 1e9));
        QDir(target).removeRecursively();
    }

    // Every round that did not end the program added one figure to each side, so both summaries
    // hold a value when dereferenced below.
    const std::optional<Summary> oursSummary = summarise(ours);
    const std::optional<Summary> anchorSummary = summarise(anchor);
    printRow("ModelDownloader (download + unpack)", oursSummary, 38, "MB/s");
    printRow("curl + bsdtar -x (anchor)", anchorSummary, 38, "MB/s");
    // Rates, so higher is better: 120 MB/s against an anchor of 200 is 0.60x and meets the goal.
    const bool met = printVerdict("throughput", *oursSummary, *anchorSummary, 0.5, false);
    // 2 means measured but too slow, while 1 above means a round failed.
    return met ? 0 : 2;
}
