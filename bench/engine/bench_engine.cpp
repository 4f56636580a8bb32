// What the engine channel costs on top of the work it carries.
//
// 1. "synth": one call through the whole road (app client -> channel ->
//    bridge -> engine thread -> input tensors -> ONNX Runtime Run -> output
//    copy -> peak limit -> WAV file -> reply on the UI thread). The engine
//    times the model's Run inside each call and reports it; the call's wall
//    time minus that Run is what the channel and the engine add, so the
//    overhead of each call is measured on its own, free of how long the Run
//    itself happened to take on a busy machine. Beside it, interleaved call
//    by call (the first of each pair taking turns), a bare Run of the same
//    model on the same input in this process, with the engine's session
//    options: it shows that the engine's Run is the plain Run. The model is
//    heavy enough that Run takes at least 50 ms; the goal is an overhead
//    under 5 % (median of the calls' own ratios).
//    The same overhead is also printed in milliseconds per call against a
//    small model, where the channel's own cost is not hidden behind a long
//    Run.
// 2. "loadAsr": the engine's load against a bare build of the recognizer,
//    for the tiny recognition set and for one carrying a real pack's weight,
//    interleaved. A set the engine has not seen is built in a helper process
//    (so a bad model file cannot end the program), which then serves
//    recognition: the set is still built once. One it has seen build,
//    unchanged, is known by its files' fingerprint and built in the engine's
//    own process. So the engine's load is timed twice: as the first start
//    (no remembered sets) and as every later start (the set remembered, its
//    files hashed again).
//    Each is held to a bare build in the same state. A later start builds
//    in this process, where the runtime is warm, on the engine's worker
//    thread: its anchor is a bare build on that same thread, between the
//    engine's messages, timed like the load from the bench's main thread,
//    from asking to the answer (a thread's allocations come from a heap of
//    its own, which grows and shrinks otherwise than another's: the same
//    300 MB build took 10-25 % longer on one thread than on another, with the
//    same page faults; and on a loaded machine waking a thread costs
//    milliseconds, a large part of a tiny set's build). What the later start
//    adds is reading the remembered verdict and hashing the set's files;
//    that check is printed on its own. A first start builds in a process that
//    has just started, which pays the runtime's one-time initialisation
//    (ONNX operator schemas and CPU kernels registered, about 100 ms of
//    allocation whatever the set's size) as the program's own process would
//    on its first build: its
//    anchor is a bare build in a fresh process (this program run again,
//    timed from before it opens the speech libraries to the built
//    recognizer). What the first start adds to that is the helper's own
//    start and its socket. The helper has the kernel back the heap its
//    build takes in one call before it builds; a process left to the
//    library, like the anchor's, takes a fault for each of those pages.
//    A first start runs right beside its anchor, the two taking turns at
//    going first. A later start runs between two warm builds and is held
//    to their mean: a load that rises or falls across the three, and
//    whatever going first or second does to a build, weighs on both sides
//    alike (with the anchor on one side only, taking turns, the 300 MB
//    set's later starts gave 1.12x and 1.19x in two runs at a load of
//    11-13, where the check they add is under 1 % of the build). The
//    first-start pair and the later starts take turns too. A tiny set's
//    build lasts 5-70 ms on a shared machine, so one side can land on a
//    burst of load the others miss: a later start is held to the median
//    of its own ratios (its time over the mean of the warm builds beside
//    it), and the ratio of the medians is printed beside; the tiny set
//    runs thirty later starts in each round, in a chain of warm builds,
//    where they cost little (1,230 ratios a run). Its builds are spread
//    wide, 4 to 20 ms on a quiet machine, as the runtime's freshly started
//    worker threads contend with the build for the cores, and the median
//    needs that many ratios: with three a round (123) it moved between
//    0.99x and 1.19x from run to run of the same code, with ten (410) its
//    90 % bootstrap interval within a run was still 8 % wide.
//    Goals: the first start at most 1.2x its anchor (medians), later starts
//    at most 1.1x (median of the later starts' own ratios). The first start
//    against the warm build is printed too.
// Every figure is printed as min / median / max over its rounds.
//
// usage: bench_engine [matrix size, default 1152] [rounds, default 30]
//        bench_engine --cold-build FOLDER THREADS (the fresh-process anchor)

