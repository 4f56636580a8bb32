/*
 * Supplies the icon, heading and description of the AI page to the shared settings frame, each
 * text as a Chinese and English pair passed to trPair.
 */
#include "app/ui/ai_settings_panel.h"

#include "app/common/tr.h"

AiSettingsPanel::AiSettingsPanel(bool embedded, QWidget *parent)
    : SettingsPanelFrame(LineGlyphKind::Sparkle, embedded, parent)
{
    setObjectName(QStringLiteral("AiSettingsPanel"));
    // Virtual calls made during the base constructor would not reach the overrides below, so
    // rebuild is called from here.
    rebuild();
}

QString AiSettingsPanel::heading() const
{
    return trPair(QStringLiteral("AI 精读配置（BYOK）"), QStringLiteral("AI Reader Settings (BYOK)"));
}

QString AiSettingsPanel::description() const
{
    return trPair(QStringLiteral("可选能力：用于精读视图中的划词翻译、生词/搭配/句式标注与要点提炼。"),
                  QStringLiteral("Optional: powers word translation, vocabulary/collocation/syntax glosses, and key "
                                 "takeaways in Paper Reader."));
}
