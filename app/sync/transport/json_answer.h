#pragma once

#include "app/sync/transport/http_message.h"
#include "app/sync/exchange/wire_json.h"

// A JSON answer of the sync service: content type
// "application/json; charset=utf-8", compressed for clients that ask.
HttpResponse jsonAnswer(int status, const WireJson::Json &body);
// The same with the JSON text already written.
HttpResponse jsonTextAnswer(int status, QByteArray text);
// {"error": code} with status.
HttpResponse errorAnswer(int status, const char *code);