#include "app/engine/voice_engine.h"
#include "bench/bench_summary.h"
#include "runner/voice_engine/asr_check_codes.h"
#include "runner/voice_engine/asr_check_memory.h"
#include "runner/voice_engine/inference_libraries.h"
#include "runner/voice_engine/onnx_runtime_api.h"
#include "runner/voice_engine/tolvin_asr.h"
#include "runner/voice_engine/voice_engine_core.h"
#include "runner/voice_engine_bridge.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <vector>

namespace {

constexpr int kIds = 40;
constexpr double kGoalRatio = 1.05;
constexpr int kLabelWidth = 38;
// A tiny set's loads are short and a busy machine shakes them most: more
// rounds for it, where they cost little, and more later starts in each. A
// heavy set's build is mostly page faults (some 300,000 of them), whose cost
// on a shared machine swings by a third from one build to the next: its
// medians need rounds too.
constexpr int kTinyLoadRounds = 41;
constexpr int kTinyLaterStartsPerRound = 30;
constexpr int kHeavyLoadRounds = 11;
constexpr double kMinRunMs = 50.0;
constexpr int kSmallModelSize = 64;
constexpr double kFirstStartGoal = 1.2;
constexpr double kLaterStartGoal = 1.1;
// The engine's default, which the bare builds use as well.
constexpr int kAsrThreads = 4;
const char *const kColdBuildFlag = "--cold-build";

bool makeModel(const QString &kind, const QString &out, int size)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral(TESSALINE_PYTHON),
                 {QStringLiteral(TESSALINE_TINY_MODELS_SCRIPT), kind, out, QString::number(size)});
    return python.waitForFinished(300000) && python.exitCode() == 0;
}

