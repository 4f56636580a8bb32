#pragma once

#include "app/data/notes/note.h"
#include "app/ui/editors/pane_editor.h"
#include "app/ui/theme/rebuildable.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class DesktopHomeState;
class EditorPaneActions;
class PaneEditor;
class QLabel;
class QStackedLayout;

// The right-hand area of the home screen: the selected note in the editor
// of its kind (memo editor, document or mind-map frame), or a hint when no
// note is selected. It follows the home state by itself: the same note (and
// kind) keeps its editor, which is handed the fresh record after each
// reload; another note disposes of the editor, which saves what is pending,
// and gets a new one. The note's read-aloud button goes with its editor:
// when the note is no longer shown (another note, none, the pane hidden or
// gone), its reading stops, as nothing else could stop it.
class EditorPane : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    explicit EditorPane(DesktopHomeState &state, QWidget *parent = nullptr);
    // Disposes of the editor shown, so its pending edit is saved.
    ~EditorPane() override;

    // The editor shown; nullptr without a selected note.
    PaneEditor *editor() const { return m_editor; }
    const std::shared_ptr<EditorPaneActions> &actions() const { return m_actions; }
    // The hint shown without a selected note.
    QString placeholderText() const;

    // Converts a memo to a document. When the memo is open here, an edit
    // not saved yet goes into the document too.
    QCoro::Task<> upgradeToDoc(Note note);

    // Brings the pane in line with the home state (also run on every
    // change of the state).
    void refresh();
    void rebuild() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _dropEditor();
    void _stopReadingShownNote();

    QPointer<DesktopHomeState> m_state;
    std::shared_ptr<EditorPaneActions> m_actions;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_placeholder = nullptr;
    QPointer<PaneEditor> m_editor;
    QString m_editorUuid;
    NoteKind m_editorKind = NoteKind::Memo;
};
