#include "app/sync/transport/http_answer_parser.h"

#include <climits>

HttpAnswerParser::HttpAnswerParser()
{
    http_parser_init(&m_parser, HTTP_RESPONSE);
    m_parser.data = this;
}

HttpAnswerParser &HttpAnswerParser::_self(http_parser *parser)
{
    return *static_cast<HttpAnswerParser *>(parser->data);
}

const http_parser_settings &HttpAnswerParser::_settings()
{
    static const http_parser_settings settings = [] {
        http_parser_settings s;
        http_parser_settings_init(&s);
        s.on_header_field = &HttpAnswerParser::_onHeaderField;
        s.on_header_value = &HttpAnswerParser::_onHeaderValue;
        s.on_headers_complete = &HttpAnswerParser::_onHeadersComplete;
        s.on_body = &HttpAnswerParser::_onBody;
        s.on_message_complete = &HttpAnswerParser::_onMessageComplete;
        return s;
    }();
    return settings;
}

int HttpAnswerParser::_onHeaderField(http_parser *parser, const char *at, size_t length)
{
    HttpAnswerParser &self = _self(parser);
    if (self.m_inValue)
        self._commitHeader();
    self.m_field.append(at, qsizetype(length));
    return 0;
}

int HttpAnswerParser::_onHeaderValue(http_parser *parser, const char *at, size_t length)
{
    HttpAnswerParser &self = _self(parser);
    self.m_inValue = true;
    self.m_value.append(at, qsizetype(length));
    return 0;
}

void HttpAnswerParser::_commitHeader()
{
    if (m_field.compare("content-encoding", Qt::CaseInsensitive) == 0)
        m_contentEncoding = m_value.trimmed().toLower();
    m_field.clear();
    m_value.clear();
    m_inValue = false;
}

namespace {

// "100 Continue", "103 Early Hints" and the like come before the answer and
// have no body; the answer follows on the same connection. A switch of
// protocols (101) is never asked for and counts as the answer.
bool isInterim(const http_parser *parser)
{
    return parser->status_code >= 100 && parser->status_code < 200 && parser->status_code != 101;
}

// A server sends one or two ("100 Continue", then "103 Early Hints"); a
// peer that goes on sending them would hold the request for ever, as each
// one moves it on.
constexpr int kMaxInterimAnswers = 8;

} // namespace

int HttpAnswerParser::_onHeadersComplete(http_parser *parser)
{
    HttpAnswerParser &self = _self(parser);
    if (self.m_inValue)
        self._commitHeader();
    if (isInterim(parser)) {
        self.m_contentEncoding.clear();
        if (++self.m_interimAnswers <= kMaxInterimAnswers)
            return 0;
        self.m_error = QStringLiteral("more than %1 interim answers").arg(kMaxInterimAnswers);
        return -1;
    }
    self.m_hasHead = true;
    self.m_status = int(parser->status_code);
    if ((parser->flags & F_CHUNKED) == 0 && parser->content_length != ULLONG_MAX)
        self.m_declaredLength = qint64(std::min<quint64>(parser->content_length, quint64(LLONG_MAX)));
    return 0;
}

int HttpAnswerParser::_onBody(http_parser *parser, const char *at, size_t length)
{
    _self(parser).m_body.append(at, qsizetype(length));
    return 0;
}

int HttpAnswerParser::_onMessageComplete(http_parser *parser)
{
    if (isInterim(parser))
        return 0; // the parser goes on to the answer
    HttpAnswerParser &self = _self(parser);
    self.m_complete = true;
    self.m_keepAlive = http_should_keep_alive(parser) != 0;
    // Stop here: what follows belongs to no answer we asked for.
    http_parser_pause(parser, 1);
    return 0;
}

bool HttpAnswerParser::_check(size_t taken, size_t offered)
{
    const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
    if (error == HPE_PAUSED) {
        m_extraBytes = m_extraBytes || taken < offered;
        return true;
    }
    if (error != HPE_OK) {
        if (m_error.isEmpty())
            m_error = QString::fromLatin1(http_errno_description(error));
        return false;
    }
    return true;
}

bool HttpAnswerParser::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return m_error.isEmpty();
    if (m_complete) {
        m_extraBytes = true;
        return true;
    }
    const size_t taken = http_parser_execute(&m_parser, &_settings(), bytes.data(), size_t(bytes.size()));
    return _check(taken, size_t(bytes.size()));
}

bool HttpAnswerParser::feedEnd()
{
    if (!m_complete && m_error.isEmpty()) {
        http_parser_execute(&m_parser, &_settings(), nullptr, 0);
        if (!_check(0, 0))
            return false;
    }
    return m_complete;
}