// The same model run straight through ONNX Runtime, as the engine would,
// timing Run alone.
class BareSession {
public:
    explicit BareSession(const QString &path)
        : m_api(OrtApiTable::fetch())
    {
        check(m_api.CreateEnv(ORT_LOGGING_LEVEL_WARNING, "bench", &m_env));
        OrtSessionOptions *options = nullptr;
        check(m_api.CreateSessionOptions(&options));
        check(m_api.SetIntraOpNumThreads(options, 4));
        check(m_api.CreateSession(m_env, path.toUtf8().constData(), options, &m_session));
        m_api.ReleaseSessionOptions(options);
        check(m_api.CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &m_memory));
        for (int i = 0; i < kIds; ++i) {
            m_ids.push_back(1 + i % 50);
            m_stress.push_back(i % 3);
        }
        const int64_t sequence[2] = {1, kIds};
        const int64_t scalar[1] = {1};
        add(m_ids.data(), m_ids.size() * 8, sequence, 2, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64);
        add(m_stress.data(), m_stress.size() * 8, sequence, 2, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64);
        add(&m_voice, 8, scalar, 1, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64);
        add(&m_speed, 4, scalar, 1, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
        add(&m_pitchShift, 4, scalar, 1, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
        add(&m_pitchRange, 4, scalar, 1, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
    }

    ~BareSession()
    {
        for (OrtValue *value : m_inputs)
            m_api.ReleaseValue(value);
        m_api.ReleaseMemoryInfo(m_memory);
        m_api.ReleaseSession(m_session);
        m_api.ReleaseEnv(m_env);
    }

    // Milliseconds of one Run; the outputs are released outside the timing.
    double run()
    {
        static const char *inputNames[] = {"tokens", "stress", "voice", "speed", "pitch_shift", "pitch_range"};
        static const char *outputNames[] = {"waveform", "durations"};
        OrtValue *outputs[2] = {nullptr, nullptr};
        QElapsedTimer timer;
        timer.start();
        check(m_api.Run(m_session, nullptr, inputNames, m_inputs.data(), m_inputs.size(), outputNames, 2, outputs));
        const double ms = elapsedMs(timer);
        m_api.ReleaseValue(outputs[0]);
        m_api.ReleaseValue(outputs[1]);
        return ms;
    }

    QList<qint32> ids() const { return QList<qint32>(m_ids.begin(), m_ids.end()); }
    QList<qint32> stress() const { return QList<qint32>(m_stress.begin(), m_stress.end()); }

private:
    void check(OrtStatus *status) const
    {
        if (status) {
            std::fprintf(stderr, "onnxruntime: %s\n", m_api.GetErrorMessage(status));
            std::exit(1);
        }
    }

    void add(void *data, size_t bytes, const int64_t *shape, size_t rank, ONNXTensorElementDataType type)
    {
        OrtValue *value = nullptr;
        check(m_api.CreateTensorWithDataAsOrtValue(m_memory, data, bytes, shape, rank, type, &value));
        m_inputs.push_back(value);
    }

    OrtApiTable m_api;
    OrtEnv *m_env = nullptr;
    OrtSession *m_session = nullptr;
    OrtMemoryInfo *m_memory = nullptr;
    std::vector<int64_t> m_ids;
    std::vector<int64_t> m_stress;
    int64_t m_voice = 0;
    float m_speed = 1.0f;
    float m_pitchShift = 0.0f;
    float m_pitchRange = 1.0f;
    std::vector<OrtValue *> m_inputs;
};

// One "synth" through the channel: the call's milliseconds, from the call to
// the reply on this thread, and the model's Run inside it as the engine
// timed it. The WAV file is deleted outside the timing.
struct ChannelCall {
    double ms = 0;
    double runMs = 0;
    qint64 samples = 0;
};

ChannelCall channelSynth(const VoiceEngine &engine, const QList<qint32> &ids, const QList<qint32> &stress)
{
    QElapsedTimer timer;
    timer.start();
    const QVariantMap reply = QCoro::waitFor(engine.synth(ids, stress));
    const double ms = elapsedMs(timer);
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        std::fprintf(stderr, "synth failed: %s\n", qPrintable(reply.value(QStringLiteral("error")).toString()));
        std::exit(1);
    }
    QFile::remove(reply.value(QStringLiteral("wavPath")).toString());
    const double runMs = reply.value(QStringLiteral("runMs")).toDouble();
    if (runMs <= 0) {
        std::fprintf(stderr, "the synth reply carries no time of the model's Run\n");
        std::exit(1);
    }
    return {ms, runMs, reply.value(QStringLiteral("samples")).toLongLong()};
}

// Makes a synthesis model of products of size x size in `file` and loads it
// into the engine; ends the bench when either fails. Answers its path.
QString loadSynthModel(const VoiceEngine &engine, const QTemporaryDir &work, const char *file, int size)
{
    const QString model = work.filePath(QString::fromLatin1(file));
    if (!makeModel(QStringLiteral("tts-heavy"), model, size))
        std::exit(1);
    const QVariantMap loaded = QCoro::waitFor(engine.loadTts(model));
    if (!loaded.value(QStringLiteral("ok")).toBool()) {
        std::fprintf(stderr, "loadTts failed: %s\n", qPrintable(loaded.value(QStringLiteral("error")).toString()));
        std::exit(1);
    }
    return model;
}

// On a quiet, fast machine the default products run in under kMinRunMs, where
// timer and scheduler noise decide the ratio. The Run grows with the cube of
// the products' size, so grow it until a bare Run takes twice that.
int sizeForLongEnoughRun(const VoiceEngine &engine, const QTemporaryDir &work, int size)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        BareSession bare(loadSynthModel(engine, work, "tts-heavy.onnx", size));
        std::vector<double> ms;
        for (int i = 0; i < 3; ++i)
            ms.push_back(bare.run());
        std::sort(ms.begin(), ms.end());
        if (ms[1] >= 2 * kMinRunMs)
            break;
        const double grow = std::cbrt(2 * kMinRunMs / std::max(ms[1], 1.0));
        size = int(std::ceil(size * grow / 64.0)) * 64;
    }
    return size;
}

