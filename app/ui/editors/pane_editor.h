#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"
#include "app/ui/theme/rebuildable.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class EditorHeader;
class EditorIconButton;
class EditorPaneActions;

// What the editor pane hands an editor at each rebuild.
struct EditorInputs {
    Note note{};                    // the fresh record of the note shown
    bool fullscreen = false;        // the home screen shows only the editor
    std::optional<Project> project; // the note's Space, when known
    QList<Project> projects{};      // every Space, archived ones included
    bool isMainDoc = false;         // the note is its Space's main document
};

// An editor of the pane, one per note shown: the pane creates it for the
// selected note, hands it fresh inputs while the same note stays selected,
// and disposes of it when another note (or kind) is shown.
class PaneEditor : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    PaneEditor(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions, QWidget *parent = nullptr);

    const Note &note() const { return m_inputs.note; }
    EditorHeader *header() const { return m_header; }
    EditorIconButton *fullscreenButton() const { return m_fullscreenButton; }
    EditorIconButton *speakButton() const { return m_speakButton; }
    // "Add to Memory Scene"; nullptr in editors without it.
    EditorIconButton *memoryButton() const { return m_memoryButton; }

    // New inputs for the same note (a reload or a change of the home screen).
    void setInputs(const EditorInputs &inputs);
    // The editor is leaving: its timer stops and what is pending is saved at
    // once, without waiting. The pane deletes the editor afterwards.
    virtual void dispose() = 0;
    // The status after the creation time in the header.
    virtual QString statusText() const = 0;

    void rebuild() override;

protected:
    // The inputs have changed (m_inputs already holds the new ones).
    virtual void inputsChanged() {}
    // The text read aloud.
    virtual QString speechText() const = 0;
    // The read-aloud progress belongs to this note (or no longer does).
    virtual void readingChanged() {}
    bool isBeingRead() const;
    // Refreshes the header's status from statusText().
    void showStatus();
    // The edits shown went into copy, a conflict copy of the note: the
    // editor goes on as copy's editor, and the home screen selects copy.
    void followCopy(const Note &copy);

    void _showSpeaking();
    // Creates the "Add to Memory Scene" button of the document and mind-map
    // editors; the caller places it in the header.
    EditorIconButton *makeMemoryButton();

    EditorInputs m_inputs;
    std::shared_ptr<EditorPaneActions> m_actions;
    EditorHeader *m_header = nullptr;
    EditorIconButton *m_fullscreenButton = nullptr;
    EditorIconButton *m_speakButton = nullptr;
    EditorIconButton *m_memoryButton = nullptr;
};
