#include "app/engine/dictation_decoder.h"
#include "app/engine/voice_engine.h"
#include "runner/voice_engine_bridge.h"
#include "tests/voice_engine/engine_fixture.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct BridgeFixture : testing::Test {
    ChannelMessenger messenger;
    MethodChannel app{&messenger, QStringLiteral("tessaline/engine"), ChannelSide::App};

    void SetUp() override
    {
        VoiceEngineBridge::registerWith(
            MethodChannel(&messenger, QStringLiteral("tessaline/engine"), ChannelSide::Host));
    }

    MethodReply call(const QString &method, const QVariantMap &arguments = {})
    {
        std::optional<MethodReply> reply;
        app.invokeMethod(method, arguments, [&](const MethodReply &r) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            reply = r;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 30000));
        return reply.value_or(MethodReply::failure(QStringLiteral("timeout"), QString()));
    }
};

const char *const freshProcessVariable = "TESSALINE_BRIDGE_FRESH_PROCESS";
const QString freshProcessTest = QStringLiteral("BridgeFixture.DISABLED_TheFirstMessageCreatesTheEngine");

// The bridge lives until its process ends, so what the first message does is
// seen only in a process no other test ran in: run by the test below, as a
// child process.
TEST_F(BridgeFixture, DISABLED_TheFirstMessageCreatesTheEngine)
{
    if (!qEnvironmentVariableIsSet(freshProcessVariable))
        GTEST_SKIP() << "runs only as the child of a test in a fresh process";
    EXPECT_FALSE(VoiceEngineBridge::exists());
    const MethodReply reply = call(QStringLiteral("Synth"));
    EXPECT_TRUE(VoiceEngineBridge::exists());
    EXPECT_TRUE(reply.isNotImplemented());

    const MethodReply noArguments = call(QStringLiteral("synth"));
    ASSERT_TRUE(noArguments.isSuccess());
    EXPECT_EQ(noArguments.value(), QVariant(QVariantMap{{QStringLiteral("ok"), false},
                                                        {QStringLiteral("error"), QStringLiteral("缺少 ids")}}));
    EXPECT_EQ(call(QStringLiteral("releaseAsr")).value(), QVariant(true));
}

TEST(BridgeStart, TheFirstMessageCreatesTheEngineAndUnknownMethodsAreNotImplemented)
{
    expectPassesInOwnProcess(freshProcessTest, {{QString::fromLatin1(freshProcessVariable), QStringLiteral("1")}});
}

// The whole road: the application's client, the channel, the bridge, the
// engine thread and the real libraries, and back on the UI thread.
TEST_F(BridgeFixture, CarriesSynthesisAndDictationFromTheApplicationToTheEngine)
{
    const VoiceEngine client(&messenger);
    ASSERT_EQ(QCoro::waitFor(client.loadTts(TinyModels::path(QStringLiteral("tts")))).value(QStringLiteral("ok")),
              true);
    // Ids and stress leave the client as typed lists and reach the engine as bytes.
    const QVariantMap spoken = QCoro::waitFor(client.synth({1, 0}, {1, 2}));
    ASSERT_EQ(spoken.value(QStringLiteral("ok")), true)
        << spoken.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(spoken.value(QStringLiteral("durations")), (QVariantList{qint64(2), qint64(2)}));
    const QString wav = spoken.value(QStringLiteral("wavPath")).toString();
    EXPECT_EQ(QFileInfo(wav).size(), 44 + 4 * 2);
    QFile::remove(wav);

    ASSERT_EQ(QCoro::waitFor(client.loadAsr(TinyModels::path(QStringLiteral("asr")))).value(QStringLiteral("ok")),
              true);
    const TranscribeFunction transcribe = [&client](QByteArray pcm, int rate, std::optional<QString> language) {
        return client.transcribe(pcm, rate, language);
    };
    // 24 s of tone with a pause 10 s in: cut there into two pieces (short
    // enough for the tiny model's context), each recognised as "hi".
    QByteArray recording = pcmTone(16000, 24.0);
    recording.replace(2 * 160000, 2 * 320, QByteArray(2 * 320, '\0'));
    const AsrResult result = QCoro::waitFor(transcribePrepared(transcribe, recording, std::nullopt));
    EXPECT_EQ(result.text, QStringLiteral("hi hi"));
}

TEST(VoiceEngineBridgeArguments, TypedListsBecomeRawBytesOnlyAtTheTopLevel)
{
    const QVariant ids = QVariant::fromValue(QList<qint32>{1, -2});
    const QVariantMap converted = VoiceEngineBridge::engineArguments({
        {QStringLiteral("ids"), ids},
        {QStringLiteral("wide"), QVariant::fromValue(QList<qint64>{3})},
        {QStringLiteral("floats"), QVariant::fromValue(QList<float>{1.0f})},
        {QStringLiteral("doubles"), QVariant::fromValue(QList<double>{-2.0})},
        {QStringLiteral("nested"), QVariantList{ids}},
        {QStringLiteral("text"), QStringLiteral("x")},
    });
    EXPECT_EQ(converted.value(QStringLiteral("ids")).toByteArray().toHex(), QByteArray("01000000feffffff"));
    EXPECT_EQ(converted.value(QStringLiteral("wide")).toByteArray().toHex(), QByteArray("0300000000000000"));
    EXPECT_EQ(converted.value(QStringLiteral("floats")).toByteArray().toHex(), QByteArray("0000803f"));
    EXPECT_EQ(converted.value(QStringLiteral("doubles")).toByteArray().toHex(), QByteArray("00000000000000c0"));
    EXPECT_EQ(converted.value(QStringLiteral("nested")), QVariant(QVariantList{ids}));
    EXPECT_EQ(converted.value(QStringLiteral("text")), QStringLiteral("x"));
}

} // namespace
