#pragma once

#include "app/ai/ai_config.h"
#include "app/ai/ai_results.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

#include <QNetworkAccessManager>

// How long one request of the AI client may take in all: connecting,
// sending, the whole answer, redirects included.
struct AiClientTimeouts {
    int chatMs = 25000;
    int connectionTestMs = 15000;
};

// The chat client behind the paper reader's reading aids. Each call sends
// exactly one non-streaming chat-completions request of one system and one
// user message to the configured endpoint — no history, no retry, no cache —
// and fails only with AiException, whose message is ready to show.
//
// The key goes only into the Authorization header of a request to the
// configured address, or to an address it redirects to on the same origin;
// never over plain http to another machine (refused with a message) and
// never into a log.
class AiClient {
public:
    using Timeouts = AiClientTimeouts;

    // An answer is read only up to this: the longest asked for is 900
    // tokens, a few kilobytes of JSON, so a megabyte is far beyond any real
    // one and an endpoint cannot make the program hold more.
    static constexpr qint64 answerCapBytes = 1024 * 1024;

    // Owns http; makes its own when none is given.
    explicit AiClient(std::unique_ptr<QNetworkAccessManager> http = nullptr, Timeouts timeouts = {});
    ~AiClient();
    Q_DISABLE_COPY_MOVE(AiClient)

    // One or two key sentences of a paragraph with a Chinese takeaway each.
    QCoro::Task<QList<KeyPointItem>> extractKeyPoints(AiConfig config, QString paragraph);
    // Vocabulary and phrase glosses of an English paragraph.
    QCoro::Task<LanguageNotesResult> extractLanguageNotes(AiConfig config, QString paragraph);
    // A selection of fewer than seven words is glossed with up to 60
    // characters of its context around it; a longer one is translated
    // alone. Never fails because of the reply's format.
    QCoro::Task<TranslationResult> translateInContext(AiConfig config, QString context, QString selection);
    // Completes when the endpoint answers a tiny request with any content.
    QCoro::Task<> testConnection(AiConfig config);

private:
    // The one way anything is sent: the reply's content, trimmed, never empty.
    QCoro::Task<QString> chat(AiConfig config, int maxTokens, QString system, QString user, double temperature,
                              int timeoutMs);
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    // POSTs body to url and follows redirects (the key only within the
    // first origin) until timeoutMs has passed in all.
    QCoro::Task<Answer> post(QUrl url, QByteArray body, QString key, int timeoutMs);

    std::unique_ptr<QNetworkAccessManager> m_http;
    Timeouts m_timeouts;
};
