#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The JSON object inside a model's reply: the content of its first fenced
// block (``` or ```json) when it has one, else the reply, from its first
// "{" to its last "}". Nothing when there is no such span or it is no JSON
// object. Prose around the object is tolerated.
std::optional<nlohmann::json> parseJsonObject(const QString &reply);

// A member of a JSON object as text: a string as it is, any other value in
// its JSON form, empty when missing or null.
QString jsonText(const nlohmann::json &object, const char *key);
