#pragma once

#include "app/data/notes/note_doc.h"
#include "app/ui/theme/rebuildable.h"
#include "app/ui/memo/rich_note_editor_state.h"

#include <QWidget>
#include <optional>
#include <vector>

class AudioPlayPill;
class BlockMarker;
class BlockTextField;
class ImageBlock;
class QVBoxLayout;

// The editing surface of a memo: its blocks in a column, each text-bearing
// block in a text field of its own, joined into one document by the rules of
// RichNoteEditorState (Enter splits, Backspace at the start merges, an emptied
// list item goes away). The document is read once, at construction; the host
// reads the result through doc() and hears of every change through edited().
// The editor never writes to storage.
class RichNoteEditor : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    // autofocus: the first block's field takes the focus when first shown.
    explicit RichNoteEditor(const NoteDoc &doc, bool autofocus = false, QWidget *parent = nullptr);
    ~RichNoteEditor() override;

    const RichNoteEditorState &state() const { return m_state; }
    // The document as edited so far (see RichNoteEditorState::doc).
    NoteDoc doc() const { return m_state.doc(); }

    // The blocks' texts joined by line breaks: the terms in which a caret is
    // carried over to another version of the memo (TextCarry).
    QString flatText() const;
    // The caret or selection of the selected block in flatText()'s offsets;
    // none when no block holds one.
    std::optional<TextSelection> flatSelection() const;
    // Puts the caret (a selection within one block) at offsets of flatText()
    // and selects its block; with focus, its field takes the keyboard.
    void setFlatSelection(TextSelection selection, bool focus);

    // The widgets of block index, or nullptr when the block is of another kind.
    BlockTextField *textField(int index) const;
    BlockMarker *marker(int index) const;
    ImageBlock *imageBlock(int index) const;
    AudioPlayPill *audioPill(int index) const;

    void rebuild() override;

Q_SIGNALS:
    // Emitted once after each change of the document has been applied, so a
    // handler that reads doc() sees the change. It may run inside a key
    // event of one of the editor's fields: a handler must not delete the
    // editor directly (deleteLater is fine).
    void edited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class RowType { Text, Image, Audio };
    struct Row {
        BlockController *block = nullptr;
        RowType type = RowType::Text;
        QWidget *widget = nullptr;
        BlockTextField *field = nullptr;
        BlockMarker *marker = nullptr;
        ImageBlock *image = nullptr;
        AudioPlayPill *pill = nullptr;
    };

    static RowType rowTypeOf(BlockKind kind);
    Row makeRow(BlockController *block);
    void releaseRow(Row &row);
    const Row *rowAt(int index) const;
    BlockTextField *fieldOf(QObject *watched) const;

    // Brings the column in line with the state: rows made, dropped and put
    // in order, then markers, hints, checks, sizes and selection shown.
    void redraw();
    void apply(const EditorChange &change);
    void afterFrame(BlockController *focus, qsizetype caret);

    void onTextEdited(BlockController *block);
    void onFocused(BlockController *block);

    RichNoteEditorState m_state;
    QVBoxLayout *m_column = nullptr;
    std::vector<Row> m_rows;
    bool m_autofocus = false;
    bool m_redrawing = false;
    int m_pendingFrames = 0;
};
