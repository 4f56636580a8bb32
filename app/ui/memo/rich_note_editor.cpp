/*
 * Shows a memo's blocks as a column of rows and routes what the user does in them to m_state. A
 * change that m_state reports goes to apply(), which redraws, emits edited() and schedules the
 * focus move, in that order. Rows hold raw pointers to controllers owned by m_state, so redraw()
 * matches rows to blocks by address and releases a dropped row before afterFrame() lets its
 * controller be freed.
 */
#include "app/ui/memo/rich_note_editor.h"

#include "app/ui/speech/audio_play_pill.h"
#include "app/ui/memo/block_marker.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/memo/image_block.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Space above and below image and audio blocks.
constexpr int _mediaSpacing = 6;

} // namespace

RichNoteEditor::RichNoteEditor(const NoteDoc &doc, bool autofocus, QWidget *parent)
    : QWidget(parent)
    , m_state(doc)
    , m_autofocus(autofocus)
{
    // Lets the editor hold the focus while the block that had it is replaced.
    setFocusPolicy(Qt::ClickFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The stretch stays the last item: redraw() inserts the rows in front of it.
    m_column->addStretch(1);
    redraw();
}

RichNoteEditor::~RichNoteEditor()
{
    // Nothing may reach the state once teardown has begun.
    m_redrawing = true;
    // Left to the QWidget base destructor, the rows would be deleted after m_state, and the
    // controllers they point to would already be gone.
    for (Row &row : m_rows) {
        releaseRow(row);
        delete row.widget;
    }
}

BlockTextField *RichNoteEditor::textField(int index) const
{
    const Row *row = rowAt(index);
    return row ? row->field : nullptr;
}

BlockMarker *RichNoteEditor::marker(int index) const
{
    const Row *row = rowAt(index);
    return row ? row->marker : nullptr;
}

ImageBlock *RichNoteEditor::imageBlock(int index) const
{
    const Row *row = rowAt(index);
    return row ? row->image : nullptr;
}

AudioPlayPill *RichNoteEditor::audioPill(int index) const
{
    const Row *row = rowAt(index);
    return row ? row->pill : nullptr;
}

void RichNoteEditor::rebuild()
{
    for (const Row &row : m_rows) {
        if (row.field)
            row.field->rebuild();
        if (row.marker)
            row.marker->rebuild();
        if (row.image)
            row.image->rebuild();
        if (row.pill)
            row.pill->rebuild();
    }
}

// Sees the events of each field and of its viewport. Returning true ends the event here; a break
// leaves it to the field. While m_redrawing is set, events pass through untouched, since a focus
// change in the middle of redraw() could otherwise start a second one.
bool RichNoteEditor::eventFilter(QObject *watched, QEvent *event)
{
    BlockTextField *field = fieldOf(watched);
    if (!field || !field->block() || m_redrawing)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Repeats of a held key do not reach onBackspace(), so merging two blocks takes a fresh
        // press.
        if (watched != field || key->key() != Qt::Key_Backspace || key->isAutoRepeat())
            break;
        // onBackspace() decides by the selection stored in the block, so the field's current one
        // is written there first.
        field->syncSelectionToBlock();
        const EditorChange change = m_state.onBackspace(field->block());
        if (!change.consumed)
            break;
        apply(change);
        // The state has already done the deletion; if the field saw the key too, it would delete
        // once more.
        return true;
    }
    case QEvent::FocusIn: {
        // The window coming back (or a closed menu) hands the focus back to
        // where it was; that is not the user picking a block.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            onFocused(field->block());
        break;
    }
    // A press in a field that already has the focus brings no FocusIn, yet has to select its block
    // again, for example after an image was selected. When both events come, the second select()
    // finds the same index and changes nothing.
    case QEvent::MouseButtonPress:
        onFocused(field->block());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QString RichNoteEditor::flatText() const
{
    QStringList texts;
    for (int index = 0; index < m_state.count(); ++index)
        texts << m_state.entry(index).text();
    return texts.join(u'\n');
}

std::optional<TextSelection> RichNoteEditor::flatSelection() const
{
    const int selected = m_state.selectedIndex();
    if (selected < 0 || selected >= m_state.count())
        return std::nullopt;
    const TextSelection selection = m_state.entry(selected).selection();
    if (!selection.isValid())
        return std::nullopt;
    // Each earlier block counts its text plus one line break: with "ab" and "cde" and the caret
    // after "cd", start is 3 and the result 5.
    qsizetype start = 0;
    for (int index = 0; index < selected; ++index)
        start += m_state.entry(index).text().size() + 1;
    return TextSelection{start + selection.base, start + selection.extent};
}

void RichNoteEditor::setFlatSelection(TextSelection selection, bool focus)
{
    // The block that holds the caret (the selection's extent).
    int index = 0;
    qsizetype start = 0;
    // Offset 5 in "ab" and "cde" passes the first block (end 2), start becomes 3 and the caret
    // lands at 2 in the second. Offset 2 stays at the end of the first. The last block takes
    // whatever lies beyond.
    for (; index + 1 < m_state.count(); ++index) {
        const qsizetype end = start + m_state.entry(index).text().size();
        if (selection.extent <= end)
            break;
        start = end + 1;
    }
    BlockController &block = m_state.entry(index);
    const qsizetype size = block.text().size();
    // A selection stays within one block, so a base that lies in another is cut to this block's
    // edge.
    block.setSelection({std::clamp<qsizetype>(selection.base - start, 0, size),
                        std::clamp<qsizetype>(selection.extent - start, 0, size)});
    apply(m_state.select(index));
    // Looked up after apply(), which may have replaced the rows.
    if (BlockTextField *field = textField(index); field && focus)
        field->setFocus(Qt::OtherFocusReason);
}

void RichNoteEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_autofocus)
        return;
    // Cleared on the first show, so that showing the editor again, as after reading aloud, does
    // not pull the focus to the first block.
    m_autofocus = false;
    if (BlockTextField *first = textField(0))
        first->setFocus(Qt::OtherFocusReason);
}

