/*
 * Loads a speech model and runs it on phone ids to make a WAV file. load() builds the environment,
 * session, memory description and list of input names; synth() then fills the member buffers, lets
 * run() wrap them in tensors and copy the outputs out, limits the peak and writes the file.
 * Runtime calls are chained on one status, so the first failure skips the rest and becomes a
 * failure reply. The tensors borrow the member buffers, so only one synthesis can be in progress
 * at a time.
 */
#include "runner/voice_engine/nimbrel_tts.h"

#include "runner/voice_engine/engine_values.h"
#include "runner/voice_engine/model_file_check.h"
#include "runner/voice_engine/wav_writer.h"

#include <QDateTime>
#include <QDir>
#include <cstring>

namespace {

constexpr int kIntraOpThreads = 4;
// Samples in one duration frame: at 24 kHz, 256 / 24000 is about 10.7 ms, reported to the caller
// as frameSec.
constexpr int kFrameSamples = 256;

// Runtime values of one run (our input tensors, its outputs), released on
// every way out.
class OwnedValues {
public:
    explicit OwnedValues(const OrtApiTable &api)
        : m_api(api)
    {
    }
    ~OwnedValues()
    {
        for (OrtValue *value : values)
            m_api.ReleaseValue(value);
    }
    std::vector<OrtValue *> values;

private:
    // Held by reference, so the table must outlive this object; run() passes the member m_api.
    const OrtApiTable &m_api;
};

} // namespace

NimbrelTts::NimbrelTts()
    : m_wavFolder(QStringLiteral("tessaline-tts"))
{
}

NimbrelTts::~NimbrelTts()
{
    Close();
}

QString NimbrelTts::statusMessage(OrtStatus *status) const
{
    // The text belongs to the status, so it is copied into a QString before the status is
    // released.
    const QString message = QString::fromUtf8(m_api.GetErrorMessage(status));
    m_api.ReleaseStatus(status);
    return message;
}

void NimbrelTts::Close()
{
    // The session goes before the environment it was created in. Each pointer is nulled after its
    // release, so a repeated call, as from load() and then the destructor, does nothing. The
    // function table, the allocator and the input names are left in place; load() sets the last
    // two anew.
    if (m_model) {
        m_api.ReleaseSession(m_model);
        m_model = nullptr;
    }
    if (m_memoryInfo) {
        m_api.ReleaseMemoryInfo(m_memoryInfo);
        m_memoryInfo = nullptr;
    }
    if (m_env) {
        m_api.ReleaseEnv(m_env);
        m_env = nullptr;
    }
}

QVariantMap NimbrelTts::load(const QString &modelPath)
{
    // A path refused here leaves the earlier model loaded and usable. Once Close() below has run,
    // a failure leaves no model at all.
    switch (modelFileKind(modelPath)) {
    case ModelFileKind::Missing:
        return Err(QStringLiteral("模型不存在: ") + modelPath);
    case ModelFileKind::NotRegular:
        return Err(QStringLiteral("模型不是普通文件: ") + modelPath);
    case ModelFileKind::Regular:
        break;
    }
    // Started before Close(), so the reported "ms" includes releasing the previous model.
    const auto start = EngineClock::now();
    Close();
    // The table is kept across Close() and fetched again only while it is still empty.
    if (!m_api)
        m_api = OrtApiTable::fetch();
    if (!m_api)
        return Err(QStringLiteral("创建 ORT 环境失败"));

    if (OrtStatus *status = m_api.CreateEnv(ORT_LOGGING_LEVEL_WARNING, "tessaline", &m_env)) {
        m_api.ReleaseStatus(status);
        m_env = nullptr;
        return Err(QStringLiteral("创建 ORT 环境失败"));
    }

    OrtSessionOptions *options = nullptr;
    OrtStatus *status = m_api.CreateSessionOptions(&options);
    if (!status)
        status = m_api.SetIntraOpNumThreads(options, kIntraOpThreads);
    if (!status)
        status = m_api.CreateSession(m_env, modelPath.toUtf8().constData(), options, &m_model);
    // Reached on success and failure alike; the session does not need its options once it is
    // created.
    m_api.ReleaseSessionOptions(options);
    if (status) {
        m_model = nullptr;
        return Err(QStringLiteral("加载模型失败: ") + statusMessage(status));
    }

    size_t inputCount = 0;
    status = m_api.GetAllocatorWithDefaultOptions(&m_allocator);
    if (!status)
        status = m_api.CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &m_memoryInfo);
    if (!status)
        status = m_api.SessionGetInputCount(m_model, &inputCount);
    // Names left from an earlier model must go, since run() builds one tensor for each entry.
    m_inputNames.clear();
    for (size_t i = 0; !status && i < inputCount; ++i) {
        char *name = nullptr;
        status = m_api.SessionGetInputName(m_model, i, m_allocator, &name);
        if (!status) {
            // The runtime allocated the name with m_allocator; it is copied into our own string
            // and then given back to the same allocator.
            m_inputNames.emplace_back(name);
            m_api.AllocatorFree(m_allocator, name);
        }
    }
    if (status) {
        const QString message = statusMessage(status);
        // The session already exists here, so without this isLoaded() would answer true for a
        // model whose names or memory description are incomplete.
        Close();
        return Err(QStringLiteral("加载模型失败: ") + message);
    }

    QVariantMap values;
    values.insert(QStringLiteral("ms"), elapsedMs(start));
    return okReply(values);
}

