/*
 * Runs the recognition and synthesis models on one queue, so that their code needs no locking of
 * its own. handleMethod copies a message into a queued task; the task calls performGuarded, which
 * wraps perform, and passes the resulting variant to the completion. perform picks the model call
 * by method name and fills in defaults for absent arguments. The recogniser gets two callbacks
 * from the constructor, one that checks a model folder and one that forgets a remembered verdict.
 */
#include "runner/voice_engine/voice_engine_core.h"

#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/asr_check_memory.h"
#include "runner/voice_engine/engine_values.h"
#include "runner/voice_engine/nimbrel_tts.h"
#include "runner/voice_engine/tolvin_asr.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <exception>
#include <new>
#include <utility>

namespace {

// Used when a message brings no usable "threads" or "rate": a "transcribe" without a rate is taken
// as 16000 samples a second.
constexpr int32_t kDefaultThreads = 4;
constexpr int32_t kDefaultRate = 16000;

QString defaultCheckProgram()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kAsrCheckProgramName);
}

} // namespace

VoiceEngineCore::VoiceEngineCore()
    : VoiceEngineCore(Options{})
{
}

VoiceEngineCore::VoiceEngineCore(Options options)
    : m_tts(std::make_unique<NimbrelTts>())
    , m_queue(std::make_unique<EngineQueue>(QStringLiteral("tessaline.engine")))
{
    const QString program = options.asrCheckProgram.isEmpty() ? defaultCheckProgram() : options.asrCheckProgram;
    const AsrCheckMemory memory(
        options.asrCheckMemoryFile.isEmpty() ? AsrCheckMemory::defaultFile() : options.asrCheckMemoryFile, program);
    // Built in the body because its callbacks need program and memory. They hold copies of both,
    // as these locals end with the constructor, and `this`, which ties them to this one object.
    m_asr = std::make_unique<TolvinAsr>(
        [this, program, memory](const QString &folder, int32_t threads) {
            AsrCheckOutcome outcome = checkAsrBuildsOnce(memory, program, folder, threads);
            // Writing the verdict down waits until the load is answered: the
            // queue runs it before anything asked after the load.
            if (outcome.rememberVerdict)
                m_queue->post(std::exchange(outcome.rememberVerdict, {}));
            return outcome;
        },
        [memory](const QString &folder) { memory.forget(folder); });
}

VoiceEngineCore::~VoiceEngineCore()
{
    // A serving helper is ended on the thread that started it.
    m_queue->post([this] { m_asr->release(); });
    // The queue goes before the models because its tasks use m_asr and m_tts.
    m_queue.reset();
    m_asr.reset();
    m_tts.reset();
}

void VoiceEngineCore::handleMethod(const QString &method, const QVariant &arguments, Completion completion)
{
    const QVariantMap map = arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
    // The task owns copies, since the caller's references may end before it runs. Only exceptions
    // from performGuarded's call become failure replies; the completion runs outside that guard.
    m_queue->post([this, method, map, completion = std::move(completion)] { completion(performGuarded(method, map)); });
}

QVariant VoiceEngineCore::performGuarded(const QString &method, const QVariantMap &arguments)
{
    // An exception must not leave the worker thread: it would end the whole
    // program. It ends this one message with a failure reply instead, and the
    // engine goes on with the next.
    try {
        // bad_alloc derives from std::exception, so its handler has to come first to be reached.
        return perform(method, arguments);
    } catch (const std::bad_alloc &) {
        qCWarning(lcVoiceEngine) << method << "ran out of memory";
        return Err(QStringLiteral("内存不足"));
    } catch (const std::exception &error) {
        qCWarning(lcVoiceEngine) << method << "failed:" << error.what();
        return Err(QStringLiteral("引擎异常: ") + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        qCWarning(lcVoiceEngine) << method << "failed with an unknown exception";
        return Err(QStringLiteral("引擎异常"));
    }
}

QVariant VoiceEngineCore::perform(const QString &method, const QVariantMap &arguments)
{
    // A missing key yields an invalid variant, which the typed readers below turn into an optional
    // for value_or to fill.
    const auto arg = [&](const char *key) { return arguments.value(QLatin1String(key)); };

    if (method == QLatin1String("loadAsr")) {
        const QString folder = textArgument(arg("dir")).value_or(QString());
        return m_asr->load(folder, intArgument(arg("threads")).value_or(kDefaultThreads));
    }
    if (method == QLatin1String("transcribe")) {
        const std::optional<QByteArray> pcm = bytesArgument(arg("pcm"));
        if (!pcm)
            return Err(QStringLiteral("缺少 pcm"));
        return m_asr->transcribe(*pcm, intArgument(arg("rate")).value_or(kDefaultRate),
                                 textArgument(arg("language")).value_or(QString()));
    }
    if (method == QLatin1String("releaseAsr")) {
        m_asr->release();
        return true;
    }
    if (method == QLatin1String("loadTts"))
        return m_tts->load(textArgument(arg("modelPath")).value_or(QString()));
    if (method == QLatin1String("synth")) {
        const std::optional<QByteArray> ids = bytesArgument(arg("ids"));
        if (!ids)
            return Err(QStringLiteral("缺少 ids"));
        // "stress" may be absent and is handed on as an optional, while "ids" is required and
        // "voice" falls back to 0.
        return m_tts->synth(*ids, bytesArgument(arg("stress")), intArgument(arg("voice")).value_or(0));
    }
    if (method == QLatin1String("releaseTts")) {
        m_tts->Close();
        return true;
    }
    // The invalid variant is the null reply for an unknown method, so each branch above must
    // return a valid one.
    return QVariant();
}