bool benchSynth(const VoiceEngine &engine, const QTemporaryDir &work, int size, int rounds)
{
    size = sizeForLongEnoughRun(engine, work, size);
    BareSession bare(loadSynthModel(engine, work, "tts-heavy.onnx", size));
    ChannelCall call;
    for (int i = 0; i < 3; ++i) { // warm both up
        bare.run();
        call = channelSynth(engine, bare.ids(), bare.stress());
    }
    std::vector<double> bareMs, callMs, engineRunMs, overheadMs, callRatio;
    for (int i = 0; i < rounds; ++i) { // pairs, the first of each taking turns
        if (i % 2)
            bareMs.push_back(bare.run());
        call = channelSynth(engine, bare.ids(), bare.stress());
        if (i % 2 == 0)
            bareMs.push_back(bare.run());
        callMs.push_back(call.ms);
        engineRunMs.push_back(call.runMs);
        overheadMs.push_back(call.ms - call.runMs);
        callRatio.push_back(call.ms / call.runMs);
    }
    const Summary bareRun = *summarise(bareMs);
    const Summary engineRun = *summarise(engineRunMs);
    const Summary overhead = *summarise(overheadMs);
    std::printf("synth: %d ids -> %lld samples (%.2f s of audio), model of 8 products of %dx%d, %d calls\n", kIds,
                call.samples, double(call.samples) / 24000.0, size, size, rounds);
    printRow("bare ONNX Runtime Run", bareRun, kLabelWidth);
    printRow("the engine's Run, inside each call", engineRun, kLabelWidth);
    printRow("\"synth\" through the channel", summarise(callMs), kLabelWidth);
    printRow("overhead per call (call - its Run)", overhead, kLabelWidth);
    std::printf("  the engine's Run vs the bare Run: %.2fx (medians; the same model, input and threads)\n",
                engineRun.median / bareRun.median);
    std::printf("  overhead: %.2f ms, %.2f %% of the median Run\n", overhead.median,
                overhead.median / engineRun.median * 100.0);
    if (engineRun.median < kMinRunMs) {
        std::printf("  Run too short (under %.0f ms): raise the matrix size\n", kMinRunMs);
        return false;
    }
    const Summary ownRun{1, 1, 1, callRatio.size()};
    return printVerdict("\"synth\" against its own Run", *summarise(callRatio), ownRun, kGoalRatio);
}

// The channel's cost per call where the Run is short: milliseconds, no ratio.
void benchSynthSmall(const VoiceEngine &engine, const QTemporaryDir &work, int rounds)
{
    BareSession bare(loadSynthModel(engine, work, "tts-small.onnx", kSmallModelSize));
    for (int i = 0; i < 3; ++i) // warm up
        channelSynth(engine, bare.ids(), bare.stress());
    std::vector<double> runMs, overheadMs;
    for (int i = 0; i < rounds; ++i) {
        const ChannelCall call = channelSynth(engine, bare.ids(), bare.stress());
        runMs.push_back(call.runMs);
        overheadMs.push_back(call.ms - call.runMs);
    }
    std::printf("synth with a small model (8 products of %dx%d), %d calls\n", kSmallModelSize, kSmallModelSize,
                rounds);
    printRow("the engine's Run, inside each call", summarise(runMs), kLabelWidth);
    printRow("overhead per call (call - its Run)", summarise(overheadMs), kLabelWidth);
}

const SherpaOnnxApi &speechLibraries()
{
    const SherpaOnnxApi *sherpa = InferenceLibraries::sherpa();
    if (!sherpa) {
        std::fprintf(stderr, "%s\n", qPrintable(InferenceLibraries::loadError()));
        std::exit(1);
    }
    return *sherpa;
}

struct WarmBuild {
    double built = 0;
    double checked = 0;
};

// A bare build on the engine's own worker thread (`onEngineThread` lives
// there), between its messages, timed from here as a load is: from asking to
// the answer, so both sides pay the hop to that thread and back. Then, outside
// that time, takes the recognizer down and times the check a later start
// makes of the set before it builds: the remembered verdict read and the
// set's files hashed.
WarmBuild bareAsrBuild(QObject *onEngineThread, const QString &folder)
{
    const TolvinAsrConfig config(folder.toStdString(), kAsrThreads);
    const SherpaOnnxApi &sherpa = speechLibraries();
    QElapsedTimer timer;
    timer.start();
    std::promise<const SherpaOnnxOfflineRecognizer *> built;
    QMetaObject::invokeMethod(
        onEngineThread, [&built, &config, &sherpa] { built.set_value(sherpa.CreateOfflineRecognizer(config.get())); });
    const SherpaOnnxOfflineRecognizer *recognizer = built.get_future().get();
    const double builtMs = elapsedMs(timer);
    std::promise<double> checked;
    QMetaObject::invokeMethod(onEngineThread, [&checked, &folder, &sherpa, recognizer] {
        sherpa.DestroyOfflineRecognizer(recognizer);
        const AsrCheckMemory memory(AsrCheckMemory::defaultFile(), QCoreApplication::applicationDirPath() +
                                                                       QLatin1Char('/') +
                                                                       QLatin1String(kAsrCheckProgramName));
        QElapsedTimer checkTimer;
        checkTimer.start();
        const bool known = memory.remembered(folder) == memory.fingerprint(folder, kAsrThreads);
        checked.set_value(known ? elapsedMs(checkTimer) : -1);
    });
    return {builtMs, checked.get_future().get()};
}

