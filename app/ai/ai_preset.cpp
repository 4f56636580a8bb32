/*
 * Holds the built-in table of provider presets and looks rows up by id. The table is built once,
 * on the first call of all, and handed out by reference, so references from byId stay valid while
 * the program runs.
 */
#include "app/ai/ai_preset.h"

#include "app/common/tr.h"

using namespace Qt::StringLiterals;

QString AiPreset::label() const
{
    // The language is chosen at each call, not when the table is built.
    return labelEn.isEmpty() ? labelZh : trPair(labelZh, labelEn);
}

const QList<AiPreset> &AiPreset::all()
{
    // Each provider's documented base address for OpenAI-compatible chat
    // completions.
    static const QList<AiPreset> presets = {
        {u"qwen"_s, u"通义 Qwen"_s, u"Qwen"_s, u"https://dashscope.aliyuncs.com/compatible-mode/v1"_s,
         u"qwen3.8-flash"_s},
        {u"deepseek"_s, u"DeepSeek"_s, QString(), u"https://api.deepseek.com/v1"_s, u"deepseek-flash"_s},
        {u"openai"_s, u"OpenAI"_s, QString(), u"https://api.openai.com/v1"_s, u"gpt-6-luna"_s},
        {u"zhipu"_s, u"智谱 GLM"_s, u"Zhipu GLM"_s, u"https://open.bigmodel.cn/api/paas/v4"_s, u"glm-5.3-flash"_s},
        {u"ollama"_s, u"本地 Ollama"_s, u"Local Ollama"_s, u"http://127.0.0.1:11434/v1"_s, u"qwen3.5:9b"_s},
        {u"custom"_s, u"自定义"_s, u"Custom"_s, QString(), QString()},
    };
    return presets;
}

const AiPreset &AiPreset::byId(const QString &id)
{
    // The comparison is exact and case-sensitive, so "OpenAI" does not find "openai".
    for (const AiPreset &preset : all()) {
        if (preset.id == id)
            return preset;
    }
    // Relies on the custom row being last in the table; a new preset has to go above it.
    return all().last();
}
