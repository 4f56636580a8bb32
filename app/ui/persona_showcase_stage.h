#pragma once

#include "app/data/memory_item.h"
#include "app/data/memory_scene.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

// What the profile scene's animated header shows and whom it tells about
// clicks. The stage stores nothing and opens no dialog itself.
struct PersonaShowcaseStageData {
    MemoryScene scene;
    QList<MemoryItem> activeItems;
    int knowledgeCount = 0;
    int principleCount = 0;
    int exampleCount = 0;
    std::optional<MemoryItemKind> activeFilter;
    std::function<void()> onPickMbti;
    std::function<void()> onEditScene;
    std::function<void(std::optional<MemoryItemKind>)> onFilterKind;
    std::function<void(MemoryItemKind)> onAddItem;
    std::function<void(const MemoryItem &)> onEditItem;
};

// The header of the profile scene: the persona on its stage beside the
// identity panel. The page makes a new one whenever its data changes.
class PersonaShowcaseStage : public QWidget {
    Q_OBJECT
public:
    explicit PersonaShowcaseStage(PersonaShowcaseStageData data, QWidget *parent = nullptr);

    const PersonaShowcaseStageData &data() const { return m_data; }

private:
    PersonaShowcaseStageData m_data;
};
