/*
 * Exercises calls between the host and app sides of a named channel, and the registry that gives
 * each platform view a channel of its own. A test sets a handler on one side, invokes from the
 * other and spins the event loop until the reply callback has run, since replies come only through
 * that loop. The handler answers through its MethodResult, at once or later from another thread.
 * Callbacks capture locals of the test by reference, so a test has to see its replies in before it
 * returns.
 */
#include "channel/method_channel.h"
#include "channel/platform_view_registry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Spins the event loop until `done` holds or a generous bound passes.
template <typename Pred>
bool waitFor(Pred done)
{
    // The bound is in milliseconds and is used up only when something fails; the result is false
    // then, so callers must check it.
    return QTest::qWaitFor(done, 30000);
}

// One messenger joins two ends that share a channel name and differ in their side. It is declared
// first because both channels are given its address: members are destroyed in reverse order, so it
// outlives them.
struct ChannelFixture : testing::Test {
    ChannelMessenger messenger;
    MethodChannel host{&messenger, QStringLiteral("tessaline/test"), ChannelSide::Host};
    MethodChannel app{&messenger, QStringLiteral("tessaline/test"), ChannelSide::App};
};

TEST_F(ChannelFixture, DeliversValuesAsynchronouslyWithArgumentsIntact)
{
    host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        // The reply is the arguments plus the method name, so a single map comparison covers both
        // directions of the trip.
        QVariantMap reply = call.arguments.toMap();
        reply.insert(QStringLiteral("method"), call.method);
        result.success(reply);
    });
    // The values are picked to break a careless conversion: text outside ASCII, a nested list, and
    // bytes that start with NUL. The explicit length 3 is needed, because without it QByteArray
    // would stop at that NUL and be empty.
    const QVariantMap args{{QStringLiteral("text"), QStringLiteral("你好")},
                           {QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3)},
                           {QStringLiteral("n"), 42},
                           {QStringLiteral("list"), QVariantList{1, QStringLiteral("a")}}};
    std::optional<MethodReply> reply;
    app.invokeMethod(QStringLiteral("echo"), args, [&](const MethodReply &r) { reply = r; });
    EXPECT_FALSE(reply.has_value()) << "a reply must never arrive inside the call";
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->isSuccess());
    QVariantMap expected = args;
    expected.insert(QStringLiteral("method"), QStringLiteral("echo"));
    EXPECT_EQ(reply->value().toMap(), expected);
}

TEST_F(ChannelFixture, ErrorsAndNotImplementedReachTheCaller)
{
    host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        if (call.method == QLatin1String("fail"))
            result.error(QStringLiteral("bad-args"), QStringLiteral("html missing"),
                         QVariantMap{{QStringLiteral("k"), 1}});
        else if (call.method == QLatin1String("throw"))
            throw std::runtime_error("boom");
        else if (call.method == QLatin1String("drop"))
            return; // the result goes out of scope unanswered
        else
            result.notImplemented();
    });
    // Shares the messenger, but no handler is ever set under this name.
    const MethodChannel unknownChannel(&messenger, QStringLiteral("tessaline/nobody"), ChannelSide::App);

    std::vector<MethodReply> replies;
    const auto collect = [&](const MethodReply &r) { replies.push_back(r); };
    app.invokeMethod(QStringLiteral("fail"), {}, collect);
    // Differs from the handled name only in its first letter, so it falls through to
    // notImplemented().
    app.invokeMethod(QStringLiteral("Fail"), {}, collect);
    app.invokeMethod(QStringLiteral("throw"), {}, collect);
    app.invokeMethod(QStringLiteral("drop"), {}, collect);
    unknownChannel.invokeMethod(QStringLiteral("anything"), {}, collect);
    // The checks below go by index, so they also rely on the replies coming back in the order of
    // the calls.
    ASSERT_TRUE(waitFor([&] { return replies.size() == 5; }));

    EXPECT_TRUE(replies[0].isError());
    EXPECT_EQ(replies[0].error().code, QStringLiteral("bad-args"));
    EXPECT_EQ(replies[0].error().message, QStringLiteral("html missing"));
    EXPECT_EQ(replies[0].error().details.toMap().value(QStringLiteral("k")).toInt(), 1);
    EXPECT_TRUE(replies[1].isNotImplemented()) << "method names are case-sensitive";
    EXPECT_TRUE(replies[2].isError());
    // The text of the exception thrown in the handler becomes the error's message.
    EXPECT_EQ(replies[2].error().message, QStringLiteral("boom"));
    EXPECT_TRUE(replies[3].isError());
    EXPECT_EQ(replies[3].error().code, QStringLiteral("no-reply"));
    EXPECT_TRUE(replies[4].isNotImplemented());
}