QVariantMap NimbrelTts::synth(const QByteArray &ids, const std::optional<QByteArray> &stress, int32_t voice)
{
    // Ids arrive as 4-byte integers and leftover bytes are dropped: 10 bytes give n = 2.
    const qsizetype n = ids.size() / 4;
    // Stress is used only when it has one value for each id. With 12 bytes of ids and 8 of stress
    // the counts are 3 and 2, so each id gets stress 0 and the synthesis still goes on.
    const bool useStress = stress && stress->size() / 4 == n;
    const auto start = EngineClock::now();
    if (!m_model)
        return Err(QStringLiteral("TTS 未加载"));
    // Checked before the buffers are filled: the buffers, the tensors and the
    // model's outputs all grow with the number of ids.
    if (n > maxIds)
        return Err(QStringLiteral("音素序列过长: %1 个，上限 %2 个").arg(n).arg(maxIds));

    // reserve keeps data() non-null even for no ids: the runtime is handed a
    // real address for an empty tensor.
    m_idsBuffer.clear();
    m_idsBuffer.reserve(size_t(n) + 1);
    m_stressBuffer.clear();
    m_stressBuffer.reserve(size_t(n) + 1);
    for (qsizetype i = 0; i < n; ++i) {
        // The wire's 32-bit values are widened to 64 bits because the model's inputs are int64
        // tensors.
        m_idsBuffer.push_back(readLE32(ids.constData() + 4 * i));
        m_stressBuffer.push_back(useStress ? readLE32(stress->constData() + 4 * i) : 0);
    }
    m_voice = voice;

    std::vector<float> waveform;
    std::vector<int64_t> durations;
    double runMs = 0;
    const QVariantMap failure = run(waveform, durations, runMs);
    // An empty map means success; a reply from Err() always has entries.
    if (!failure.isEmpty())
        return failure;

    limitPeak(waveform);
    // Taken before the file is written, so totalMs minus inferMs is roughly the cost of writing
    // the WAV.
    const qint64 inferMs = elapsedMs(start);

    const QString folder = m_wavFolder.path();
    if (folder.isEmpty())
        return Err(QStringLiteral("写入 WAV 失败: 无法创建临时目录"));
    m_wavFolderPath = folder;
    QString writeError;
    // The file name carries the current time in milliseconds. That count is far below 2^53, so the
    // double holds it exactly and "%.0f" prints it without a fraction.
    const QString wavPath = writeNewWavFile(
        folder, QString::asprintf("tts_%.0f", double(QDateTime::currentMSecsSinceEpoch())), waveform, &writeError);
    if (wavPath.isEmpty())
        return Err(QStringLiteral("写入 WAV 失败: ") + writeError);

    QVariantList durationList;
    durationList.reserve(qsizetype(durations.size()));
    // int64_t is long on 64-bit Linux while qint64 is long long; the cast settles which integer
    // type the variant holds.
    for (int64_t d : durations)
        durationList.append(qint64(d));
    const qint64 totalMs = elapsedMs(start);

    QVariantMap values;
    values.insert(QStringLiteral("wavPath"), wavPath);
    values.insert(QStringLiteral("inferMs"), inferMs);
    values.insert(QStringLiteral("runMs"), runMs);
    values.insert(QStringLiteral("totalMs"), totalMs);
    values.insert(QStringLiteral("samples"), qint64(waveform.size()));
    values.insert(QStringLiteral("durationSec"), double(waveform.size()) / kWavSampleRate);
    values.insert(QStringLiteral("frameSec"), double(kFrameSamples) / kWavSampleRate);
    values.insert(QStringLiteral("durations"), durationList);
    return okReply(values);
}