// List items and plain text share one row type, so an item that turns into text keeps its field,
// and the focus in it, through redraw().
RichNoteEditor::RowType RichNoteEditor::rowTypeOf(BlockKind kind)
{
    switch (kind) {
    case BlockKind::Image:
        return RowType::Image;
    case BlockKind::Audio:
        return RowType::Audio;
    default:
        return RowType::Text;
    }
}

// The handlers capture the controller and not an index: rows shift as blocks come and go, so the
// index is looked up when a signal arrives.
RichNoteEditor::Row RichNoteEditor::makeRow(BlockController *block)
{
    Row row{.block = block, .type = rowTypeOf(block->kind), .widget = new QWidget(this)};
    switch (row.type) {
    case RowType::Text: {
        auto *line = new QHBoxLayout(row.widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        row.marker = new BlockMarker(row.widget);
        row.field = new BlockTextField(block, row.widget);
        line->addWidget(row.marker, 0, Qt::AlignTop);
        line->addWidget(row.field, 1, Qt::AlignTop);
        row.field->installEventFilter(this);
        // Mouse presses arrive at the viewport, keys and focus at the field itself, so both are
        // watched.
        row.field->viewport()->installEventFilter(this);
        connect(row.field, &BlockTextField::textEdited, this, [this, block] { onTextEdited(block); });
        connect(row.marker, &BlockMarker::toggleRequested, this,
                [this, block] { apply(m_state.toggleTodo(m_state.indexOf(block))); });
        break;
    }
    case RowType::Image: {
        auto *box = new QVBoxLayout(row.widget);
        box->setContentsMargins(0, _mediaSpacing, 0, _mediaSpacing);
        row.image = new ImageBlock(block, row.widget);
        box->addWidget(row.image);
        connect(row.image, &ImageBlock::tapped, this,
                [this, block] { apply(m_state.toggleSelected(m_state.indexOf(block))); });
        connect(row.image, &ImageBlock::scaleRequested, this,
                [this, block](double factor) { apply(m_state.scale(m_state.indexOf(block), factor)); });
        connect(row.image, &ImageBlock::deleteRequested, this, [this, block] { apply(m_state.removeEntry(block)); });
        break;
    }
    case RowType::Audio: {
        auto *line = new QHBoxLayout(row.widget);
        line->setContentsMargins(0, _mediaSpacing, 0, _mediaSpacing);
        if (!block->audio.isEmpty()) {
            row.pill = new AudioPlayPill(block->audio, block->audioMs, true, row.widget);
            line->addWidget(row.pill);
        }
        line->addStretch(1);
        break;
    }
    }
    return row;
}

// Cuts a row off from the state without deleting it. In redraw() the widget lives on until
// deleteLater() takes effect, while its controller may already be out of the document, so no
// filter or signal may lead back here.
void RichNoteEditor::releaseRow(Row &row)
{
    if (row.field) {
        row.field->removeEventFilter(this);
        row.field->viewport()->removeEventFilter(this);
        disconnect(row.field, nullptr, this, nullptr);
        row.field->detach();
    }
    if (row.marker)
        disconnect(row.marker, nullptr, this, nullptr);
    if (row.image) {
        disconnect(row.image, nullptr, this, nullptr);
        row.image->detach();
    }
    // Hiding the focused field would hand the focus to whichever field comes
    // next; the editor keeps it until the block that should have it is shown.
    if (row.widget->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

// An index outside the rows gives nullptr, so callers can pass selectedIndex() when it is -1 for
// no selection.
const RichNoteEditor::Row *RichNoteEditor::rowAt(int index) const
{
    if (index < 0 || size_t(index) >= m_rows.size())
        return nullptr;
    return &m_rows[size_t(index)];
}

BlockTextField *RichNoteEditor::fieldOf(QObject *watched) const
{
    if (auto *field = qobject_cast<BlockTextField *>(watched))
        return field;
    return watched ? qobject_cast<BlockTextField *>(watched->parent()) : nullptr;
}

void RichNoteEditor::redraw()
{
    QScopedValueRollback guard(m_redrawing, true);
    std::vector<Row> rows;
    rows.reserve(size_t(m_state.count()));
    for (int i = 0; i < m_state.count(); ++i) {
        BlockController *block = &m_state.entry(i);
        // A row is reused when it shows the same controller and the block still needs the same row
        // type. Taking it over nulls the old entry's widget, which tells the loop below to leave
        // it alone.
        const auto kept = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &row) {
            return row.widget && row.block == block && row.type == rowTypeOf(block->kind);
        });
        if (kept != m_rows.end()) {
            rows.push_back(*kept);
            kept->widget = nullptr;
        } else {
            rows.push_back(makeRow(block));
        }
    }
    for (Row &gone : m_rows) {
        if (!gone.widget)
            continue;
        releaseRow(gone);
        gone.widget->hide();
        m_column->removeWidget(gone.widget);
        // This may run inside an event of the very field being dropped, as when Backspace merges
        // its block away, so deletion waits for the event loop.
        gone.widget->deleteLater();
    }
    // With the kept widgets taken out too, just the stretch is left, and inserting at 0, 1, 2
    // gives the order of the state.
    for (const Row &row : rows)
        m_column->removeWidget(row.widget);
    for (size_t i = 0; i < rows.size(); ++i)
        m_column->insertWidget(int(i), rows[i].widget);
    m_rows = std::move(rows);

    const QList<int> numbers = m_state.orderedNumbers();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Row &row = m_rows[size_t(i)];
        const BlockController &block = *row.block;
        switch (row.type) {
        case RowType::Text:
            row.marker->setVisible(isListBlockKind(block.kind));
            row.marker->setMarker(block.kind, block.checked, numbers.at(i));
            row.field->setHintShown(m_state.showsHint(i));
            row.field->refreshStyle();
            break;
        case RowType::Image:
            row.image->setSelected(i == m_state.selectedIndex());
            row.image->refresh();
            break;
        case RowType::Audio:
            break;
        }
        // An audio block without a recording takes no space.
        row.widget->setVisible(row.type != RowType::Audio || row.pill);
    }
}

