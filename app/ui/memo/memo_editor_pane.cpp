#include "app/ui/memo/memo_editor_pane.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/editors/editor_icon_button.h"
#include "app/ui/markdown/note_doc_view.h"
#include "app/ui/editors/read_aloud_follower.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/memo/rich_note_editor.h"
#include "app/ui/editors/caret_height.h"
#include "app/ui/editors/text_carry.h"
#include "app/ui/widgets/screen_guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _columnWidth = 760;
// Spacers take what the column leaves: with these factors the column grows
// to its maximum first.
constexpr int _columnStretch = 1000;

} // namespace

MemoEditorPane::MemoEditorPane(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions, QWidget *parent)
    : PaneEditor(inputs, std::move(actions), parent)
    , m_autosave(autosaveDelayMs, inputs.note.uuid, m_actions->saveQueue())
{
    m_autosave.setOnStatusChanged([this] { showStatus(); });
    m_autosave.setFailureReporter(m_actions->failureReporter());

    m_convertButton = new EditorIconButton(EditorIconButton::Glyph::Document, this);
    connect(m_convertButton, &QAbstractButton::clicked, this, [this] { convertToArticle(); });
    m_header->addButton(m_fullscreenButton);
    m_header->addButton(m_speakButton);
    m_header->addButton(m_convertButton);

    m_editor = _newEditor(inputs.note.doc, true);
    m_store = std::make_unique<EditorStoreSync>(
        m_actions->db(), m_actions->saveQueue(), m_autosave, inputs.note, _shown(),
        EditorStoreSync::Hooks{.shown = [this] { return _shown(); },
                               .take =
                                   [this](const Note &note) {
                                       _takeVersion(note.doc);
                                       return _shown();
                                   },
                               .moved = [this](const Note &copy) { followCopy(copy); },
                               .afterSave = m_actions->afterSave()});

    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(40, 26, 40, 80);
    pageColumn->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    pageColumn->addLayout(m_row);
    pageColumn->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(page);
    // The pane's page colour shows through (setWidget turns filling on).
    page->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);

    m_centred = inputs.fullscreen;
    _placeColumn();
    rebuild();
}

QString MemoEditorPane::_shown() const
{
    return m_editor ? m_editor->doc().encode() : QString();
}

RichNoteEditor *MemoEditorPane::_newEditor(const NoteDoc &doc, bool autofocus)
{
    auto *editor = new RichNoteEditor(doc, autofocus);
    editor->setMaximumWidth(_columnWidth);
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(editor, &RichNoteEditor::edited, this, &MemoEditorPane::_onEdit);
    return editor;
}

void MemoEditorPane::_takeVersion(const NoteDoc &doc)
{
    const QString before = m_editor ? m_editor->flatText() : QString();
    const TextSelection selection =
        (m_editor ? m_editor->flatSelection() : std::nullopt).value_or(TextSelection::collapsed(0));
    const bool focused = m_editor && m_editor->isAncestorOf(QApplication::focusWidget());
    BlockTextField *field = m_editor ? m_editor->textField(m_editor->state().selectedIndex()) : nullptr;
    const std::optional<int> caretBefore = field ? caretHeight(*field, *m_scroll) : std::nullopt;

    RichNoteEditor *old = m_editor;
    m_editor = _newEditor(doc, false);
    if (old) {
        old->hide();
        // The old editor may be where the change that leads here began.
        old->deleteLater();
    }
    _placeColumn();
    if (m_reading)
        m_editor->hide();
    else
        m_editor->show();

    // The caret stays with the text it was in; the page scrolls so that it
    // stays at the same height.
    const TextCarry carry(before, m_editor->flatText());
    m_editor->setFlatSelection({carry.map(selection.base), carry.map(selection.extent)}, focused);
    if (BlockTextField *now = m_editor->textField(m_editor->state().selectedIndex()); now && caretBefore)
        keepCaretHeight(*now, *m_scroll, *caretBefore);
}

void MemoEditorPane::_placeColumn()
{
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item; // the editor itself stays
    if (m_centred)
        m_row->addStretch(1);
    m_row->addWidget(m_reading ? static_cast<QWidget *>(m_reading) : m_editor, _columnStretch, Qt::Alignment());
    m_row->addStretch(1);
}

NoteDocView *MemoEditorPane::readingView() const
{
    return m_reading;
}

void MemoEditorPane::readingChanged()
{
    const bool reading = isBeingRead();
    if (reading == bool(m_reading) || !m_editor)
        return;
    if (reading) {
        m_reading = new NoteDocView(m_editor->doc(), 15.5, 1.78);
        m_reading->setMaximumWidth(_columnWidth);
        m_reading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        ReadAloudFollower::follow(m_reading, note().uuid);
        m_editor->hide();
    } else {
        delete m_reading;
        m_editor->show();
    }
    _placeColumn();
}

void MemoEditorPane::_onEdit()
{
    if (!m_editor)
        return;
    NoteDoc doc = m_editor->doc();
    // A memo emptied completely keeps its last stored content.
    if (doc.isEmpty())
        m_store->edited(std::nullopt);
    else
        m_store->edited(NoteEdit{.kind = NoteKind::Memo, .doc = std::move(doc)});
}

QCoro::Task<> MemoEditorPane::convertToArticle()
{
    ScreenGuard<MemoEditorPane> guard(this);
    std::shared_ptr<EditorPaneActions> actions = m_actions;
    std::shared_ptr<SaveQueue> queue = actions->saveQueue();
    Note memo = m_inputs.note;
    if (m_editor && !m_editor->doc().isEmpty())
        memo.doc = m_editor->doc();
    co_await m_autosave.flush();
    // The store refused the save, which stays pending (the status says so):
    // the memo stays a memo, so no later retry of that memo save lands on
    // the document.
    if (MemoEditorPane *self = guard.get(); self && self->m_autosave.status().failed)
        co_return;
    // In the note's save lane: a save still running ends before the memo
    // turns into a document.
    auto job = [actions, memo] { return actions->upgradeToDoc(memo); };
    try {
        co_await queue->run(memo.uuid, std::move(job));
    } catch (const std::exception &error) {
        // Nothing changed; the memo stays a memo and stays open.
        qCWarning(lcUi) << "converting a memo to a document failed:" << error.what();
    }
}

void MemoEditorPane::dispose()
{
    m_autosave.close();
}

QString MemoEditorPane::statusText() const
{
    return memoStatusText(m_autosave.status());
}

void MemoEditorPane::inputsChanged()
{
    if (m_centred != m_inputs.fullscreen) {
        m_centred = m_inputs.fullscreen;
        _placeColumn();
    }
    m_store->noteArrived(m_inputs.note);
}

QString MemoEditorPane::speechText() const
{
    // The stored text: an edit younger than the autosave is not read yet.
    return note().text;
}

void MemoEditorPane::rebuild()
{
    PaneEditor::rebuild();
    m_convertButton->setLook(EditorIconButton::Glyph::Document, trPair(u"转成文章"_s, u"Convert to Article"_s));
}
