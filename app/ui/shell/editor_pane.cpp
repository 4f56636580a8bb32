/*
 * Keeps the editor on show in step with the note selected in the home state. Every change of that
 * state runs refresh, which compares the selected note's uuid and kind with those remembered for
 * the current editor, then either hands it fresh inputs or disposes of it and builds another. The
 * placeholder stays in the stack all along and comes back to the front when nothing is selected.
 * Replacing, deselecting and destruction all tear the editor down through _dropEditor, so a new
 * way of losing the editor belongs there too.
 */
#include "app/ui/shell/editor_pane.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/ui/theme/pal.h"
#include "app/voice/voice_service.h"

#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

namespace {

EditorInputs _inputsFor(const DesktopHomeState &state, const Note &note)
{
    EditorInputs inputs;
    inputs.note = note;
    inputs.fullscreen = state.modes().fullscreen();
    inputs.projects = state.lists().projects();
    // The project stays unset both for a note without one and for a note whose project is not in
    // the list.
    if (!note.projectUuid.isEmpty()) {
        for (const Project &project : inputs.projects) {
            if (project.uuid == note.projectUuid)
                inputs.project = project;
        }
    }
    // The first test guards the second: without a project there is nothing to read mainDocUuid
    // from.
    inputs.isMainDoc = inputs.project && inputs.project->mainDocUuid == note.uuid;
    return inputs;
}

} // namespace

EditorPane::EditorPane(DesktopHomeState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_actions(std::make_shared<EditorPaneActions>(state))
{
    // It paints every pixel of its page: what lies behind is not painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_stack = new QStackedLayout(this);
    m_placeholder = new QLabel(this);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    QFont hint = m_placeholder->font();
    hint.setPixelSize(14);
    m_placeholder->setFont(hint);
    m_stack->addWidget(m_placeholder);
    connect(&state, &DesktopHomeState::changed, this, &EditorPane::refresh);
    rebuild();
    refresh();
}

EditorPane::~EditorPane()
{
    // Reading has to stop first, as _dropEditor clears the uuid by which the reading is
    // recognised.
    _stopReadingShownNote();
    _dropEditor();
}

void EditorPane::hideEvent(QHideEvent *event)
{
    // A minimised window hides nothing from the user's point of view.
    if (!event->spontaneous())
        _stopReadingShownNote();
    QWidget::hideEvent(event);
}

void EditorPane::_stopReadingShownNote()
{
    VoiceService &voice = VoiceService::instance();
    // Reading of a note other than the one shown here goes on.
    if (m_editor && voice.isReading(m_editorUuid))
        voice.stop();
}

QString EditorPane::placeholderText() const
{
    return trPair(u"选一条笔记，或者按 Ctrl+N 新建"_s, u"Select a note, or press Ctrl+N to create one"_s);
}

void EditorPane::_dropEditor()
{
    if (!m_editor)
        return;
    // The members are emptied before dispose, so a nested call arriving while the editor saves
    // returns at the check above instead of disposing of it twice.
    PaneEditor *editor = m_editor;
    m_editor = nullptr;
    m_editorUuid.clear();
    editor->dispose();
    m_stack->removeWidget(editor);
    editor->hide();
    // The change that leads here may come from inside one of the editor's
    // own events.
    editor->deleteLater();
}

QCoro::Task<> EditorPane::upgradeToDoc(Note note)
{
    // The cast gives null without an editor or for another kind, so this path is taken just for a
    // memo that is open here.
    if (auto *memo = qobject_cast<MemoEditorPane *>(m_editor.data()); memo && m_editorUuid == note.uuid) {
        co_await memo->convertToArticle();
        co_return;
    }
    // The job and this coroutine hold their own share of the actions, so both can finish after the
    // pane is gone.
    std::shared_ptr<EditorPaneActions> actions = m_actions;
    auto job = [actions, note] { return actions->upgradeToDoc(note); };
    try {
        co_await actions->saveQueue()->run(note.uuid, std::move(job));
    } catch (const std::exception &error) {
        // The memo stays a memo.
        qCWarning(lcUi) << "converting a memo to a document failed:" << error.what();
    }
}

void EditorPane::refresh()
{
    if (!m_state)
        return;
    const std::optional<Note> &selected = m_state->lists().selectedNote();
    // This must run while m_editorUuid still names the old note. It also ends the reading when the
    // editor is kept but moves on to a conflict copy.
    if (!selected || selected->uuid != m_editorUuid)
        _stopReadingShownNote();
    if (!selected) {
        _dropEditor();
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    const EditorInputs inputs = _inputsFor(*m_state, *selected);
    // An editor whose edits went into a conflict copy goes on as the copy's.
    if (m_editor && (m_editorUuid == selected->uuid || m_editor->note().uuid == selected->uuid) &&
        m_editorKind == selected->kind) {
        // With an editor opened for note A whose note is now copy B, selecting B keeps the editor
        // and makes B the remembered uuid. A matching uuid with a different kind does not get here
        // and gets a new editor.
        m_editorUuid = selected->uuid;
        m_editor->setInputs(inputs);
        return;
    }
    _dropEditor();
    PaneEditor *editor = nullptr;
    if (selected->kind == NoteKind::Memo)
        editor = new MemoEditorPane(inputs, m_actions, this);
    else if (selected->kind == NoteKind::Doc)
        editor = new DocEditor(inputs, m_actions, this);
    else
        editor = new MindMapEditor(inputs, m_actions, this);
    m_editor = editor;
    m_editorUuid = selected->uuid;
    m_editorKind = selected->kind;
    m_stack->addWidget(editor);
    m_stack->setCurrentWidget(editor);
}

void EditorPane::rebuild()
{
    // Colour and text are read at this moment, so a change of theme or language shows after
    // another call.
    QPalette palette = m_placeholder->palette();
    palette.setColor(QPalette::WindowText, Pal::dim());
    m_placeholder->setPalette(palette);
    m_placeholder->setText(placeholderText());
    update();
}

void EditorPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Pal::page());
}