// Typing a plain letter sets just the edited flag, so it causes no redraw. A redraw without a
// focus target still needs afterFrame(), which has the removed controllers disposed of.
void RichNoteEditor::apply(const EditorChange &change)
{
    if (change.redraw)
        redraw();
    if (change.edited)
        Q_EMIT edited();
    if (change.redraw || change.focus)
        afterFrame(change.focus, change.caret);
}

void RichNoteEditor::afterFrame(BlockController *focus, qsizetype caret)
{
    // Focus moves wait for the new layout. Removed controllers outlive the
    // widgets that showed them and every pending step that may name them.
    ++m_pendingFrames;
    QTimer::singleShot(0, this, [this, focus, caret] {
        // A later change may have removed the block by now; indexOf() then gives -1 and the focus
        // stays put. The text may also have become shorter, hence the cut of the caret below.
        const int index = focus ? m_state.indexOf(focus) : -1;
        if (index >= 0 && isVisible()) {
            focus->setSelection(TextSelection::collapsed(std::min(caret, focus->text().size())));
            if (BlockTextField *field = textField(index))
                field->setFocus(Qt::OtherFocusReason);
            else
                setFocus(Qt::OtherFocusReason);
        }
        // Two changes in a row make the count 2: the first step lowers it to 1 and frees nothing,
        // the second reaches 0 and disposes of the removed controllers.
        if (--m_pendingFrames == 0)
            m_state.disposeRemoved();
    });
}

void RichNoteEditor::onTextEdited(BlockController *block)
{
    apply(m_state.onChanged(m_state.indexOf(block)));
}

void RichNoteEditor::onFocused(BlockController *block)
{
    const int index = m_state.indexOf(block);
    // select() stores the index unchecked, and -1 would clear the selection.
    if (index >= 0)
        apply(m_state.select(index));
}
