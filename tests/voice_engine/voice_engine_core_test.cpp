#include "runner/voice_engine/voice_engine_core.h"
#include "tests/voice_engine/engine_fixture.h"

#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <future>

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

} // namespace