TEST_F(ChannelFixture, RepliesArriveOnTheUiThreadInTheOrderAnswered)
{
    // The handler answers from worker threads, the later call first: the
    // earlier call's worker answers only once the later reply has arrived.
    std::promise<void> laterReplyArrived;
    // Shared, because the handler copies it into each worker's lambda and a plain future cannot be
    // copied.
    const std::shared_future<void> answerEarlier = laterReplyArrived.get_future().share();
    std::vector<std::thread> workers;
    host.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        const bool waits = call.method == QLatin1String("earlier");
        // The result and the name are captured by value: the handler returns at once, while the
        // worker answers later and cannot rely on references to its parameters.
        workers.emplace_back([result, waits, answerEarlier, name = call.method] {
            if (waits)
                answerEarlier.wait();
            result.success(name);
        });
    });

    QStringList order;
    bool allOnUiThread = true;
    const auto collect = [&](const MethodReply &r) {
        allOnUiThread = allOnUiThread && QThread::currentThread() == qApp->thread();
        order << r.value().toString();
    };
    app.invokeMethod(QStringLiteral("earlier"), {}, collect);
    app.invokeMethod(QStringLiteral("later"), {}, collect);
    // The outcome of both waits is kept and asserted only after the joins. A failing ASSERT
    // returns from the test, and destroying a thread that is still joinable ends the whole
    // process.
    const bool laterArrived = waitFor([&] { return !order.isEmpty(); });
    // Set even if the later reply never came; otherwise the earlier call's worker would wait
    // forever and its join would hang.
    laterReplyArrived.set_value();
    const bool bothArrived = waitFor([&] { return order.size() == 2; });
    for (auto &w : workers)
        w.join();

    ASSERT_TRUE(laterArrived && bothArrived);
    EXPECT_EQ(order, (QStringList{QStringLiteral("later"), QStringLiteral("earlier")}));
    EXPECT_TRUE(allOnUiThread);
}

TEST_F(ChannelFixture, OnlyTheFirstAnswerCounts)
{
    host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        // The marker call gets a single answer, so its reply shows that the answers to the first
        // call have been dealt with.
        if (call.method == QLatin1String("last")) {
            result.success(0);
            return;
        }
        result.success(1);
        result.success(2);
        result.error(QStringLiteral("late"), QString());
    });
    int calls = 0;
    MethodReply first;
    app.invokeMethod(QStringLiteral("x"), {}, [&](const MethodReply &r) {
        ++calls;
        first = r;
    });
    // Replies arrive in the order given: once a later call's reply is in,
    // any further answer to the first would have arrived before it.
    bool lastArrived = false;
    app.invokeMethod(QStringLiteral("last"), {}, [&](const MethodReply &) { lastArrived = true; });
    ASSERT_TRUE(waitFor([&] { return lastArrived; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(first.value().toInt(), 1);
}

TEST_F(ChannelFixture, HostCanCallTheApplicationSide)
{
    QString received;
    // The same exchange with the roles swapped: the handler sits on the app side and the host
    // invokes.
    app.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        received = call.argument(QStringLiteral("event")).toString();
        result.success(true);
    });
    std::optional<MethodReply> reply;
    host.invokeMethod(QStringLiteral("onEvent"), QVariantMap{{QStringLiteral("event"), QStringLiteral("ready")}},
                      [&](const MethodReply &r) { reply = r; });
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    EXPECT_EQ(received, QStringLiteral("ready"));
    EXPECT_TRUE(reply->value().toBool());
}

