#pragma once

#include "app/ui/desktop/autosave.h"
#include "app/data/markdown_blocks.h"
#include "app/ui/desktop/pane_editor.h"

class MarkdownView;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The frame of the document and mind-map editors with the note's Markdown
// (a document) or outline (a mind map) in a plain text editor below the
// header. The header carries the Space picker, the main-document toggle
// (only for a note in a Space), fullscreen and, for documents, read-aloud.
//
// Every edit restarts the autosave (documents 800 ms, mind maps 600 ms,
// steady typing at least every 3 s, a failed save tried again: Autosave); a
// text that differs from the stored content is then saved with the note's
// kind, and leaving the note saves a younger edit at once. A mind map that
// holds no unsaved text takes in a note changed elsewhere.
//
// A document opens rendered (preview); the header's switch shows its source
// instead, and a double click in the preview opens the source with the
// caret at the clicked text. Resizing or realigning an image in the preview
// rewrites the image's attributes in the source.
class TextEditorFrame : public PaneEditor {
    Q_OBJECT
public:
    static constexpr qint64 docAutosaveDelayMs = 800;
    static constexpr qint64 mindMapAutosaveDelayMs = 600;

    TextEditorFrame(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions, QWidget *parent = nullptr);

    NoteKind kind() const { return m_kind; }
    QPlainTextEdit *sourceEditor() const { return m_source; }
    // The rendered document while the preview is shown, else nullptr.
    MarkdownView *preview() const;
    bool isPreviewing() const { return m_previewing; }
    // Shows the rendered document (true) or the source (false).
    void setPreviewing(bool previewing);
    // Opens the source with the caret at the text under a global point of
    // the preview.
    void editAt(QPointF globalPoint);
    Autosave &autosave() { return m_autosave; }
    // Documents only: opens the export dialog for the text as it is now.
    QToolButton *exportButton() const { return m_exportButton; }
    // nullptr while the note has no Space.
    EditorIconButton *mainDocButton() const;

    void dispose() override;
    QString statusText() const override;
    void rebuild() override;

    // The text a note offers this editor: its Markdown, else its plain text.
    static QString storedText(const Note &note);

protected:
    void inputsChanged() override;
    QString speechText() const override;

private:
    void _onEdit();
    void _applySpaces();
    void _showPreview();
    void _applyImageStyle(const QString &imageName, double fraction, MdAlign align);

    NoteKind m_kind;
    Autosave m_autosave;
    QPlainTextEdit *m_source = nullptr;
    EditorIconButton *m_mainDocButton = nullptr;
    bool m_loading = false;
    QStackedWidget *m_body = nullptr;
    QWidget *m_sourcePage = nullptr;
    QScrollArea *m_previewArea = nullptr;
    QToolButton *m_modeButton = nullptr;
    QToolButton *m_exportButton = nullptr;
    bool m_previewing = false;
};
