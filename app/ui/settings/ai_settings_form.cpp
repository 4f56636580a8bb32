/*
 * Holds the edited AI settings and decides what each event does to them, without touching widgets
 * or storage. The caller copies typed text into the public fields, calls the method for the event,
 * and then redraws from the fields, testing and status. A test is a pair of calls: startTest() has
 * to return true before the request is made, and testEnded() closes it.
 */
#include "app/ui/settings/ai_settings_form.h"

#include "app/ai/ai_preset.h"
#include "app/common/tr.h"

using namespace Qt::StringLiterals;

void AiSettingsForm::loaded(const AiConfig &stored)
{
    // A stored key on its own does not count as stored settings: the address or the model has to
    // be there.
    if (stored.baseUrl.isEmpty() && stored.model.isEmpty()) {
        fillFirstPreset();
        return;
    }
    baseUrl = stored.baseUrl;
    apiKey = stored.apiKey;
    model = stored.model;
    presetId = u"custom"_s;
    for (const AiPreset &preset : AiPreset::all()) {
        // An empty preset address never matches, so settings stored with a model but no address
        // stay "custom". The first match wins.
        if (preset.baseUrl == stored.baseUrl && !preset.baseUrl.isEmpty()) {
            presetId = preset.id;
            break;
        }
    }
}

void AiSettingsForm::pickPreset(const QString &id)
{
    const AiPreset &preset = AiPreset::byId(id);
    presetId = preset.id;
    // A preset without an address or a model leaves what was typed in that field.
    if (!preset.baseUrl.isEmpty())
        baseUrl = preset.baseUrl;
    if (!preset.defaultModel.isEmpty())
        model = preset.defaultModel;
    status.reset();
}

AiConfig AiSettingsForm::current() const
{
    return AiConfig{baseUrl, apiKey, model};
}

bool AiSettingsForm::startTest()
{
    if (!current().isConfigured()) {
        status = Status{trPair(u"请先填好 Base URL、Model 与 API Key"_s, u"Please fill in Base URL, Model, and API Key first"_s),
                        false};
        return false;
    }
    testing = true;
    status = Status{trPair(u"正在测试连接…"_s, u"Testing connection…"_s), true};
    return true;
}

void AiSettingsForm::testEnded(const std::optional<QString> &failure)
{
    testing = false;
    if (failure)
        status = Status{*failure, false};
    else
        status = Status{trPair(u"连接成功，可以使用翻译与智能标注"_s,
                               u"Connected! Translation and smart annotations are ready"_s),
                        true};
}

void AiSettingsForm::saved(const std::optional<QString> &failure)
{
    status = failure ? Status{*failure, false} : Status{trPair(u"已保存 AI 配置"_s, u"AI settings saved"_s), true};
}

void AiSettingsForm::cleared(const std::optional<QString> &failure)
{
    if (failure) {
        status = Status{*failure, false};
        return;
    }
    // fillFirstPreset() leaves the key alone, so the key is cleared separately. On failure all
    // fields stay as they were.
    fillFirstPreset();
    apiKey.clear();
    status = Status{trPair(u"已清空 AI 配置"_s, u"AI settings cleared"_s), true};
}

void AiSettingsForm::fillFirstPreset()
{
    // first() needs a preset list that is not empty.
    const AiPreset &first = AiPreset::all().first();
    presetId = first.id;
    baseUrl = first.baseUrl;
    model = first.defaultModel;
}
