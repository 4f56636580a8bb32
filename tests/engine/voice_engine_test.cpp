/*
 * Drives VoiceEngine from the client side of its channel while a handler on the host side records
 * each call and sends back a prepared answer. A test sets the answer, runs an engine call to
 * completion through outcome, then inspects the recorded calls, the reply map or the error text.
 * No speech model is involved, so the paths passed in need not exist.
 */
#include "app/common/app_error.h"
#include "app/engine/voice_engine.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace {

// The host end of the engine channel, played by the test.
struct VoiceEngineClientFixture : testing::Test {
    ChannelMessenger messenger;
    // Declared after messenger because it takes that object's address, and members are built in
    // declaration order and destroyed in reverse.
    VoiceEngine engine{&messenger};
    QList<MethodCall> calls;
    // The handler reads this at the moment of a call, so a test can change it between calls
    // without registering again.
    MethodReply answer = MethodReply::success(QVariantMap{{QStringLiteral("ok"), true}});

    void SetUp() override
    {
        messenger.setHandler(ChannelSide::Host, QStringLiteral("tessaline/engine"),
                             [this](const MethodCall &call, const MethodResult &result) {
                                 calls.append(call);
                                 result.reply(answer);
                             });
    }

    // Runs the call; a thrown AppError comes back as its message.
    static QString outcome(QCoro::Task<QVariantMap> task, QVariantMap *reply)
    {
        // The task and the pointer are parameters, not captures, so they live in the coroutine's
        // own frame across the suspension. The catch turns AppError into text; an empty string
        // therefore means that nothing was thrown.
        const auto run = [](QCoro::Task<QVariantMap> t, QVariantMap *out) -> QCoro::Task<QString> {
            try {
                *out = co_await t;
            } catch (const AppError &e) {
                co_return e.message();
            }
            co_return QString();
        };
        // Blocks until the coroutine ends, which keeps the pointer to the caller's reply valid for
        // the whole run.
        return QCoro::waitFor(run(std::move(task), reply));
    }
};

TEST_F(VoiceEngineClientFixture, SendsEachMethodWithItsArguments)
{
    QVariantMap reply;
    outcome(engine.loadAsr(QStringLiteral("/m/tolvin")), &reply);
    // The explicit length gives the array exactly two bytes, without relying on a terminating
    // null.
    outcome(engine.transcribe(QByteArray("\x01\x02", 2)), &reply);
    outcome(engine.transcribe(QByteArray(), 8000, QStringLiteral("zh")), &reply);
    outcome(engine.loadTts(QStringLiteral("/m/tts/model.onnx")), &reply);
    outcome(engine.synth({5, -1}, {0, 2}), &reply);
    EXPECT_EQ(reply, (QVariantMap{{QStringLiteral("ok"), true}}));

    ASSERT_EQ(calls.size(), 5);
    EXPECT_EQ(calls[0].method, QStringLiteral("loadAsr"));
    EXPECT_EQ(calls[0].arguments.toMap(),
              (QVariantMap{{QStringLiteral("dir"), QStringLiteral("/m/tolvin")}, {QStringLiteral("threads"), 4}}));
    // The call passed only the samples, so the rate of 16000 and the null language are the
    // defaults; the language key is still sent.
    EXPECT_EQ(calls[1].arguments.toMap(), (QVariantMap{{QStringLiteral("pcm"), QByteArray("\x01\x02", 2)},
                                               {QStringLiteral("rate"), 16000},
                                               {QStringLiteral("language"), QVariant()}}));
    EXPECT_EQ(calls[2].argument(QStringLiteral("rate")), 8000);
    EXPECT_EQ(calls[2].argument(QStringLiteral("language")), QStringLiteral("zh"));
    EXPECT_EQ(calls[3].arguments.toMap(), (QVariantMap{{QStringLiteral("modelPath"), QStringLiteral("/m/tts/model.onnx")}}));
    EXPECT_EQ(calls[4].method, QStringLiteral("synth"));
    EXPECT_EQ(calls[4].argument(QStringLiteral("ids")).value<QList<qint32>>(), (QList<qint32>{5, -1}));
    EXPECT_EQ(calls[4].argument(QStringLiteral("stress")).value<QList<qint32>>(), (QList<qint32>{0, 2}));
    EXPECT_EQ(calls[4].argument(QStringLiteral("voice")), 0);
}

TEST_F(VoiceEngineClientFixture, AReplyThatIsNotAMapIsAnEmptyResponse)
{
    // A successful reply with no value and one of the wrong type are treated alike: nothing is
    // thrown, and the caller gets a map with ok set to false.
    for (const QVariant &value : {QVariant(), QVariant(true)}) {
        answer = MethodReply::success(value);
        QVariantMap reply;
        EXPECT_EQ(outcome(engine.loadTts(QStringLiteral("x")), &reply), QString());
        EXPECT_EQ(reply,
                  (QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("空返回")}}));
    }
}

TEST_F(VoiceEngineClientFixture, ChannelFailuresAreThrown)
{
    QVariantMap reply;
    answer = MethodReply::notImplemented();
    EXPECT_EQ(outcome(engine.synth({1}, {0}), &reply),
              QStringLiteral("No implementation found for method synth on channel tessaline/engine"));
    // A failure is reported as its code, a colon and its message, here "boom: channel broke".
    answer = MethodReply::failure(QStringLiteral("boom"), QStringLiteral("channel broke"));
    EXPECT_EQ(outcome(engine.loadAsr(QStringLiteral("x")), &reply), QStringLiteral("boom: channel broke"));
}

} // namespace