// Awaits one call and turns any reply but a success into -1, which no expected sum here equals.
// The channel is taken by reference, so it must live until the coroutine has finished; the caller
// makes sure of that by waiting for it.
QCoro::Task<int> addThroughChannel(const MethodChannel &channel, int a, int b)
{
    using namespace Qt::StringLiterals;
    QVariantMap args;
    args.insert(u"a"_s, a);
    args.insert(u"b"_s, b);
    const MethodReply reply = co_await channel.call(u"add"_s, args);
    co_return reply.isSuccess() ? reply.value().toInt() : -1;
}

TEST_F(ChannelFixture, CallsCanBeAwaited)
{
    host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        result.success(call.argument(QStringLiteral("a")).toInt() + call.argument(QStringLiteral("b")).toInt());
    });
    EXPECT_EQ(QCoro::waitFor(addThroughChannel(app, 2, 3)), 5);
}

// Its views answer every call with the id and arguments they were created with, so a reply tells
// which view it came from. Both are captured by value because create() has long returned when a
// call arrives.
class EchoViewFactory final : public PlatformViewFactory {
public:
    QWidget *create(qint64 viewId, const QVariantMap &args, const MethodChannel &channel) override
    {
        lastChannelName = channel.name();
        channel.setMethodCallHandler([viewId, args](const MethodCall &, const MethodResult &result) {
            result.success(QVariantMap{{QStringLiteral("id"), viewId}, {QStringLiteral("args"), args}});
        });
        return new QWidget();
    }
    QString lastChannelName;
};

TEST(PlatformViewRegistryTest, EachViewGetsItsOwnChannelAnsweredWithNullOnceTheViewIsGone)
{
    ChannelMessenger messenger;
    PlatformViewRegistry registry(&messenger);
    auto factory = std::make_unique<EchoViewFactory>();
    // Taken before the move, which leaves the unique_ptr empty; the test still wants to read
    // lastChannelName.
    EchoViewFactory *factoryPtr = factory.get();
    registry.registerViewFactory(QStringLiteral("tessaline/paper_reader"), QStringLiteral("tessaline/paper_reader_"),
                                 std::move(factory));

    PlatformView first = registry.createView(QStringLiteral("tessaline/paper_reader"),
                                             {{QStringLiteral("htmlPath"), QStringLiteral("/a")}});
    PlatformView second = registry.createView(QStringLiteral("tessaline/paper_reader"), {});
    ASSERT_NE(first.widget, nullptr);
    ASSERT_NE(second.widget, nullptr);
    EXPECT_NE(first.id, second.id);
    // The channel name is the registered prefix followed by the view's id, so id 7 would give
    // "tessaline/paper_reader_7".
    EXPECT_EQ(second.channel.name(), QStringLiteral("tessaline/paper_reader_") + QString::number(second.id));
    // The factory remembers only the latest channel, and the second view was created last.
    EXPECT_EQ(factoryPtr->lastChannelName, second.channel.name());

    std::optional<MethodReply> reply;
    first.channel.invokeMethod(QStringLiteral("loadFile"), {}, [&](const MethodReply &r) { reply = r; });
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->value().toMap().value(QStringLiteral("id")).toLongLong(), first.id);
    EXPECT_EQ(reply->value().toMap().value(QStringLiteral("args")).toMap().value(QStringLiteral("htmlPath")).toString(),
              QStringLiteral("/a"));

    // Deleting the widget is the only sign that the view is gone; the channel object stays in use
    // below.
    delete first.widget;
    // Without this the next wait would end at once on the old reply.
    reply.reset();
    first.channel.invokeMethod(QStringLiteral("loadFile"), {}, [&](const MethodReply &r) { reply = r; });
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    EXPECT_TRUE(reply->isSuccess()) << "a destroyed view answers null";
    // Null is a success with an invalid QVariant, which the caller can tell from notImplemented.
    EXPECT_FALSE(reply->value().isValid());
    delete second.widget;

    // A view type nobody registered gives a null widget, so callers have to check for it.
    const PlatformView unknown = registry.createView(QStringLiteral("tessaline/other"), {});
    EXPECT_EQ(unknown.widget, nullptr);
}

} // namespace
