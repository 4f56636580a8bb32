#pragma once

#include "app/ui/editors/autosave.h"
#include "app/ui/document/doc_headings.h"
#include "app/ui/document/doc_mode.h"
#include "app/ui/editors/editor_store_sync.h"
#include "app/ui/editors/pane_editor.h"
#include "app/ui/document/preview_double_click.h"

#include <QPointer>
#include <QRectF>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DocInlineCard;
class DocInlineField;
class DocModeButton;
class DocOutline;
class MarkdownView;
class PaperReaderView;
class QAbstractButton;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
enum class MdAlign;

// The editor of a document (papers included). It holds the document's
// Markdown and shows it in one of four views (DocMode): rendered, where a
// double click opens an inline editor at the clicked character; source
// beside the rendered document; the source alone; and, for a paper, the
// reader, which it opens in. The outline panel beside the rendered document
// follows its scrolling and jumps to a heading; resizing or realigning an
// image rewrites the image's attributes in the Markdown.
//
// Every edit restarts an 800 ms autosave (Autosave: steady typing is saved
// at least every 3 s, a failed save shows in the status and is tried again,
// one left pending when the editor closes is saved then). The editor and
// the stored version of its note are kept in step by EditorStoreSync: a save
// stores the text only over the version the editor started from, edits made
// on an older version become a conflict copy the editor then goes on with,
// and an editor without unsaved edits takes a version changed elsewhere as
// soon as it is handed one, its caret and scroll position carried over.
class DocEditor : public PaneEditor {
    Q_OBJECT
public:
    static constexpr qint64 autosaveDelayMs = 800;
    static constexpr double previewFontSize = 15.5;
    static constexpr double previewMaxWidth = 720;

    DocEditor(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions, QWidget *parent = nullptr);

    // The Markdown being edited.
    const QString &text() const { return m_text; }
    DocMode mode() const { return m_mode; }
    // Shows another view; nothing is saved and nothing scrolls.
    void setMode(DocMode mode);
    bool isEditing() const { return m_editing; }
    // Leaves inline editing: saves when the text differs from what is
    // stored, and shows the rendered document at the caret's block.
    void exitEditing();
    void toggleOutline();
    bool isOutlineOpen() const { return m_outlineOpen; }
    // Scrolls the rendered document to the heading at a source offset.
    void jumpTo(qsizetype offset);

    QPlainTextEdit *sourceEditor() const { return m_source; }
    DocInlineField *inlineField() const;
    // The rendered document while one is shown (preview or split), else nullptr.
    MarkdownView *preview() const;
    QScrollArea *previewScroll() const { return m_previewScroll; }
    // The outline panel while it is shown, else nullptr.
    DocOutline *outline() const;
    // The paper reader while it exists, else nullptr.
    PaperReaderView *reader() const;
    DocHeadings &headings() { return m_headings; }
    Autosave &autosave() { return m_autosave; }
    DocModeButton *modeButton() const { return m_modeButton; }
    EditorIconButton *outlineButton() const { return m_outlineButton; }
    EditorIconButton *exportButton() const { return m_exportButton; }
    QPushButton *doneButton() const { return m_doneButton; }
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onEdit(const QString &text);
    void _onPreviewDown(Qt::MouseButtons buttons, QPointF globalPoint);
    void _startEditing(qsizetype offset, std::optional<double> fraction);
    void _alignCaret(std::optional<double> fraction);
    void _revealCaret(qsizetype offset);
    std::optional<QRectF> _viewportRect() const;
    void _applyImageStyle(const QString &source, double fraction, MdAlign align);
    void _syncOutline();
    // The scroll value that puts m_jumpBlock where a jump puts it.
    double _jumpTarget() const;
    void _refreshHeads();
    void _headingsChanged();
    void _showBody();
    void _renderPreview();
    void _schedulePreview();
    void _syncEditors();
    void _refreshHeader();
    void _setTextFromStore(const QString &text);
    void _excerpt(const QString &quote, const QString &comment);

    QString m_text;
    // The code points of m_text, once counted.
    mutable std::optional<qsizetype> m_codePoints;
    Autosave m_autosave;
    EditorStoreSync m_store;
    DocHeadings m_headings;
    PreviewDoubleClick m_doubleClick;
    DocMode m_mode = DocMode::Preview;
    bool m_editing = false;
    bool m_outlineOpen = false;
    bool m_loading = false;
    bool m_previewStale = true;
    bool m_previewQueued = false;
    bool m_sourceStale = false;
    // The outline panel does not hold the headings yet.
    bool m_outlineStale = false;
    bool m_inlineStale = true;
    bool m_readerStale = true;
    qsizetype m_caret = 0;
    // Where the rendered document was scrolled when it was last shown.
    int m_previewScrollValue = 0;
    std::optional<QRectF> m_editViewport;
    bool m_centred = false;
    QString m_look;

    EditorIconButton *m_mainDocButton = nullptr;
    DocModeButton *m_modeButton = nullptr;
    EditorIconButton *m_outlineButton = nullptr;
    QPushButton *m_doneButton = nullptr;
    EditorIconButton *m_exportButton = nullptr;

    QWidget *m_sourcePage = nullptr;
    QPlainTextEdit *m_source = nullptr;
    QWidget *m_splitDivider = nullptr;
    QScrollArea *m_previewScroll = nullptr;
    QWidget *m_previewPage = nullptr;
    QPointer<MarkdownView> m_preview;
    QWidget *m_inlineRow = nullptr;
    DocInlineCard *m_inlineCard = nullptr;
    QWidget *m_outlineDivider = nullptr;
    DocOutline *m_outline = nullptr;
    QPointer<PaperReaderView> m_reader;
    QVariantAnimation *m_jump = nullptr;
    // The block a jump heads for; its place may change on the way as the
    // blocks passed get their real heights.
    int m_jumpBlock = -1;
    bool m_jumpReaiming = false;
};
