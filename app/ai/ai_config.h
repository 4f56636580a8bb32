#pragma once

#include "app/common/result.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The AI endpoint the user brings: an OpenAI-compatible chat-completions
// service or a local Ollama server. A plain value: load it, pass it, throw
// it away. The base URL and the model live in the preferences; the key
// lives only in the credential store, on this device, and is never logged,
// written to a file or synchronised.
struct AiConfig {
    QString baseUrl; // usually ends in a version path such as "/v1"
    QString apiKey;
    QString model;

    // The trimmed base URL without trailing "/", then "/chat/completions"
    // unless it already ends so.
    QString chatCompletionsUrl() const;
    // A plain-http address on this machine (127.0.0.1 or localhost).
    bool isLocalOllama() const;
    // Base URL and model set, and a key unless the endpoint is local.
    bool isConfigured() const;

    // The stored settings; a value missing anywhere reads as empty text. A
    // key found under the old preferences key moves into the credential
    // store once (the preference is removed either way). When the
    // credential store cannot be read the key reads as empty and the cause
    // is logged.
    static QCoro::Task<AiConfig> load();
    // Stores the trimmed values; an empty key deletes the stored one. The
    // error is the credential store's, written for the user.
    static QCoro::Task<Result<void>> save(AiConfig config);
    // Forgets everything stored.
    static QCoro::Task<Result<void>> clear();
};
