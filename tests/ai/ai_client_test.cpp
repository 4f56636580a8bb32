/*
 * Runs the AI client against a mock HTTP server in the same process and checks both directions of
 * the exchange. A test first sets the server's answer, then waits for a client call, then looks at
 * the recorded requests or at the parsed result. Requests are compared byte for byte, so a change
 * of prompt, token limit, temperature or key order shows up here. Failures are compared by the
 * message a user would read, which is why the fixture fixes the language to English.
 */
#include "app/ai/ai_client.h"
#include "app/ai/ai_exception.h"
#include "app/ai/ai_prompts.h"
#include "app/ai/json_object_reply.h"
#include "tests/ai/mock_chat_server.h"
#include "tests/data/shown_language.h"
#include "tests/support/coro_wait.h"

#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using TestCoro::wait;

namespace {

// The spaces around key and model and the doubled slash after the version are deliberate: requests
// are expected to carry "sk-test", "model-x" and "/v1/chat/completions" without them.
AiConfig configFor(const MockChatServer &server, const QString &key = u"  sk-test  "_s)
{
    return AiConfig{QString::fromLatin1(server.url("/v1//")), key, u" model-x "_s};
}

// The failure message of a call expected to fail; empty when it succeeded.
QString failureOf(const std::function<QCoro::Task<>()> &call)
{
    try {
        wait(call());
    } catch (const AiException &error) {
        return error.message();
    }
    return QString();
}

// Builds the expected body as text. The outer keys are written by hand to fix their order, and the
// temperature is a string so that "0.0" keeps its decimal; the messages go through the JSON
// library for the escaping of prompts and user text.
QByteArray requestBody(int maxTokens, const char *temperature, const char *system, const QString &user)
{
    // Each message's keys in their order: role, then content.
    const nlohmann::ordered_json messages = nlohmann::ordered_json::array(
        {nlohmann::ordered_json{{"role", "system"}, {"content", system}},
         nlohmann::ordered_json{{"role", "user"}, {"content", user.toStdString()}}});
    return QByteArray(R"({"model":"model-x","temperature":)") + temperature + R"(,"max_tokens":)" +
           QByteArray::number(maxTokens) + R"(,"messages":)" + QByteArray::fromStdString(messages.dump()) + "}";
}

// Gives each test a new server, and so a request list that starts empty. Tests still compare
// against a count taken beforehand where several calls share one server.
class AiClientTest : public testing::Test {
protected:
    ShownLanguage m_english{true};
    MockChatServer m_server;
    AiClient m_client{nullptr, AiClient::Timeouts{2000, 2000}};
};

} // namespace

