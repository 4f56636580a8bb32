#pragma once

#include <QList>
#include <QString>

// One row of the provider presets the AI settings offer.
struct AiPreset {
    QString id;
    QString labelZh;
    QString labelEn; // empty: the Chinese label in both languages
    QString baseUrl; // empty for "custom"
    QString defaultModel;

    QString label() const;

    // The six presets in display order: qwen, deepseek, openai, zhipu,
    // ollama, custom.
    static const QList<AiPreset> &all();
    // The preset of that id; the "custom" row for an unknown id.
    static const AiPreset &byId(const QString &id);
};