// The anchor's side in the fresh process: opens the speech libraries and
// builds the recognizer, then prints the milliseconds until the libraries
// were open and until the recognizer was built.
int coldBuildHere(const char *folder, int threads)
{
    QElapsedTimer timer;
    timer.start();
    const SherpaOnnxApi &sherpa = speechLibraries();
    const double opened = elapsedMs(timer);
    const TolvinAsrConfig config(folder, threads);
    const SherpaOnnxOfflineRecognizer *recognizer = sherpa.CreateOfflineRecognizer(config.get());
    const double built = elapsedMs(timer);
    if (!recognizer)
        return 1;
    std::printf("%.3f %.3f\n", opened, built);
    return 0;
}

struct ColdBuild {
    double opened = 0;
    double built = 0;
};

// A bare build in a process that has just started, as the program's own
// process would pay it on a first start.
ColdBuild freshProcessAsrBuild(const QString &folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(kColdBuildFlag), folder, QString::number(kAsrThreads)});
    const bool finished = child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || figures.size() != 2) {
        std::fprintf(stderr, "the bare build in a fresh process failed\n");
        std::exit(1);
    }
    return {figures[0].toDouble(), figures[1].toDouble()};
}

// Takes the engine's recognizer down, untimed, before either side builds:
// a build next to a live recognizer takes fresh pages where one after it
// reuses the heap it freed, which on a tiny set doubled the build.
void releaseEngineAsr()
{
    std::promise<void> released;
    VoiceEngineBridge::shared().core().handleMethod(QStringLiteral("releaseAsr"), QVariantMap(),
                                                    [&released](const QVariant &) { released.set_value(); });
    released.get_future().wait();
}

double engineAsrLoad(const VoiceEngine &engine, const QString &folder)
{
    releaseEngineAsr(); // the bare build does not time taking one down either
    QElapsedTimer timer;
    timer.start();
    const QVariantMap reply = QCoro::waitFor(engine.loadAsr(folder));
    const double ms = elapsedMs(timer);
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        std::fprintf(stderr, "loadAsr failed: %s\n", qPrintable(reply.value(QStringLiteral("error")).toString()));
        std::exit(1);
    }
    return ms;
}

