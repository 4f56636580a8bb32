#include "runner/voice_engine/voice_engine_core.h"
#include "tests/voice_engine/engine_fixture.h"

#include "runner/voice_engine/nimbrel_tts.h"
#include "runner/voice_engine/tolvin_asr.h"

#include <QFile>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <future>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QVariantMap failure(const QString &message)
{
    return QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

TEST(VoiceEngineCore, ArgumentsThatAreNotAMapCountAsEmpty)
{
    VoiceEngineCore core;
    const QVariant notAMap = QVariantList{QStringLiteral("dir"), 1};
    const struct {
        const char *method;
        QString error;
    } cases[] = {
        {"loadAsr", QStringLiteral("模型文件缺失: conv_frontend.onnx")},
        {"transcribe", QStringLiteral("缺少 pcm")},
        {"synth", QStringLiteral("缺少 ids")},
        {"loadTts", QStringLiteral("模型不存在: ")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(callEngine(core, QString::fromLatin1(c.method), notAMap), failure(c.error)) << c.method;
        EXPECT_EQ(callEngine(core, QString::fromLatin1(c.method), QVariant()), failure(c.error)) << c.method;
    }
}

TEST(VoiceEngineCore, AnswersReleaseWithTrueAndUnknownMethodsWithNull)
{
    VoiceEngineCore core;
    EXPECT_EQ(callEngine(core, QStringLiteral("releaseAsr")), QVariant(true));
    EXPECT_EQ(callEngine(core, QStringLiteral("releaseTts")), QVariant(true));
    for (const char *method : {"LoadAsr", "SYNTH", "synthesize", ""})
        EXPECT_FALSE(callEngine(core, QString::fromLatin1(method)).isValid()) << method;
}

TEST(VoiceEngineCore, RefusesWorkBeforeAModelIsLoaded)
{
    VoiceEngineCore core;
    EXPECT_EQ(callEngine(core, QStringLiteral("transcribe"), QVariantMap{{QStringLiteral("pcm"), QByteArray(4, 0)}}),
              failure(QStringLiteral("ASR 未加载")));
    EXPECT_EQ(callEngine(core, QStringLiteral("synth"), QVariantMap{{QStringLiteral("ids"), int32Bytes({1, 2})}}),
              failure(QStringLiteral("TTS 未加载")));
    // Byte data is required: a list of numbers is not pcm.
    EXPECT_EQ(callEngine(core, QStringLiteral("transcribe"), QVariantMap{{QStringLiteral("pcm"), QVariantList{1, 2}}}),
              failure(QStringLiteral("缺少 pcm")));
}

TEST(VoiceEngineCore, AnswersInArrivalOrderOnItsOwnThreadEvenWhenTheFirstCallIsSlow)
{
    VoiceEngineCore core;
    const QString asrFolder = TinyModels::path(QStringLiteral("asr"));
    QMutex mutex;
    QStringList order;
    QStringList threads;
    std::promise<void> allDone;
    const auto record = [&](const QString &name) {
        return [&, name](const QVariant &) {
            QMutexLocker lock(&mutex);
            order.append(name);
            threads.append(QThread::currentThread()->objectName());
            if (order.size() == 3)
                allDone.set_value();
        };
    };
    // Loading a recognizer takes a helper process and a model load; the two
    // cheap calls after it must still wait their turn.
    core.handleMethod(QStringLiteral("loadAsr"), QVariantMap{{QStringLiteral("dir"), asrFolder}},
                      record(QStringLiteral("loadAsr")));
    core.handleMethod(QStringLiteral("releaseTts"), QVariant(), record(QStringLiteral("releaseTts")));
    core.handleMethod(QStringLiteral("nonsense"), QVariant(), record(QStringLiteral("nonsense")));
    allDone.get_future().wait();
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("loadAsr"), QStringLiteral("releaseTts"), QStringLiteral("nonsense")}));
    EXPECT_EQ(threads, QStringList(3, QStringLiteral("tessaline.engine")));
}

