#pragma once

#include "app/data/memory/memory_item.h"
#include "app/data/memory/memory_scene.h"

#include <QList>
#include <QString>
#include <optional>

// What the card dialog gives back: trimmed texts, the title never empty and
// a scene always chosen.
struct MemoryItemDraft {
    QString sceneUuid;
    MemoryItemKind kind = MemoryItemKind::Knowledge;
    QString title;
    QString content;
    QString rationale;
    bool pinned = false;
};

// How a caller opens the card dialog. The presets fill a new card only where
// initial (the card to edit) gives nothing; empty dialogTitle and
// submitLabel keep the defaults.
struct MemoryItemDialogOptions {
    std::optional<MemoryItem> initial{};
    std::optional<QString> initialSceneUuid{};
    std::optional<MemoryItemKind> initialKind{};
    std::optional<QString> initialTitle{};
    std::optional<QString> initialContent{};
    QString dialogTitle{};
    QString submitLabel{};
};

// The rules of the card dialog, apart from its widgets: opening values, the
// texts that follow the chosen kind, and the submit step. It never touches
// storage.
class MemoryItemForm {
public:
    MemoryItemForm(QList<MemoryScene> scenes, MemoryItemDialogOptions options);

    QString title() const;
    QString submitLabel() const;

    const QList<MemoryScene> &scenes() const { return m_scenes; }
    // Only with more than one scene to choose from.
    bool showsSceneChooser() const { return m_scenes.size() > 1; }
    // Empty when none is chosen; may name a scene that is not offered.
    const QString &sceneUuid() const { return m_sceneUuid; }
    void selectScene(const QString &uuid) { m_sceneUuid = uuid; }

    MemoryItemKind kind() const { return m_kind; }
    void selectKind(MemoryItemKind kind) { m_kind = kind; }
    bool pinned() const { return m_pinned; }
    void togglePinned() { m_pinned = !m_pinned; }

    QString initialTitle() const { return m_initialTitle; }
    QString initialContent() const { return m_initialContent; }
    QString initialRationale() const { return m_initialRationale; }

    // Labels, placeholders and the content field's visible lines (fewest,
    // most) for the chosen kind.
    QString titleLabel() const;
    QString titlePlaceholder() const;
    QString contentLabel() const;
    QString contentPlaceholder() const;
    QString rationaleLabel() const;
    QString rationalePlaceholder() const;
    std::pair<int, int> contentLines() const;

    const std::optional<QString> &error() const { return m_error; }
    void clearError() { m_error.reset(); }

    // The draft, or none with error() set: a blank title first, then a
    // missing scene.
    std::optional<MemoryItemDraft> submit(const QString &title, const QString &content, const QString &rationale);

private:
    bool isExample() const { return m_kind == MemoryItemKind::Example; }

    QList<MemoryScene> m_scenes;
    bool m_editMode = false;
    QString m_dialogTitle;
    QString m_submitLabel;
    QString m_sceneUuid;
    MemoryItemKind m_kind = MemoryItemKind::Knowledge;
    bool m_pinned = false;
    QString m_initialTitle;
    QString m_initialContent;
    QString m_initialRationale;
    std::optional<QString> m_error;
};
