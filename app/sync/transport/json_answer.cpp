/*
 * Builds JSON responses in layers: errorAnswer makes a one-member object, jsonAnswer writes it as
 * text, and jsonTextAnswer adds the content type and marks it compressible.
 */
#include "app/sync/transport/json_answer.h"

HttpResponse jsonAnswer(int status, const WireJson::Json &body)
{
    return jsonTextAnswer(status, WireJson::dump(body));
}

HttpResponse jsonTextAnswer(int status, QByteArray text)
{
    // Filled by position, so the order must follow HttpResponse's fields; the empty braces are
    // filePath and bodySource.
    return HttpResponse{status, {{"content-type", "application/json; charset=utf-8"}}, std::move(text), {}, true, {}};
}

HttpResponse errorAnswer(int status, const char *code)
{
    WireJson::Json body = WireJson::Json::object();
    body["error"] = code;
    return jsonAnswer(status, body);
}