// Bytes that claim to be `size` long without taking memory: untouched pages
// of a reserved mapping read as zeros and are never backed.
class HugeBytes {
public:
    explicit HugeBytes(qsizetype size)
        : m_size(size)
        , m_data(::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~HugeBytes()
    {
        if (m_data != MAP_FAILED)
            ::munmap(m_data, size_t(m_size));
    }
    bool valid() const { return m_data != MAP_FAILED; }
    QByteArray bytes() const { return QByteArray::fromRawData(static_cast<const char *>(m_data), m_size); }

private:
    qsizetype m_size;
    void *m_data;
};

// Input far beyond what a message may carry is refused before the engine
// allocates anything for it (16 GB of float samples would end the program),
// and the engine answers the next message as usual.
TEST(VoiceEngineCore, RefusesHugeInputBeforeAllocatingAndAnswersTheNextMessage)
{
    VoiceEngineCore core;
    ASSERT_EQ(callEngine(core, QStringLiteral("loadTts"),
                         QVariantMap{{QStringLiteral("modelPath"), TinyModels::path(QStringLiteral("tts"))}})
                  .toMap()
                  .value(QStringLiteral("ok")),
              true);
    const HugeBytes huge(8LL << 30);
    ASSERT_TRUE(huge.valid());
    const struct {
        const char *method;
        const char *key;
        QString error;
    } cases[] = {
        {"transcribe", "pcm",
         QStringLiteral("音频过长: %1 个采样，上限 %2 个").arg(4LL << 30).arg(TolvinAsr::maxSamples)},
        {"synth", "ids", QStringLiteral("音素序列过长: %1 个，上限 %2 个").arg(2LL << 30).arg(NimbrelTts::maxIds)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(
            callEngine(core, QString::fromLatin1(c.method), QVariantMap{{QString::fromLatin1(c.key), huge.bytes()}}),
            failure(c.error));
    }
    // Just inside the limits is still work the engine does.
    EXPECT_EQ(callEngine(core, QStringLiteral("transcribe"),
                         QVariantMap{{QStringLiteral("pcm"), huge.bytes().left(2 * TolvinAsr::maxSamples)}}),
              failure(QStringLiteral("ASR 未加载")));
    const QVariantMap synthesised =
        callEngine(core, QStringLiteral("synth"),
                   QVariantMap{{QStringLiteral("ids"), huge.bytes().left(4 * NimbrelTts::maxIds)}})
            .toMap();
    EXPECT_EQ(synthesised.value(QStringLiteral("ok")), true);
    EXPECT_EQ(synthesised.value(QStringLiteral("durations")).toList().size(), NimbrelTts::maxIds);
    QFile::remove(synthesised.value(QStringLiteral("wavPath")).toString());
}

// Calls the engine; should the answer not come (a load stuck opening the
// FIFO at `fifo`), reports it and opens the FIFO's other end, so the stuck
// open returns and the engine can still be torn down.
QVariant callEngineUnlessStuck(VoiceEngineCore &core, const QString &method, const QVariantMap &arguments,
                               const QString &fifo)
{
    auto reply = std::make_shared<std::promise<QVariant>>();
    std::future<QVariant> answered = reply->get_future();
    core.handleMethod(method, arguments, [reply](const QVariant &value) { reply->set_value(value); });
    // A generous bound: a refusal takes microseconds, a stuck open for ever.
    if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << method.toStdString() << " is stuck on " << fifo.toStdString();
        const int end = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (end >= 0)
            ::close(end);
    }
    return answered.get();
}

// A model path that is not a regular file is refused before anything opens
// it: reading a FIFO would hold the engine's one queue for ever, a device
// can be read without end. The engine then serves the next call as usual.
TEST(VoiceEngineCore, RefusesModelPathsThatAreNotRegularFilesAndGoesOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("model.onnx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.onnx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString dangling = dir.filePath(QStringLiteral("dangling.onnx"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));
    const QString linked = dir.filePath(QStringLiteral("linked.onnx"));
    ASSERT_TRUE(QFile::link(TinyModels::path(QStringLiteral("tts")), linked));

    VoiceEngineCore core;
    const QString notRegular = QStringLiteral("模型不是普通文件: ");
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {fifo, notRegular + fifo},
        {folder, notRegular + folder},
        {QStringLiteral("/dev/null"), notRegular + QStringLiteral("/dev/null")},
        {dangling, QStringLiteral("模型不存在: ") + dangling},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(callEngineUnlessStuck(core, QStringLiteral("loadTts"), {{QStringLiteral("modelPath"), c.path}}, fifo),
                  failure(c.error));
        EXPECT_EQ(callEngine(core, QStringLiteral("releaseTts")), QVariant(true));
    }
    // A link to a real model is a regular file.
    EXPECT_EQ(callEngine(core, QStringLiteral("loadTts"), QVariantMap{{QStringLiteral("modelPath"), linked}})
                  .toMap()
                  .value(QStringLiteral("ok")),
              true);

    // The recognition files are held to the same rule.
    const QString asr = TinyModels::freshAsrFolder();
    const QString encoder = asr + QStringLiteral("/encoder.int8.onnx");
    ASSERT_TRUE(QFile::remove(encoder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(encoder).constData(), 0600), 0);
    EXPECT_EQ(callEngineUnlessStuck(core, QStringLiteral("loadAsr"), {{QStringLiteral("dir"), asr}}, encoder),
              failure(QStringLiteral("模型文件不是普通文件: encoder.int8.onnx")));
    EXPECT_EQ(callEngine(core, QStringLiteral("releaseAsr")), QVariant(true));
}

} // namespace
