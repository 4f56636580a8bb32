// What the engine channel costs on top of the work it carries.
//
// 1. "synth": one call through the whole road (app client -> channel ->
//    bridge -> engine thread -> ONNX Runtime -> peak limit -> WAV file ->
//    reply on the UI thread) against a bare Run of the same model on the
//    same input in this process. The model is made heavy enough that Run
//    takes at least 50 ms; the goal is an overhead under 5 %.
// 2. "loadAsr": the engine's load (which first builds the recognizer in a
//    helper process, so a bad model file cannot end the program) against a
//    bare build of the recognizer in this process, for the tiny recognition
//    set and for one carrying a real pack's weight.
//
// usage: bench_engine [matrix size, default 1152] [rounds, default 20]

#include "app/engine/voice_engine.h"
#include "runner/voice_engine/inference_libraries.h"
#include "runner/voice_engine/onnx_runtime_api.h"
#include "runner/voice_engine/tolvin_asr.h"
#include "runner/voice_engine_bridge.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int kIds = 40;
constexpr double kGoalPercent = 5.0;
constexpr double kMinRunMs = 50.0;

bool makeModel(const QString &kind, const QString &out, int size)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral(TESSALINE_PYTHON),
                 {QStringLiteral(TESSALINE_TINY_MODELS_SCRIPT), kind, out, QString::number(size)});
    return python.waitForFinished(300000) && python.exitCode() == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double mean(const std::vector<double> &v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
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
        const double ms = msSince(timer);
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

// Milliseconds of one "synth" through the channel, from the call to the
// reply on this thread; the WAV file is deleted outside the timing.
double channelSynth(const VoiceEngine &engine, const QList<qint32> &ids, const QList<qint32> &stress, qint64 *samples)
{
    QElapsedTimer timer;
    timer.start();
    const QVariantMap reply = QCoro::waitFor(engine.synth(ids, stress));
    const double ms = msSince(timer);
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        std::fprintf(stderr, "synth failed: %s\n", qPrintable(reply.value(QStringLiteral("error")).toString()));
        std::exit(1);
    }
    *samples = reply.value(QStringLiteral("samples")).toLongLong();
    QFile::remove(reply.value(QStringLiteral("wavPath")).toString());
    return ms;
}

void benchSynth(const VoiceEngine &engine, const QTemporaryDir &work, int size, int rounds)
{
    const QString model = work.filePath(QStringLiteral("tts-heavy.onnx"));
    if (!makeModel(QStringLiteral("tts-heavy"), model, size))
        std::exit(1);
    const QVariantMap loaded = QCoro::waitFor(engine.loadTts(model));
    if (!loaded.value(QStringLiteral("ok")).toBool()) {
        std::fprintf(stderr, "loadTts failed: %s\n", qPrintable(loaded.value(QStringLiteral("error")).toString()));
        std::exit(1);
    }
    BareSession bare(model);
    qint64 samples = 0;
    for (int i = 0; i < 3; ++i) { // warm both up
        bare.run();
        channelSynth(engine, bare.ids(), bare.stress(), &samples);
    }
    std::vector<double> bareMs, channelMs;
    for (int i = 0; i < rounds; ++i) { // interleaved, so drift hits both alike
        bareMs.push_back(bare.run());
        channelMs.push_back(channelSynth(engine, bare.ids(), bare.stress(), &samples));
    }
    const double overhead = (median(channelMs) - median(bareMs)) / median(bareMs) * 100.0;
    std::printf("synth: %d ids -> %lld samples (%.2f s of audio), model of 8 products of %dx%d, %d rounds\n", kIds,
                samples, double(samples) / 24000.0, size, size, rounds);
    std::printf("  %-34s %10s %10s\n", "", "median ms", "mean ms");
    std::printf("  %-34s %10.2f %10.2f\n", "bare ONNX Runtime Run", median(bareMs), mean(bareMs));
    std::printf("  %-34s %10.2f %10.2f\n", "\"synth\" through the channel", median(channelMs), mean(channelMs));
    std::printf("  overhead %.2f ms = %.2f %% (goal: under %.0f %% when Run takes >= %.0f ms): %s\n",
                median(channelMs) - median(bareMs), overhead, kGoalPercent, kMinRunMs,
                median(bareMs) < kMinRunMs ? "Run too short, raise the matrix size"
                                           : (overhead < kGoalPercent ? "met" : "NOT met"));
}

double bareAsrBuild(const QString &folder)
{
    const TolvinAsrConfig config(folder, 4);
    const SherpaOnnxApi *sherpa = InferenceLibraries::sherpa();
    if (!sherpa) {
        std::fprintf(stderr, "%s\n", qPrintable(InferenceLibraries::loadError()));
        return 0;
    }
    QElapsedTimer timer;
    timer.start();
    const SherpaOnnxOfflineRecognizer *recognizer = sherpa->CreateOfflineRecognizer(config.get());
    const double ms = msSince(timer);
    sherpa->DestroyOfflineRecognizer(recognizer);
    return ms;
}

double engineAsrLoad(const VoiceEngine &engine, const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    const QVariantMap reply = QCoro::waitFor(engine.loadAsr(folder));
    const double ms = msSince(timer);
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        std::fprintf(stderr, "loadAsr failed: %s\n", qPrintable(reply.value(QStringLiteral("error")).toString()));
        std::exit(1);
    }
    return ms;
}

void benchAsrLoad(const VoiceEngine &engine, const QTemporaryDir &work)
{
    std::printf("loadAsr: checked load (helper process, then the real build) vs a bare build\n");
    std::printf("  %-34s %10s %10s %10s\n", "", "bare ms", "engine ms", "extra ms");
    const struct {
        const char *name;
        const char *kind;
        int size;
    } sets[] = {{"tiny set (0.3 MB)", "asr", 0}, {"set with 300 MB of weights", "asr-heavy", 300}};
    for (const auto &set : sets) {
        const QString folder = work.filePath(QString::fromLatin1(set.kind));
        if (!makeModel(QString::fromLatin1(set.kind), folder, set.size))
            std::exit(1);
        bareAsrBuild(folder); // the first read fills the page cache for both
        std::vector<double> bare, checked;
        for (int i = 0; i < 3; ++i) {
            bare.push_back(bareAsrBuild(folder));
            checked.push_back(engineAsrLoad(engine, folder));
        }
        std::printf("  %-34s %10.1f %10.1f %10.1f\n", set.name, median(bare), median(checked),
                    median(checked) - median(bare));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 1152;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;

    ChannelMessenger messenger;
    VoiceEngineBridge::registerWith(MethodChannel(&messenger, QStringLiteral("tessaline/engine"), ChannelSide::Host));
    const VoiceEngine engine(&messenger);
    QTemporaryDir work;

    benchSynth(engine, work, size, rounds);
    benchAsrLoad(engine, work);
    return 0;
}
