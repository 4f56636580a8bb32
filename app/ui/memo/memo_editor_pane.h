#pragma once

#include "app/ui/editors/autosave.h"
#include "app/ui/editors/editor_store_sync.h"
#include "app/ui/editors/pane_editor.h"
#include "app/ui/markdown/note_doc_view.h"
#include "app/ui/memo/rich_note_editor.h"

#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QScrollArea;

// The memo editor: the header (fullscreen, read-aloud, "转成文章"/"Convert
// to Article") over the block editor in a scrolling page, a column at most
// 760 px wide, at the top left (centred in fullscreen).
//
// Every edit captures the document and restarts a 700 ms timer; when it
// fires, or 1 s after the first unsaved edit of steady typing, the document
// is stored (a completely emptied memo is not: it keeps its last stored
// content) and the home lists reload. A failed save shows "保存失败" and is
// tried again (Autosave). Leaving the memo saves a younger edit at once.
// The editor and the stored memo are kept in step by EditorStoreSync: a save
// stores the blocks only over the version the editor started from (edits
// made on an older version become a conflict copy, which the editor goes on
// with), and a newer stored version (another device's edit) replaces the
// blocks shown only while nothing typed here waits to be stored, the caret
// staying with the text it was in; a fresh record of the same version
// does not disturb what is being typed. While the memo is read aloud, a
// read-only view of it that follows the voice takes the editor's place.
class MemoEditorPane : public PaneEditor {
    Q_OBJECT
public:
    static constexpr qint64 autosaveDelayMs = 700;

    MemoEditorPane(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions, QWidget *parent = nullptr);

    RichNoteEditor *editor() const { return m_editor; }
    // The read-only view shown instead of the editor while the memo is read
    // aloud (it follows the voice); nullptr otherwise.
    NoteDocView *readingView() const;
    Autosave &autosave() { return m_autosave; }
    EditorIconButton *convertButton() const { return m_convertButton; }

    // Saves a pending edit first, so the document is made from what is on
    // screen, then stores the memo as a document and reloads.
    QCoro::Task<> convertToArticle();

    void dispose() override;
    QString statusText() const override;
    void rebuild() override;

protected:
    void inputsChanged() override;
    QString speechText() const override;
    void readingChanged() override;

private:
    void _onEdit();
    RichNoteEditor *_newEditor(const NoteDoc &doc, bool autofocus);
    // Shows a new block editor on doc, a newer stored version, in place of
    // the one shown, carrying the caret and the scroll position over.
    void _takeVersion(const NoteDoc &doc);
    // What the block editor shows, in the store's terms.
    QString _shown() const;
    void _placeColumn();

    Autosave m_autosave;
    std::unique_ptr<EditorStoreSync> m_store;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_row = nullptr;
    QPointer<RichNoteEditor> m_editor;
    QPointer<NoteDocView> m_reading;
    EditorIconButton *m_convertButton = nullptr;
    bool m_centred = false;
};