bool benchAsrLoad(const VoiceEngine &engine, const QTemporaryDir &work, const QString &rememberedSets)
{
    std::printf("loadAsr: the engine's load (first start: built in the helper process that serves it; later "
                "starts: fingerprinted, then built in process) vs a bare build in the same state\n");
    const struct {
        const char *name;
        const char *kind;
        int size;
        int rounds;
        int laterStartsPerRound;
    } sets[] = {{"tiny set (0.3 MB)", "asr", 0, kTinyLoadRounds, kTinyLaterStartsPerRound},
                {"set with 300 MB of weights", "asr-heavy", 300, kHeavyLoadRounds, 1}};
    // The warm anchor runs on the engine's own thread, between its messages.
    QObject onEngineThread;
    onEngineThread.moveToThread(VoiceEngineBridge::shared().core().workerThread());
    bool met = true;
    for (const auto &set : sets) {
        const QString folder = work.filePath(QString::fromLatin1(set.kind));
        if (!makeModel(QString::fromLatin1(set.kind), folder, set.size))
            std::exit(1);
        bareAsrBuild(&onEngineThread, folder); // the first read fills the page cache for every side
        std::vector<double> bare, checked, fresh, opening, first, later, laterRatio;
        for (int i = 0; i < set.rounds; ++i) {
            // Each start runs right beside its own anchor, and the first-start
            // pair and the later starts take turns: a start and its anchor see
            // the same moment of a busy machine.
            const auto firstPair = [&] {
                const auto firstStart = [&] {
                    // The verdict of a first start just before is written on
                    // the engine's thread after its answer: let it land, then
                    // forget it, as a program that never saw the set.
                    releaseEngineAsr();
                    QFile::remove(rememberedSets);
                    first.push_back(engineAsrLoad(engine, folder));
                };
                const auto freshBuild = [&] {
                    const ColdBuild cold = freshProcessAsrBuild(folder);
                    fresh.push_back(cold.built);
                    opening.push_back(cold.opened);
                };
                (i / 2) % 2 ? (freshBuild(), firstStart()) : (firstStart(), freshBuild());
            };
            // Warm builds and later starts in turn, a warm build at each end.
            const auto laterStarts = [&] {
                const auto bareBuild = [&] {
                    releaseEngineAsr();
                    const WarmBuild warm = bareAsrBuild(&onEngineThread, folder);
                    bare.push_back(warm.built);
                    checked.push_back(warm.checked);
                    return warm.built;
                };
                double before = bareBuild();
                for (int k = 0; k < set.laterStartsPerRound; ++k) {
                    later.push_back(engineAsrLoad(engine, folder));
                    const double after = bareBuild();
                    laterRatio.push_back(later.back() / ((before + after) / 2));
                    before = after;
                }
            };
            i % 2 ? (laterStarts(), firstPair()) : (firstPair(), laterStarts());
        }
        const Summary bareSummary = *summarise(bare);
        const Summary freshSummary = *summarise(fresh);
        const Summary firstSummary = *summarise(first);
        std::printf("  %s\n", set.name);
        printRow("bare build on the engine's thread, warm", bareSummary, kLabelWidth);
        printRow("bare build in a fresh process", freshSummary, kLabelWidth);
        printRow("  of which opening the libraries", summarise(opening), kLabelWidth);
        printRow("the engine's load, first start", firstSummary, kLabelWidth);
        printRow("the engine's load, later starts", summarise(later), kLabelWidth);
        // A set not found remembered as it is ends the bench: its later
        // starts would have gone through the helper.
        if (std::count(checked.begin(), checked.end(), -1.0) > 0) {
            std::fprintf(stderr, "the set was not remembered as it is\n");
            std::exit(1);
        }
        printRow("  of which, about, verdict and hashing", summarise(checked), kLabelWidth);
        // What a process of its own costs beyond the build it would do
        // anyway: its start and the socket, paid on the first start only.
        std::printf("  the first start adds %.0f ms to the bare build in a fresh process (medians)\n",
                    firstSummary.median - freshSummary.median);
        std::printf("  first start against the warm bare build: %.2fx (medians); opening the speech libraries "
                    "and the runtime's one-time initialisation, which any process pays on its first build, "
                    "take %.0f ms of it\n",
                    firstSummary.median / bareSummary.median, freshSummary.median - bareSummary.median);
        met = printVerdict("first start, against a fresh process", firstSummary, freshSummary, kFirstStartGoal) &&
              met;
        std::printf("  later starts against the warm build: %.2fx (medians)\n",
                    summarise(later)->median / bareSummary.median);
        const Summary itsOwnBuilds{1, 1, 1, laterRatio.size()};
        met = printVerdict("later starts, each against the warm builds beside it", *summarise(laterRatio),
                           itsOwnBuilds, kLaterStartGoal) &&
              met;
    }
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], kColdBuildFlag) == 0)
        return coldBuildHere(argv[2], std::atoi(argv[3]));
    // The sets the engine remembers live in a data folder of the bench's own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 1152;
    const int rounds = argc > 2 ? std::max(kMinimumRounds, std::atoi(argv[2])) : 30;

    ChannelMessenger messenger;
    VoiceEngineBridge::registerWith(MethodChannel(&messenger, QStringLiteral("tessaline/engine"), ChannelSide::Host));
    const VoiceEngine engine(&messenger);
    QTemporaryDir work;

    const bool synthMet = benchSynth(engine, work, size, rounds);
    benchSynthSmall(engine, work, rounds);
    const bool loadMet = benchAsrLoad(engine, work, AsrCheckMemory::defaultFile());
    return synthMet && loadMet ? 0 : 1;
}
