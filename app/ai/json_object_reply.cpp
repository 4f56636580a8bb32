/*
 * Cuts the JSON object out of a model's reply and reads single members of it as text.
 */
#include "app/ai/json_object_reply.h"

#include <QRegularExpression>

std::optional<nlohmann::json> parseJsonObject(const QString &reply)
{
    QString text = reply.trimmed();
    static const QRegularExpression fence(QStringLiteral("```(?:json)?\\s*([\\s\\S]*?)```"));
    if (const QRegularExpressionMatch block = fence.match(text); block.hasMatch())
        text = block.captured(1).trimmed();
    // The outermost braces keep nested objects whole: `Sure: {"a":{}} ok` becomes `{"a":{}}`.
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    if (open < 0 || close <= open)
        return std::nullopt;
    const QByteArray span = text.mid(open, close - open + 1).toUtf8();
    // With exceptions off, malformed text yields a discarded value, which is_object() refuses.
    nlohmann::json parsed = nlohmann::json::parse(span.cbegin(), span.cend(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

QString jsonText(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return QString();
    // dump() would put quotes around a string; the number 3 becomes "3".
    const std::string text = found->is_string() ? found->get<std::string>() : found->dump();
    return QString::fromStdString(text);
}
