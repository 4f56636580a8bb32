#pragma once

#include "app/data/notes/note_doc.h"
#include "app/ui/memo/block_controller.h"

#include <QList>
#include <memory>
#include <vector>

// What one editing step did, for the view to carry out: redraw the column,
// then tell the host (edited), and once the new layout is drawn move the
// keyboard focus to focus with the caret at caret.
struct EditorChange {
    bool edited = false;   // the document changed
    bool redraw = false;   // entries, kinds, checks, sizes or the selection changed
    bool consumed = false; // a key handler used the key
    BlockController *focus = nullptr;
    qsizetype caret = 0;
};

// The memo block editor without its widgets: the ordered blocks (one
// BlockController each, never none), the selected block, and the editing
// rules — splitting at line breaks, dropping emptied list items, merging on
// Backspace, to-do toggles, image scaling, numbering — each of which returns
// an EditorChange. Controllers are identified by address: a view keeps the
// pointer while the block exists. Removed controllers stay alive until
// disposeRemoved(), so a view can release its widgets for them first.
class RichNoteEditorState {
public:
    // One block per block of doc (one empty text block for a document
    // without any); the first block is selected.
    explicit RichNoteEditorState(const NoteDoc &doc);
    Q_DISABLE_COPY_MOVE(RichNoteEditorState)

    int count() const { return int(m_entries.size()); }
    BlockController &entry(int index) const { return *m_entries.at(size_t(index)); }
    // The block's index, or -1 when it is no longer in the editor.
    int indexOf(const BlockController *entry) const;

    // The block last tapped or focused; -1 for none. Only image blocks show it.
    int selectedIndex() const { return m_selected; }
    // Selects index; a redraw when the selection changed.
    EditorChange select(int index);
    // A tap on an image: selects it, or clears the selection when it was selected.
    EditorChange toggleSelected(int index);

    // The finished document: every block in order, less trailing text blocks
    // that are blank and not bold (one block always stays). No side effects.
    NoteDoc doc() const;

    // The number each block shows: runs of ordered items count 1, 2, 3 …;
    // every other block (image and audio too) shows 0 and ends the run.
    QList<int> orderedNumbers() const;
    // The "What's on your mind..." hint belongs to the first block, and only
    // while it is the only one.
    bool showsHint(int index) const { return index == 0 && count() == 1; }

    // After the user changed the text of block index: splits it at its first
    // line break, or removes it when it is an emptied list item. Edited
    // unless index is gone.
    EditorChange onChanged(int index);
    // Splits block index at the line break at offset: the text before stays,
    // each line after it becomes a new block of the same kind below, and the
    // first of them takes the caret at 0. A list item whose text before the
    // break is blank ends the list: it becomes a text block, and the new
    // blocks are text too when the rest is blank.
    EditorChange splitAt(int index, qsizetype offset);
    // Removes a block; its neighbour (the one above, else the one below)
    // takes the caret at its end. The only block is turned into an unchecked
    // text block without image or audio instead (its text stays). Nothing
    // when entry is gone.
    EditorChange removeEntry(const BlockController *entry);
    // Backspace in entry's field (key presses only, not repeats). Consumed
    // when the caret or selection starts at 0 (or the text is empty) below
    // another block: an image or audio block above is removed, anything else
    // above takes this block's text, and its caret lands at the join.
    EditorChange onBackspace(const BlockController *entry);
    // Flips the to-do state of block index.
    EditorChange toggleTodo(int index);
    // Scales image block index by factor within the size limits.
    EditorChange scale(int index, double factor);

    // Frees the controllers of removed blocks.
    void disposeRemoved() { m_removed.clear(); }

private:
    void removeAt(int index);

    std::vector<std::unique_ptr<BlockController>> m_entries;
    std::vector<std::unique_ptr<BlockController>> m_removed;
    int m_selected = 0;
};