TEST_F(AiClientTest, EachTaskSendsOneRequestOfItsPromptTokensAndTemperature)
{
    const QString paragraph = u"  The method yields a sharp tradeoff.  "_s;
    // Longer on both sides than the context window. With 60 characters kept either side, the space
    // next to the selection takes one, leaving 59 of the 70 letters.
    const QString context = QString(70, u'a') + u" sharp tradeoff "_s + QString(70, u'b');
    struct Case {
        const char *what;
        std::function<QCoro::Task<>(AiClient &, AiConfig)> call;
        QByteArray body;
    };
    // Selections are trimmed before use. Up to six words count as a term and get the dictionary
    // prompt, with context if the selection occurs in it; from seven words on the translator
    // prompt is used and the context is left out even when given.
    const std::vector<Case> cases = {
        {"key points",
         [&](AiClient &client, AiConfig config) -> QCoro::Task<> {
             co_await client.extractKeyPoints(config, paragraph);
         },
         requestBody(600, "0.2", AiPrompts::keyPoints, paragraph.trimmed())},
        {"language notes",
         [&](AiClient &client, AiConfig config) -> QCoro::Task<> {
             co_await client.extractLanguageNotes(config, paragraph);
         },
         requestBody(900, "0.2", AiPrompts::readingCoach, paragraph.trimmed())},
        {"a six-word selection: a gloss with its context",
         [&](AiClient &client, AiConfig config) -> QCoro::Task<> {
             co_await client.translateInContext(config, u"x sharp tradeoff y"_s, u" sharp tradeoff "_s);
         },
         requestBody(260, "0.2", AiPrompts::dictionary,
                     u"<target>sharp tradeoff</target>\n<context>x sharp tradeoff y</context>"_s)},
        {"the window reaches 60 characters either side",
         [&](AiClient &client, AiConfig config) -> QCoro::Task<> {
             co_await client.translateInContext(config, context, u"sharp tradeoff"_s);
         },
         requestBody(260, "0.2", AiPrompts::dictionary,
                     u"<target>sharp tradeoff</target>\n<context>"_s + QString(59, u'a') + u" sharp tradeoff "_s +
                         QString(59, u'b') + u"</context>"_s)},
        {"a selection absent from its context",
         [&](AiClient &client, AiConfig config) -> QCoro::Task<> {
             co_await client.translateInContext(config, u"nothing here"_s, u"one two three four five six"_s);
         },
         requestBody(260, "0.2", AiPrompts::dictionary, u"<target>one two three four five six</target>"_s)},
        {"a seven-word selection: a translation alone",
         [&](AiClient &client, AiConfig config) -> QCoro::Task<> {
             co_await client.translateInContext(config, u"one two three four five six seven"_s,
                                                u"one two three four five six seven"_s);
         },
         requestBody(260, "0.2", AiPrompts::translator, u"<target>one two three four five six seven</target>"_s)},
        {"the connection test",
         [&](AiClient &client, AiConfig config) -> QCoro::Task<> { co_await client.testConnection(config); },
         requestBody(8, "0.0", AiPrompts::connectionTest, u"ping"_s)},
    };
    // One answer serves every task, since it has the lists and the translation they look for. It
    // has no "phrases", so a missing list must not make the language notes fail. The argument is
    // JSON text itself: the outer quotes belong to it, and the inner ones are escaped for that
    // reason.
    m_server.answer(MockChatServer::content(R"("{\"points\":[],\"vocab\":[],\"translation\":\"译\"}")"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = m_server.requests().size();
        wait(c.call(m_client, configFor(m_server)));
        // Exactly one more: a retry or a split into several calls would fail here. It is an ASSERT
        // because the next line reads the last request.
        ASSERT_EQ(m_server.requests().size(), before + 1);
        const MockChatServer::Request &request = m_server.requests().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/chat/completions");
        EXPECT_EQ(request.headers.value("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-test");
        EXPECT_EQ(request.body.toStdString(), c.body.toStdString());
    }
}

TEST_F(AiClientTest, EveryFailureHasItsMessage)
{
    // Listening on port 0 lets the system pick a free port; closing the server again leaves a port
    // number where a connection should be refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const AiConfig good = configFor(m_server);
    struct Case {
        const char *what;
        AiConfig config;
        // Empty where the call must fail without reaching the mock server, either because the
        // configuration is rejected or because the address is another one.
        std::optional<MockChatServer::Reply> reply;
        QString message; // the start of it
    };
    // The configuration cases differ in small ways that matter: https on loopback without a key
    // isn't excused as a local endpoint, and a key for a plain http address elsewhere is refused
    // before anything is sent. Several unusable answers with status 200 share one message. In the
    // last case the content alone has as many bytes as the cap, so the quotes and the JSON around
    // it push the answer over.
    const std::vector<Case> cases = {
        {"a remote address without key", {u"https://api.example.com/v1"_s, u""_s, u"m"_s}, {},
         u"Please configure your API Key and model"_s},
        {"no model", {good.baseUrl, good.apiKey, u"  "_s}, {}, u"Please configure your API Key and model"_s},
        {"https on loopback is no local Ollama", {u"https://127.0.0.1:1/v1"_s, u""_s, u"m"_s}, {},
         u"Please configure your API Key and model"_s},
        {"no scheme", {u"api.example.com/v1"_s, u"k"_s, u"m"_s}, {}, u"Invalid API Base URL format"_s},
        {"a key over plain http to another machine", {u"http://192.0.2.1/v1"_s, u"k"_s, u"m"_s}, {},
         u"To protect your API key it is never sent over plain http"_s},
        {"refused", {u"http://127.0.0.1:%1/v1"_s.arg(closedPort), u"k"_s, u"m"_s}, {}, u"Connection failed: "_s},
        {"an answer that never ends", good, MockChatServer::Reply{200, "{", {}, true},
         u"Request timed out. Please check your network or endpoint"_s},
        {"an error body", good, MockChatServer::Reply{401, R"({"error":{"message":" bad key "}})", {}, false},
         u"Server error (HTTP 401):  bad key "_s},
        {"an HTML error", good, MockChatServer::Reply{502, "<html>bad gateway</html>", {}, false},
         u"Server error (HTTP 502)"_s},
        {"no JSON", good, MockChatServer::Reply{200, "hello", {}, false}, u"Model returned no valid content"_s},
        {"no choices", good, MockChatServer::Reply{200, R"({"choices":[]})", {}, false},
         u"Model returned no valid content"_s},
        {"blank content", good, MockChatServer::content(R"("  \n ")"), u"Model returned no valid content"_s},
        {"null content", good, MockChatServer::content("null"), u"Model returned no valid content"_s},
        {"not UTF-8", good, MockChatServer::content("\"\xff\xfe\""), u"Model returned no valid content"_s},
        {"an answer beyond the cap", good,
         MockChatServer::content("\"" + QByteArray(AiClient::answerCapBytes, 'a') + "\""),
         u"The server's answer is larger than 1.00 MiB; reading stopped"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reply)
            m_server.answer(*c.reply);
        const qsizetype before = m_server.requests().size();
        // A new client per case, so a timeout or a broken connection in one can't carry over into
        // the next.
        AiClient client(nullptr, AiClient::Timeouts{2000, 300});
        const QString message = failureOf([&]() { return client.testConnection(c.config); });
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        // Here the whole message counts, not just its start: the server's own text is appended
        // with its spaces intact, while an HTML page contributes nothing after the status.
        if (c.what == std::string("an error body") || c.what == std::string("an HTML error")) {
            EXPECT_EQ(message, c.message);
        }
        // Proves that rejected configurations sent nothing, and that a failed answer wasn't asked
        // for a second time.
        EXPECT_EQ(m_server.requests().size(), before + (c.reply ? 1 : 0));
    }
    // Stays in force to the end of the test, over the fixture's English. The empty error body
    // leaves only the status to report.
    const ShownLanguage chinese(false);
    m_server.answer(MockChatServer::Reply{500, "", {}, false});
    EXPECT_EQ(failureOf([&]() { return m_client.testConnection(good); }), u"服务返回错误（HTTP 500）"_s);
}

TEST_F(AiClientTest, RepliesAreReadThroughFencesAndProseAndBadItemsAreDropped)
{
    // The object is found between a sentence, a code fence and a closing word. Of its three items
    // only the first survives, with quote and summary trimmed: the second has no summary and the 7
    // isn't an object.
    m_server.answer(MockChatServer::content(
        R"("Sure!\n```json\n{\"points\":[{\"quote\":\" A \",\"summary\":\" 要点 \"},{\"quote\":\"B\"},7]}\n```\nDone.")"));
    EXPECT_EQ(wait(m_client.extractKeyPoints(configFor(m_server), u"p"_s)),
              (QList<KeyPointItem>{{u"A"_s, u"要点"_s}}));

    // A word without a meaning and a phrase without one are dropped. The kind " 句式 " is trimmed
    // and kept, whereas "pattern" isn't a kind the client knows and turns into 搭配. A missing
    // pattern is merely optional and becomes an empty string.
    m_server.answer(MockChatServer::content(
        R"("{\"vocab\":[{\"word\":\"yield\",\"meaning\":\"产生\"},{\"word\":\"x\"}],\"phrases\":[)"
        R"({\"text\":\"a\",\"kind\":\" 句式 \",\"meaning\":\"m\"},{\"text\":\"b\",\"kind\":\"pattern\",\"meaning\":\"n\",\"pattern\":\"p\"},)"
        R"({\"text\":\"c\"}]}")"));
    const LanguageNotesResult notes = wait(m_client.extractLanguageNotes(configFor(m_server), u"p"_s));
    EXPECT_EQ(notes.vocab, (QList<VocabNoteItem>{{u"yield"_s, u"产生"_s}}));
    EXPECT_EQ(notes.phrases,
              (QList<PhraseNoteItem>{{u"a"_s, u"句式"_s, u"m"_s, u""_s}, {u"b"_s, u"搭配"_s, u"n"_s, u"p"_s}}));

    struct Translation {
        QByteArray content;
        QString translation;
        QString note;
    };
    // Translations are more lenient than lists: a reply without an object is taken whole as the
    // translation, trimmed. The third has an object, but its translation is empty, so the raw
    // reply is shown and its note is not used.
    for (const Translation &t : std::vector<Translation>{
             {R"("{\"translation\":\" 权衡 \",\"note\":\"名词\"}")", u"权衡"_s, u"名词"_s},
             {R"(" 就是权衡 ")", u"就是权衡"_s, u""_s},
             {R"("{\"translation\":\"\",\"note\":\"x\"}")", u"{\"translation\":\"\",\"note\":\"x\"}"_s, u""_s},
         }) {
        m_server.answer(MockChatServer::content(t.content));
        const TranslationResult result = wait(m_client.translateInContext(configFor(m_server), QString(), u"w"_s));
        EXPECT_EQ(result.translation, t.translation);
        EXPECT_EQ(result.note, t.note);
    }

    // With no object there is nothing to show as a list, so these two tasks fail, each with a
    // message naming what couldn't be parsed.
    m_server.answer(MockChatServer::content(R"("no object here")"));
    EXPECT_EQ(failureOf([&]() -> QCoro::Task<> { co_await m_client.extractKeyPoints(configFor(m_server), u"p"_s); }),
              u"Invalid model response format; failed to parse key points"_s);
    EXPECT_EQ(
        failureOf([&]() -> QCoro::Task<> { co_await m_client.extractLanguageNotes(configFor(m_server), u"p"_s); }),
        u"Invalid model response format; failed to parse language notes"_s);
    // Two objects in one reply are ambiguous: neither of them is picked.
    EXPECT_FALSE(parseJsonObject(u"{\"a\":1} and {\"b\":2}"_s).has_value());
}

TEST_F(AiClientTest, ALocalEndpointWithoutKeyGoesWithoutAuthorizationAndRedirectsKeepTheKeyAtHome)
{
    m_server.answer(MockChatServer::content(R"("OK")"));
    // Upper case checks that scheme and host are compared without regard to case; otherwise the
    // missing key would be reported as an incomplete configuration.
    const QString local = u"HTTP://LOCALHOST:%1/v1"_s.arg(m_server.port());
    wait(m_client.testConnection(AiConfig{local, u""_s, u"m"_s}));
    EXPECT_FALSE(m_server.requests().last().headers.contains("authorization"));

    // A second server has a port of its own and is therefore another origin, although it runs on
    // the same machine.
    MockChatServer other;
    other.answer(MockChatServer::content(R"("OK")"));
    // Status 307 requires the client to repeat the same method and body at the new address, so the
    // text must arrive there unchanged while the Authorization header must not.
    m_server.answer(MockChatServer::Reply{
        307, "", {{"Location", other.url("/v1/chat/completions")}}, false});
    wait(m_client.testConnection(configFor(m_server)));
    EXPECT_EQ(m_server.requests().last().headers.value("authorization"), "Bearer sk-test");
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests().last().headers.contains("authorization"));
    EXPECT_EQ(other.requests().last().body, m_server.requests().last().body);
}
