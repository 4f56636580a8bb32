/*
 * Sends a system and a user message to a chat-completions endpoint and turns the reply into typed
 * results. Every public call goes through chat, which checks the configuration, has post do the
 * network exchange and unwraps the message text. post returns any complete HTTP answer, including
 * error statuses, and chat decides what counts as success. The callers then read JSON out of the
 * text; the two extracting calls fail when it holds none, while translation falls back to the raw
 * text. Failures leave as AiException through _fail.
 */
#include "app/ai/ai_client.h"

#include "app/ai/ai_exception.h"
#include "app/ai/ai_prompts.h"
#include "app/ai/json_object_reply.h"
#include "app/common/bounded_reply.h"
#include "app/common/tr.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::json;

namespace {

constexpr int redirectLimit = 5;
constexpr int shortSelectionWords = 7;
// Counted in UTF-16 units on each side of the selection.
constexpr qsizetype contextMargin = 60;

[[noreturn]] void _fail(const QString &zh, const QString &en)
{
    throw AiException(trPair(zh, en));
}

bool _isLoopback(const QString &host)
{
    // Only the literal name or a numeric address can match. No name is looked up, so another host
    // name that resolves to this machine is still treated as remote.
    return host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool _sameOrigin(const QUrl &a, const QUrl &b)
{
    // port() is -1 when the URL names none, so an explicit 443 and an absent port count as
    // different origins, and the key is then left out.
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// The body's text when it is valid UTF-8, whatever charset the answer
// declares; nothing otherwise.
std::optional<Json> _jsonBody(const QByteArray &body)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError means something only after
    // it. The text itself is not used further; the parser reads the raw bytes.
    const QString text = utf8(body);
    if (utf8.hasError())
        return std::nullopt;
    // The last argument turns exceptions off, so malformed JSON comes back as a discarded value
    // instead of a throw.
    Json parsed = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

// choices[0].message.content of a chat-completions answer, as trimmed text.
QString _replyContent(const QByteArray &body)
{
    // Each level is checked for presence and type before it is entered, since indexing a const
    // JSON array out of range is undefined. Any mismatch gives empty text, which chat reports as a
    // reply without content.
    const std::optional<Json> answer = _jsonBody(body);
    if (!answer || !answer->is_object())
        return QString();
    const auto choices = answer->find("choices");
    if (choices == answer->end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object())
        return QString();
    const auto message = (*choices)[0].find("message");
    if (message == (*choices)[0].end() || !message->is_object())
        return QString();
    return jsonText(*message, "content").trimmed();
}

[[noreturn]] void _failWithStatus(int status, const QByteArray &body)
{
    QString detail;
    // The body of a failed request may be HTML or empty, so the detail is optional. A 401 carrying
    // {"error":{"message":"bad key"}} reads "Server error (HTTP 401): bad key", and without it
    // only the status is shown.
    if (const std::optional<Json> answer = _jsonBody(body); answer && answer->is_object()) {
        const auto error = answer->find("error");
        if (error != answer->end() && error->is_object())
            detail = jsonText(*error, "message");
    }
    const QString code = QString::number(status);
    if (detail.isEmpty())
        _fail(u"服务返回错误（HTTP "_s + code + u"）"_s, u"Server error (HTTP "_s + code + u")"_s);
    _fail(u"服务返回错误（HTTP "_s + code + u"）："_s + detail, u"Server error (HTTP "_s + code + u"): "_s + detail);
}

QByteArray _requestBody(const AiConfig &config, int maxTokens, const QString &system, const QString &user,
                        double temperature)
{
    // The ordered type writes the members in the order they are set here; the default type would
    // sort them by name.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["model"] = config.model.trimmed().toStdString();
    body["temperature"] = temperature;
    body["max_tokens"] = maxTokens;
    body["messages"] = nlohmann::ordered_json::array(
        {nlohmann::ordered_json{{"role", "system"}, {"content", system.toStdString()}},
         nlohmann::ordered_json{{"role", "user"}, {"content", user.toStdString()}}});
    // Compact output. The replace handler substitutes invalid UTF-8, where the default handler
    // would throw an exception that is not an AiException.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// The part of context around the selection's first occurrence, trimmed;
// empty when it does not occur.
QString _contextWindow(const QString &context, const QString &selection)
{
    if (context.trimmed().isEmpty())
        return QString();
    const qsizetype at = context.indexOf(selection);
    if (at < 0)
        return QString();
    // Clamped to the context at both ends. A 10-unit selection at 100 in a context of 200 gives 40
    // to 170; at 20 it gives 0 to 90. The cut can fall inside a word.
    const qsizetype from = qMax<qsizetype>(0, at - contextMargin);
    const qsizetype to = qMin(context.size(), at + selection.size() + contextMargin);
    return context.mid(from, to - from).trimmed();
}

} // namespace

// A null http is replaced here, so m_http can be used without a check later.
AiClient::AiClient(std::unique_ptr<QNetworkAccessManager> http, Timeouts timeouts)
    : m_http(http ? std::move(http) : std::make_unique<QNetworkAccessManager>())
    , m_timeouts(timeouts)
{
}

AiClient::~AiClient() = default;

QCoro::Task<QList<KeyPointItem>> AiClient::extractKeyPoints(AiConfig config, QString paragraph)
{
    // The low temperature keeps replies steady, and 600 caps the tokens of the reply, not of the
    // paragraph.
    const QString reply =
        co_await chat(config, 600, QString::fromUtf8(AiPrompts::keyPoints), paragraph.trimmed(), 0.2, m_timeouts.chatMs);
    const std::optional<Json> object = parseJsonObject(reply);
    if (!object)
        _fail(u"模型返回格式异常，未能解析要点结果"_s, u"Invalid model response format; failed to parse key points"_s);
    QList<KeyPointItem> points;
    const auto list = object->find("points");
    // A JSON object without a points array is an answer with no points, unlike a reply that holds
    // no JSON object at all, which fails above.
    if (list == object->end() || !list->is_array())
        co_return points;
    for (const Json &item : *list) {
        if (!item.is_object())
            continue;
        KeyPointItem point{jsonText(item, "quote").trimmed(), jsonText(item, "summary").trimmed()};
        // An item needs both texts to be of use; one lacking either is dropped and the others are
        // kept.
        if (!point.quote.isEmpty() && !point.summary.isEmpty())
            points.append(std::move(point));
    }
    co_return points;
}

QCoro::Task<LanguageNotesResult> AiClient::extractLanguageNotes(AiConfig config, QString paragraph)
{
    const QString reply = co_await chat(config, 900, QString::fromUtf8(AiPrompts::readingCoach), paragraph.trimmed(),
                                        0.2, m_timeouts.chatMs);
    const std::optional<Json> object = parseJsonObject(reply);
    if (!object)
        _fail(u"模型返回格式异常，未能解析语言标注结果"_s,
              u"Invalid model response format; failed to parse language notes"_s);
    LanguageNotesResult notes;
    // The two lists are read independently, so a missing or mistyped one leaves its part empty
    // without losing the other.
    if (const auto vocab = object->find("vocab"); vocab != object->end() && vocab->is_array()) {
        for (const Json &item : *vocab) {
            if (!item.is_object())
                continue;
            VocabNoteItem word{jsonText(item, "word").trimmed(), jsonText(item, "meaning").trimmed()};
            if (!word.word.isEmpty() && !word.meaning.isEmpty())
                notes.vocab.append(std::move(word));
        }
    }
    if (const auto phrases = object->find("phrases"); phrases != object->end() && phrases->is_array()) {
        const QString pattern = u"句式"_s;
        for (const Json &item : *phrases) {
            if (!item.is_object())
                continue;
            // kind is reduced to two values: anything but the exact sentence-pattern word, even a
            // missing kind, becomes the collocation word. The pattern text may stay empty, while
            // text and meaning are required below.
            PhraseNoteItem phrase{jsonText(item, "text").trimmed(),
                                  jsonText(item, "kind").trimmed() == pattern ? pattern : u"搭配"_s,
                                  jsonText(item, "meaning").trimmed(), jsonText(item, "pattern").trimmed()};
            if (!phrase.text.isEmpty() && !phrase.meaning.isEmpty())
                notes.phrases.append(std::move(phrase));
        }
    }
    co_return notes;
}

QCoro::Task<TranslationResult> AiClient::translateInContext(AiConfig config, QString context, QString selection)
{
    const QString target = selection.trimmed();
    static const QRegularExpression space(u"\\s+"_s);
    // Words are runs between whitespace, so six words are short and seven are long. Text written
    // without spaces, such as a Chinese sentence, counts as one word whatever its length.
    const bool shortMode = target.split(space, Qt::SkipEmptyParts).size() < shortSelectionWords;
    QString user = u"<target>"_s + target + u"</target>"_s;
    // The trimmed selection is searched for in the context. When it is not found, the context
    // element is left out but the dictionary prompt still applies.
    if (const QString window = shortMode ? _contextWindow(context, target) : QString(); !window.isEmpty())
        user += u"\n<context>"_s + window + u"</context>"_s;
    const char *prompt = shortMode ? AiPrompts::dictionary : AiPrompts::translator;
    const QString reply = co_await chat(config, 260, QString::fromUtf8(prompt), user, 0.2, m_timeouts.chatMs);
    // An unparsable reply, or one whose translation is empty, falls through and is shown whole
    // with no note. chat guarantees that it is not empty.
    if (const std::optional<Json> object = parseJsonObject(reply)) {
        if (const QString translation = jsonText(*object, "translation").trimmed(); !translation.isEmpty())
            co_return TranslationResult{translation, jsonText(*object, "note").trimmed()};
    }
    co_return TranslationResult{reply.trimmed(), QString()};
}

QCoro::Task<> AiClient::testConnection(AiConfig config)
{
    // The reply's text is dropped: returning without an exception is the success. Eight tokens are
    // enough for the short answer the prompt asks for.
    co_await chat(config, 8, QString::fromUtf8(AiPrompts::connectionTest), u"ping"_s, 0.0,
                  m_timeouts.connectionTestMs);
}

QCoro::Task<QString> AiClient::chat(AiConfig config, int maxTokens, QString system, QString user, double temperature,
                                    int timeoutMs)
{
    // All checks come before post, so a refused configuration causes no network traffic.
    if (!config.isConfigured())
        _fail(u"请先在「AI 配置」里填写 API Key 与模型"_s, u"Please configure your API Key and model in AI Settings first"_s);
    const QUrl url(config.chatCompletionsUrl(), QUrl::StrictMode);
    // A base URL typed without a scheme can still parse as a relative URL, hence the separate
    // scheme check.
    if (!url.isValid() || url.scheme().isEmpty())
        _fail(u"API Base URL 格式无效"_s, u"Invalid API Base URL format"_s);
    const QString key = config.apiKey.trimmed();
    // Plain http is readable by anyone on the way: a key goes that way only
    // to this machine.
    if (!key.isEmpty() && url.scheme() == u"http"_s && !_isLoopback(url.host()))
        _fail(u"为保护 API Key，不会经未加密的 http 发送到本机以外的地址，请改用 https 地址"_s,
              u"To protect your API key it is never sent over plain http to another machine; use an https address"_s);

    const Answer answer = co_await post(url, _requestBody(config, maxTokens, system, user, temperature), key, timeoutMs);
    // A redirect that post did not follow also arrives here and is reported as a server error with
    // its 3xx status.
    if (answer.status < 200 || answer.status > 299)
        _failWithStatus(answer.status, answer.body);
    const QString content = _replyContent(answer.body);
    if (content.isEmpty())
        _fail(u"模型未返回有效内容"_s, u"Model returned no valid content"_s);
    co_return content;
}

QCoro::Task<AiClient::Answer> AiClient::post(QUrl url, QByteArray body, QString key, int timeoutMs)
{
    // One deadline spans all hops. With 25000 ms in all, a first hop that took 10000 leaves the
    // next one 15000.
    const QDeadlineTimer deadline(timeoutMs);
    const QUrl origin = url;
    for (int hop = 0;; ++hop) {
        QNetworkRequest request(url);
        // Qt must not follow redirects itself, because the loop decides for each hop whether the
        // key goes along.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
        // Compared with the first address, not the previous hop. Since the scheme is part of the
        // origin, a step from https down to http drops the key too.
        if (!key.isEmpty() && _sameOrigin(url, origin))
            request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
        // The reply can be destroyed while this coroutine is suspended; the QPointer then turns
        // null instead of dangling.
        QPointer<QNetworkReply> reply = m_http->post(request, body);
        BoundedReply answer =
            co_await awaitBoundedReply(reply, int(qMax<qint64>(0, deadline.remainingTime())), answerCapBytes);
        // Must stay ahead of every use of reply, which may no longer exist in this case.
        if (answer.end == BoundedReply::End::Gone)
            _fail(u"连接失败：连接已关闭"_s, u"Connection failed: connection closed"_s);
        // Scheduled before the remaining failures so that each path frees the reply. Deletion
        // waits for the event loop and nothing below suspends before the last read, so reply stays
        // usable until then.
        reply->deleteLater();
        if (answer.end == BoundedReply::End::TimedOut)
            _fail(u"请求超时，请检查网络或模型地址"_s, u"Request timed out. Please check your network or endpoint"_s);
        if (answer.end == BoundedReply::End::TooLarge) {
            const QString cap = QLocale::c().formattedDataSize(answerCapBytes);
            _fail(u"服务的回答超过 "_s + cap + u"，已停止读取"_s,
                  u"The server's answer is larger than "_s + cap + u"; reading stopped"_s);
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An error that is no HTTP status (refused, reset, a broken answer)
        // means the body may be cut short.
        const int error = reply->error();
        // These are Qt's ranges for errors derived from 4xx and 5xx statuses. A 404, for example,
        // sets error 203 yet has a complete answer, so it is passed on for chat to report with the
        // server's own message.
        const bool statusError = (error >= 201 && error <= 299) || (error >= 401 && error <= 499);
        if (!status.isValid() || (error != QNetworkReply::NoError && !statusError))
            _fail(u"连接失败："_s + reply->errorString(), u"Connection failed: "_s + reply->errorString());
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // Hops 0 to 4 may redirect, which allows six requests at most. A further 3xx is returned
        // as an ordinary answer.
        if (status.toInt() / 100 == 3 && target.isValid() && hop < redirectLimit) {
            // Resolved against the current address because a redirect target may be relative. The
            // next round POSTs the same body again.
            url = url.resolved(target);
            continue;
        }
        co_return Answer{status.toInt(), std::move(answer.body)};
    }
}
