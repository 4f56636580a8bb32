#pragma once

#include "app/data/memory/memory_scene.h"

#include <QString>
#include <optional>

// What the scene dialog gives back: trimmed texts, the name never empty.
struct MemorySceneDraft {
    QString name;
    QString summary;
    QString icon;
};

// The rules of the scene dialog, apart from its widgets: opening values,
// texts and the submit step. It never touches storage.
class MemorySceneForm {
public:
    explicit MemorySceneForm(std::optional<MemoryScene> initial = std::nullopt);

    bool editMode() const { return m_initial.has_value(); }
    QString title() const;
    QString submitLabel() const;
    // The stored name (also for the seeded scenes whose shown name differs).
    QString initialName() const;
    QString initialSummary() const;

    const QString &icon() const { return m_icon; }
    void selectIcon(const QString &key) { m_icon = key; }

    const std::optional<QString> &error() const { return m_error; }
    void clearError() { m_error.reset(); }

    // The draft, or none with error() set when the name is blank.
    std::optional<MemorySceneDraft> submit(const QString &name, const QString &summary);

private:
    std::optional<MemoryScene> m_initial;
    QString m_icon;
    std::optional<QString> m_error;
};