// Feeds the buffers to the model and copies its outputs out. Answers an empty
// map on success, else the failure reply.
QVariantMap NimbrelTts::run(std::vector<float> &waveform, std::vector<int64_t> &durations, double &runMs)
{
    // One batch of n ids, so 5 ids give the shape [1, 5]. Both shape arrays must live until the
    // tensors are created.
    const int64_t sequenceShape[2] = {1, int64_t(m_idsBuffer.size())};
    const int64_t scalarShape[1] = {1};
    OwnedValues inputs(m_api);
    std::vector<const char *> inputNames;
    // Follows the order of m_inputNames and appends a name and its value together, so entry i of
    // both lists belongs to the same input when Run pairs them.
    for (const std::string &name : m_inputNames) {
        void *data = nullptr;
        size_t bytes = 0;
        const int64_t *shape = scalarShape;
        size_t rank = 1;
        ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64;
        if (name == "tokens" || name == "stress") {
            std::vector<int64_t> &buffer = name == "tokens" ? m_idsBuffer : m_stressBuffer;
            data = buffer.data();
            bytes = buffer.size() * sizeof(int64_t);
            shape = sequenceShape;
            rank = 2;
        } else if (name == "voice") {
            data = &m_voice;
            bytes = sizeof(m_voice);
        } else if (name == "speed" || name == "pitch_shift" || name == "pitch_range") {
            // These three keep their initial values of 1, 0 and 1, since no method here assigns
            // them.
            data = name == "speed" ? &m_speed : name == "pitch_shift" ? &m_pitchShift : &m_pitchRange;
            bytes = sizeof(float);
            type = ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT;
        } else {
            // Tensors already made for earlier inputs are released by the destructor of `inputs`.
            return Err(QStringLiteral("未知输入 ") + QString::fromStdString(name));
        }
        OrtValue *value = nullptr;
        if (OrtStatus *status =
                m_api.CreateTensorWithDataAsOrtValue(m_memoryInfo, data, bytes, shape, rank, type, &value))
            return Err(QStringLiteral("创建张量失败 %1: %2").arg(QString::fromStdString(name), statusMessage(status)));
        inputs.values.push_back(value);
        inputNames.push_back(name.c_str());
    }

    size_t outputCount = 0;
    std::vector<std::string> outputNameCopies;
    OrtStatus *status = m_api.SessionGetOutputCount(m_model, &outputCount);
    for (size_t i = 0; !status && i < outputCount; ++i) {
        char *name = nullptr;
        status = m_api.SessionGetOutputName(m_model, i, m_allocator, &name);
        if (!status) {
            outputNameCopies.emplace_back(name);
            m_api.AllocatorFree(m_allocator, name);
        }
    }
    // Collected only once outputNameCopies has stopped growing: a reallocation moves the strings,
    // and c_str() pointers taken earlier could dangle.
    std::vector<const char *> outputNames;
    for (const std::string &name : outputNameCopies)
        outputNames.push_back(name.c_str());
    OwnedValues outputs(m_api);
    // A null entry asks the runtime to allocate that output itself; the values it stores here are
    // then released with `outputs`.
    outputs.values.assign(outputCount, nullptr);
    if (!status) {
        const auto runStart = EngineClock::now();
        status = m_api.Run(m_model, nullptr, inputNames.data(), inputs.values.data(), inputs.values.size(),
                           outputNames.data(), outputNames.size(), outputs.values.data());
        runMs = std::chrono::duration<double, std::milli>(EngineClock::now() - runStart).count();
    }
    if (status)
        return Err(QStringLiteral("推理失败: ") + statusMessage(status));

    // Copies one output after checking its element type, so a model whose
    // output differs from what we read cannot make us read past its end.
    const auto copyOut = [&](size_t index, ONNXTensorElementDataType expected, size_t elementSize,
                             auto &target) -> QString {
        OrtTensorTypeAndShapeInfo *info = nullptr;
        ONNXTensorElementDataType type{};
        size_t count = 0;
        void *data = nullptr;
        OrtStatus *s = m_api.GetTensorTypeAndShape(outputs.values[index], &info);
        if (!s)
            s = m_api.GetTensorElementType(info, &type);
        if (!s)
            s = m_api.GetTensorShapeElementCount(info, &count);
        // Released before the status is looked at, so the early returns below need not do it.
        m_api.ReleaseTensorTypeAndShapeInfo(info);
        if (s)
            return statusMessage(s);
        if (type != expected)
            return QStringLiteral("输出 %1 的元素类型不符").arg(QString::fromStdString(outputNameCopies[index]));
        // An empty output leaves `target` as the caller passed it, which is an empty vector.
        if (count > 0) {
            if ((s = m_api.GetTensorMutableData(outputs.values[index], &data)))
                return statusMessage(s);
            target.resize(count);
            // `count` is in elements, so `expected`, `elementSize` and the element type of
            // `target` must agree in each call: 1000 floats copy 4000 bytes.
            std::memcpy(target.data(), data, count * elementSize);
        }
        return QString();
    };
    QString copyError;
    if (outputCount >= 1)
        copyError = copyOut(0, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, sizeof(float), waveform);
    // A model with a single output is accepted; the durations then stay empty.
    if (copyError.isEmpty() && outputCount >= 2)
        copyError = copyOut(1, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, sizeof(int64_t), durations);
    if (!copyError.isEmpty())
        return Err(QStringLiteral("推理失败: ") + copyError);
    return QVariantMap();
}
