/*
 * Keeps the memo's blocks in order with the selected index, and decides what an edit does to them,
 * without touching widgets. The editing methods change the entries at once and return an
 * EditorChange that tells the caller whether to redraw, whether the document changed and where the
 * caret goes. Controllers live on the heap, so their addresses stay valid while the list shifts,
 * and removed ones are parked in m_removed.
 */
#include "app/ui/memo/rich_note_editor_state.h"

#include "app/common/trim_text.h"
#include "app/ui/markdown/image_block_size.h"

RichNoteEditorState::RichNoteEditorState(const NoteDoc &doc)
{
    for (const DocBlock &block : doc.blocks())
        m_entries.push_back(std::make_unique<BlockController>(block));
    // There is at least one entry from here on; removeEntry() resets the last one in place to keep
    // it so.
    if (m_entries.empty())
        m_entries.push_back(std::make_unique<BlockController>());
}

int RichNoteEditorState::indexOf(const BlockController *entry) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].get() == entry)
            return int(i);
    }
    return -1;
}

EditorChange RichNoteEditorState::select(int index)
{
    // An empty change for the same index keeps repeated focus and press events from redrawing.
    if (m_selected == index)
        return {};
    m_selected = index;
    return {.redraw = true};
}

EditorChange RichNoteEditorState::toggleSelected(int index)
{
    m_selected = m_selected == index ? -1 : index;
    return {.redraw = true};
}

NoteDoc RichNoteEditorState::doc() const
{
    QList<DocBlock> blocks;
    for (const auto &entry : m_entries)
        blocks.append(entry->toBlock());
    // Blank text blocks at the end are left out of the result but stay in the editor: "a", "", ""
    // gives just "a". One block remains even if blank.
    while (blocks.size() >= 2 && blocks.last().kind == BlockKind::Text && trimText(blocks.last().text).isEmpty() &&
           blocks.last().bold.isEmpty())
        blocks.removeLast();
    return NoteDoc(blocks);
}

// One number per entry, 0 for other kinds: ordered, ordered, text, ordered gives 1, 2, 0, 1.
QList<int> RichNoteEditorState::orderedNumbers() const
{
    QList<int> numbers;
    int counter = 0;
    for (const auto &entry : m_entries) {
        counter = entry->kind == BlockKind::Ordered ? counter + 1 : 0;
        numbers.append(counter);
    }
    return numbers;
}

EditorChange RichNoteEditorState::onChanged(int index)
{
    if (index < 0 || index >= count())
        return {};
    BlockController &block = entry(index);
    EditorChange change;
    const qsizetype lineBreak = block.text().indexOf(QLatin1Char('\n'));
    if (lineBreak >= 0)
        change = splitAt(index, lineBreak);
    else if (block.text().isEmpty() && isListBlockKind(block.kind))
        change = removeEntry(&block);
    // splitAt() leaves this flag unset, and plain typing reaches here with an empty change.
    change.edited = true;
    return change;
}

// Splits at the break and at each later one: "ab\ncd\nef" with offset 2 keeps "ab" and adds "cd"
// and "ef", the caret before "cd". The break itself is dropped.
EditorChange RichNoteEditorState::splitAt(int index, qsizetype offset)
{
    BlockController &block = entry(index);
    const QString head = block.text().left(offset);
    const QString tail = block.text().mid(offset + 1);

    // A list item with nothing before the break ends the list here.
    const bool endsList = block.kind != BlockKind::Text && trimText(head).isEmpty();
    // Enter in an empty item turns both halves into text; with "\nmilk" the item's kind moves on
    // to "milk".
    BlockKind newKind = block.kind;
    if (endsList && trimText(tail).isEmpty())
        newKind = BlockKind::Text;

    block.setValue(head, TextSelection::collapsed(head.size()));
    if (endsList) {
        block.kind = BlockKind::Text;
        block.checked = false;
    }
    const QStringList pieces = tail.split(QLatin1Char('\n'));
    auto at = m_entries.begin() + index + 1;
    for (const QString &piece : pieces) {
        // Inserting invalidates iterators, so the position is taken anew from the result.
        at = m_entries.insert(at, std::make_unique<BlockController>(DocBlock{.kind = newKind, .text = piece}));
        ++at;
    }
    m_selected = index + 1;
    return {.redraw = true, .focus = &entry(index + 1), .caret = 0};
}

EditorChange RichNoteEditorState::removeEntry(const BlockController *target)
{
    const int index = indexOf(target);
    if (index < 0)
        return {};
    if (count() == 1) {
        BlockController &only = entry(0);
        only.kind = BlockKind::Text;
        only.checked = false;
        only.image.clear();
        only.audio.clear();
        only.audioMs = 0;
        return {.edited = true, .redraw = true};
    }
    BlockController *neighbour = &entry(index > 0 ? index - 1 : index + 1);
    removeAt(index);
    // Looked up after the removal: when entry 0 goes, its neighbour moves from 1 to 0.
    m_selected = indexOf(neighbour);
    return {.edited = true, .redraw = true, .focus = neighbour, .caret = neighbour->text().size()};
}

// A change without consumed leaves the key to the field. Otherwise "cd" after "ab" becomes "abcd"
// with the caret at 2, and the earlier block keeps its kind.
EditorChange RichNoteEditorState::onBackspace(const BlockController *target)
{
    const int index = indexOf(target);
    if (index <= 0)
        return {};
    BlockController &block = entry(index);
    if (!block.text().isEmpty() && !(block.selection().isValid() && block.selection().start() == 0))
        return {};

    BlockController &previous = entry(index - 1);
    // The picture or recording before the caret goes, and this block moves up one. No focus is
    // named, as its field is kept.
    if (previous.kind == BlockKind::Image || previous.kind == BlockKind::Audio) {
        removeAt(index - 1);
        m_selected = index - 1;
        return {.edited = true, .redraw = true, .consumed = true};
    }
    const qsizetype join = previous.text().size();
    if (!block.text().isEmpty())
        previous.setValue(previous.text() + block.text(), TextSelection::collapsed(join));
    removeAt(index);
    m_selected = index - 1;
    return {.edited = true, .redraw = true, .consumed = true, .focus = &previous, .caret = join};
}

EditorChange RichNoteEditorState::toggleTodo(int index)
{
    // Rows of other text kinds have a marker too, and indexOf() may give -1.
    if (index < 0 || index >= count() || entry(index).kind != BlockKind::Todo)
        return {};
    entry(index).checked = !entry(index).checked;
    return {.edited = true, .redraw = true};
}

EditorChange RichNoteEditorState::scale(int index, double factor)
{
    if (index < 0 || index >= count())
        return {};
    BlockController &block = entry(index);
    const std::optional<double> next = ImageBlockSize::scaled(block.imgWidth, factor);
    // Without a new width nothing counts as edited, so no save is started.
    if (!next)
        return {};
    block.imgWidth = *next;
    return {.edited = true, .redraw = true};
}

// Rows and pending focus steps may still point to the controller, so it is moved aside, not freed.
// Callers set m_selected afterwards.
void RichNoteEditorState::removeAt(int index)
{
    m_removed.push_back(std::move(m_entries[size_t(index)]));
    m_entries.erase(m_entries.begin() + index);
}
