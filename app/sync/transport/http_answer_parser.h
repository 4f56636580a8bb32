#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <http_parser.h>
#include <optional>

// Reads one HTTP/1.1 answer from the bytes of a connection as they arrive:
// its status and head, then its body (declared by length, chunked, or up to
// the connection's end), handed out as it is parsed. Interim answers (1xx)
// before it are passed over, a few at most. A head is bounded by the
// parser's own limit (80 KiB).
class HttpAnswerParser {
public:
    HttpAnswerParser();
    Q_DISABLE_COPY_MOVE(HttpAnswerParser)

    // Takes the next bytes of the connection; false when they are no
    // HTTP answer (error() says why). Bytes after the answer's end are not
    // taken (the connection is then not kept).
    bool feed(QByteArrayView bytes);
    // The peer closed the connection: an answer whose body runs to the end
    // is complete; false when the answer was cut short.
    bool feedEnd();

    bool hasHead() const { return m_hasHead; }
    int status() const { return m_status; }
    // The declared length of the body, if the head declares one.
    std::optional<qint64> declaredLength() const { return m_declaredLength; }
    // The value of the content-encoding header, lower case and trimmed.
    const QByteArray &contentEncoding() const { return m_contentEncoding; }

    // The body bytes parsed since the last call.
    QByteArray takeBody() { return std::exchange(m_body, {}); }
    bool isComplete() const { return m_complete; }
    // Whether the connection may carry another request after this answer.
    // Not when bytes came after the answer's end.
    bool keepsAlive() const { return m_complete && !m_extraBytes && m_keepAlive; }
    // The parser's reason for the last failure.
    const QString &error() const { return m_error; }

private:
    static HttpAnswerParser &_self(http_parser *parser);
    static int _onHeaderField(http_parser *parser, const char *at, size_t length);
    static int _onHeaderValue(http_parser *parser, const char *at, size_t length);
    static int _onHeadersComplete(http_parser *parser);
    static int _onBody(http_parser *parser, const char *at, size_t length);
    static int _onMessageComplete(http_parser *parser);
    static const http_parser_settings &_settings();
    void _commitHeader();
    bool _check(size_t taken, size_t offered);

    http_parser m_parser{};
    QByteArray m_field;
    QByteArray m_value;
    bool m_inValue = false;
    int m_interimAnswers = 0;
    bool m_hasHead = false;
    int m_status = 0;
    std::optional<qint64> m_declaredLength;
    QByteArray m_contentEncoding;
    QByteArray m_body;
    bool m_complete = false;
    bool m_keepAlive = false;
    bool m_extraBytes = false;
    QString m_error;
};
