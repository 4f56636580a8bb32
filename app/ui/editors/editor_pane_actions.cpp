/*
 * Runs the editors' requests against the store and the home screen. The coroutines that change
 * data share one shape: the database pointer and a ScreenGuard are taken before the first wait,
 * the store work runs, and then the guard is asked again for the home state, which may have closed
 * meanwhile; if so the action ends without a toast. Several catch an AppError, carry its message
 * out of the try block and toast it instead of reloading. After a wait no step may use this, so
 * the shared tails are static and get what they need as arguments.
 */
#include "app/ui/editors/editor_pane_actions.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/workspace/local_doc_linker.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/notes_db.h"
#include "app/data/memory/proposal_store.h"
#include "app/ui/home/note_list_actions.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/editors/doc_editor_texts.h"
#include "app/ui/editors/kept_copy_messages.h"
#include "app/ui/editors/note_memory_preset.h"
#include "app/ui/export/export_dialog.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/memory/memory_draft_writes.h"
#include "app/ui/memory/memory_item_dialog.h"
#include "app/ui/speech/model_banner_rules.h"
#include "app/ui/speech/model_download_prompt.h"
#include "app/voice/voice_service.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

InvalidArgumentError _missingSpace()
{
    return InvalidArgumentError(trPair(u"空间不存在"_s, u"Space does not exist"_s));
}

QString _mainDocSetMessage(const QString &name)
{
    return trPair(u"已设为「"_s + name + u"」主文档"_s, u"Set as main doc for \""_s + name + u"\""_s);
}

QString _restoredMessage()
{
    return trPair(u"已还原到合入前版本"_s, u"Restored to pre-merge version"_s);
}

} // namespace

// The database pointer is kept apart from m_state because store work goes on after the home state
// is gone; the database therefore has to outlive both.
EditorPaneActions::EditorPaneActions(DesktopHomeState &state)
    : m_state(&state)
    , m_db(&state.db())
{
}

bool EditorPaneActions::isShown() const
{
    return !m_state.isNull();
}

EditorStoreSync::AfterSave EditorPaneActions::afterSave() const
{
    return [db = m_db, screen = ScreenGuard(m_state.data())](Note note, NoteEdit edit, bool intoNote,
                                                               std::optional<Note> copy) {
        // Not itself a coroutine: it passes everything by value into a static one, whose frame
        // then owns the copies, so the function object may be destroyed while the task is waiting.
        return _afterSave(db, screen, std::move(note), std::move(edit), intoNote, std::move(copy));
    };
}

QCoro::Task<> EditorPaneActions::_afterSave(NotesDb *db, ScreenGuard<DesktopHomeState> screen, Note note,
                                            NoteEdit edit, bool intoNote, std::optional<Note> copy)
{
    // Only the note's own text goes to its linked file; a failure to write
    // it is not the note's failure.
    if (intoNote && edit.kind != NoteKind::Memo)
        co_await LocalDocLinker::writeBackLinkedDoc(*db, note, edit.markdown);
    DesktopHomeState *state = screen.get();
    if (!state)
        co_return;
    if (copy) {
        qCInfo(lcUi) << "note" << note.uuid << "changed elsewhere; the edit was kept as" << copy->uuid;
        state->toast(editorKeptCopyMessage(note, *copy), true);
    }
    // Started but not awaited, so the save that led here ends without waiting for the lists.
    state->reload(true);
}

QCoro::Task<> EditorPaneActions::saveExcerpt(Note paper, QString quote, QString comment)
{
    ScreenGuard screen(m_state.data());
    const QString text = DocEditorTexts::excerptMemo(quote, comment, paper.title);
    // Built before the wait: temporaries inside a co_await expression are
    // not safe with this compiler.
    std::optional<QString> space;
    if (!paper.projectUuid.isEmpty())
        space = paper.projectUuid;
    std::optional<QString> failure;
    try {
        co_await m_db->insert(text, std::nullopt, space);
    } catch (const AppError &error) {
        qCWarning(lcUi) << "Keeping an excerpt of" << paper.uuid << "failed:" << error.message();
        failure = error.message();
    }
    DesktopHomeState *state = screen.get();
    if (!state)
        co_return;
    if (failure) {
        state->toast(trPair(u"摘录失败："_s, u"Excerpt failed: "_s) + *failure);
        co_return;
    }
    state->reload(true);
    state->toast(trPair(u"已摘录为闪念"_s, u"Saved to Shining"_s));
}

QCoro::Task<> EditorPaneActions::exportDocument(QWidget *parent, QString markdown, QString title)
{
    if (m_exportHandler) {
        co_await m_exportHandler(parent, std::move(markdown), std::move(title));
        co_return;
    }
    co_await showExportDialog(parent, markdown, title, failureReporter());
}

QCoro::Task<> EditorPaneActions::upgradeToDoc(Note note)
{
    ScreenGuard screen(m_state.data());
    // Nothing is caught here: if this throws, the lists are not reloaded and the exception reaches
    // whoever awaits the task.
    co_await m_db->upgradeToDoc(note);
    if (DesktopHomeState *state = screen.get())
        co_await state->reload(true);
}

QCoro::Task<bool> EditorPaneActions::assignNoteProject(Note note, std::optional<QString> uuid)
{
    ScreenGuard screen(m_state.data());
    NotesDb *db = m_db;
    if (!screen)
        co_return false;
    // No value, an empty string and blanks all end up as an empty target, which means no Space and
    // skips the check below.
    const QString target = trimText(uuid.value_or(QString()));
    std::optional<Project> old;
    // The old Space is copied from the home lists before any wait, while m_state may still be
    // used. When it is not among them, old stays empty and no main document is cleared.
    for (const Project &project : m_state->lists().projects()) {
        if (!note.projectUuid.isEmpty() && project.uuid == note.projectUuid)
            old = project;
    }
    std::optional<QString> failure;
    try {
        if (!target.isEmpty()) {
            // The menu was built at the last reload; the Space may have gone
            // since, and a note in a Space nobody can open would be lost.
            const std::optional<Project> live = co_await db->projectByUuid(target);
            if (!live)
                throw _missingSpace();
        }
        // Done before the move, so the Space does not name a main document that has already left
        // it. Choosing the same Space again (target equal to the old uuid) leaves its main
        // document alone.
        if (old && old->uuid != target && old->mainDocUuid == note.uuid) {
            ProjectUpdate clear;
            clear.clearMainDoc = true;
            co_await db->updateProject(old->uuid, clear);
        }
        co_await db->setNoteProject(note.id, target);
    } catch (const AppError &error) {
        failure = error.message();
    }
    DesktopHomeState *state = screen.get();
    // With the screen gone nobody can be told, but the result still says whether the move was
    // stored.
    if (!state)
        co_return !failure;
    if (failure) {
        state->toast(*failure);
        co_return false;
    }
    co_await state->reload(true);
    co_return true;
}

QCoro::Task<> EditorPaneActions::toggleMainDoc(Note note, Project project)
{
    ScreenGuard screen(m_state.data());
    // Decided from the caller's copies, not from a fresh read; the same flag picks the message
    // later, so the toast matches what was written.
    const bool wasMain = project.mainDocUuid == note.uuid;
    ProjectUpdate change;
    if (wasMain)
        change.clearMainDoc = true;
    else
        change.mainDocUuid = note.uuid;
    std::optional<QString> failure;
    try {
        co_await m_db->updateProject(project.uuid, change);
    } catch (const AppError &error) {
        // A co_await is not allowed in a catch block, so the message is carried out of it to the
        // awaited report below.
        failure = error.message();
    }
    const QString message =
        wasMain ? trPair(u"已取消空间主文档"_s, u"Unset as main doc"_s) : _mainDocSetMessage(project.name);
    co_await _reloadAndReport(screen, failure, message);
}

QCoro::Task<> EditorPaneActions::promoteNoteToMemory(QWidget *context, Note note)
{
    ScreenGuard screen(m_state.data());
    QPointer<QWidget> host(context);
    DesktopHomeState *state = screen.get();
    if (!state)
        co_return;
    // An empty list may only mean the lists are not loaded yet, so one reload is tried. It is a
    // wait, hence state is fetched again before use.
    if (state->lists().memoryScenes().isEmpty()) {
        co_await state->reload(true);
        state = screen.get();
        if (!state || state->lists().memoryScenes().isEmpty())
            co_return;
    }
    const QList<MemoryScene> scenes = state->lists().memoryScenes();
    const NoteMemoryPreset preset = noteMemoryPreset(note);
    MemoryItemDialogOptions options;
    options.initialKind = MemoryItemKind::Example;
    options.initialTitle = preset.title;
    options.initialContent = preset.content;
    options.dialogTitle = trPair(u"收入记忆场景"_s, u"Add to Memory Scene"_s);
    options.submitLabel = trPair(u"收入记忆"_s, u"Add to Memory"_s);
    // host turns null if the widget was destroyed during the reload above. The task is a named
    // local so that no temporaries stand in the co_await expression, as in saveExcerpt.
    QCoro::Task<std::optional<MemoryItemDraft>> asking = showMemoryItemDialog(host, scenes, std::move(options));
    const std::optional<MemoryItemDraft> draft = co_await asking;
    // No draft means the dialog ended without a card. The assignment also refreshes state, as the
    // dialog may have been open for long.
    if (!draft || !(state = screen.get()))
        co_return;
    NewMemoryItem item = MemoryDraftWrites::newItem(*draft);
    item.sourceNoteUuid = note.uuid;
    std::optional<QString> failure;
    try {
        QCoro::Task<MemoryItem> creating = MemoryStore::createMemoryItem(state->db(), std::move(item));
        co_await creating;
    } catch (const AppError &error) {
        failure = error.message();
    }
    if (!(state = screen.get()))
        co_return;
    if (failure) {
        state->toast(*failure);
        co_return;
    }
    co_await state->reload(true);
    if (!(state = screen.get()))
        co_return;
    // The name is looked up after the reload, so a scene renamed meanwhile shows its new name;
    // this default stays when the scene is no longer listed.
    QString name = L10n::memory();
    for (const MemoryScene &scene : state->lists().memoryScenes()) {
        if (scene.uuid == draft->sceneUuid)
            name = scene.name;
    }
    state->toast(trPair(u"已收入「"_s + name + u"」"_s, u"Added to \""_s + name + u"\""_s));
}

QCoro::Task<> EditorPaneActions::openNoteByUuid(QString uuid)
{
    if (!isShown())
        co_return;
    // opener lives in this coroutine's frame, so its task is awaited here; returning the task
    // directly would destroy opener while it is still running.
    NoteListActions opener(*m_state, nullptr);
    co_await opener.openNoteByUuid(uuid);
}

QCoro::Task<std::optional<Note>> EditorPaneActions::_restoreAndWriteBack(NotesDb *db, qint64 id)
{
    std::optional<Note> restored = co_await ProposalStore::restoreSnapshot(*db, id);
    // Written after the store has the restored note. Its content goes to the file, or its text
    // when the content is empty. An exception from either step passes to _restore.
    if (restored)
        co_await LocalDocLinker::writeBackLinkedDoc(*db, *restored,
                                                    restored->content.isEmpty() ? restored->text : restored->content);
    co_return restored;
}

QCoro::Task<> EditorPaneActions::_reloadAndReport(ScreenGuard<DesktopHomeState> screen,
                                                  std::optional<QString> failure, QString message)
{
    DesktopHomeState *state = screen.get();
    if (!state)
        co_return;
    if (failure) {
        state->toast(*failure);
        co_return;
    }
    // Reloaded first, so the toast appears over lists that already show the change; the guard is
    // asked again because the reload is a wait.
    co_await state->reload(true);
    if ((state = screen.get()))
        state->toast(message);
}

QCoro::Task<> EditorPaneActions::restoreLatestSnapshot(Note note)
{
    ScreenGuard screen(m_state.data());
    NotesDb *db = m_db;
    QList<NoteSnapshot> snapshots;
    std::optional<QString> failure;
    try {
        snapshots = co_await ProposalStore::listSnapshots(*db, note.uuid);
    } catch (const AppError &error) {
        failure = error.message();
    }
    DesktopHomeState *state = screen.get();
    if (!state)
        co_return;
    if (failure) {
        state->toast(*failure);
        co_return;
    }
    if (snapshots.isEmpty()) {
        state->toast(trPair(u"这篇文档还没有合入前快照"_s, u"No pre-merge snapshot for this document"_s));
        co_return;
    }
    // first() counts as the newest, so this relies on listSnapshots returning the newest first.
    co_await _restore(db, screen, snapshots.first().id);
}

QCoro::Task<> EditorPaneActions::restoreSnapshot(NoteSnapshot snapshot)
{
    // Forwards just the id: the static coroutine holds copies of all its arguments, so neither
    // snapshot nor this is needed once it waits.
    return _restore(m_db, ScreenGuard(m_state.data()), snapshot.id);
}

QCoro::Task<> EditorPaneActions::_restore(NotesDb *db, ScreenGuard<DesktopHomeState> screen, qint64 snapshotId)
{
    std::optional<QString> failure;
    try {
        // A snapshot whose note is gone restores nothing: saying "restored"
        // then would be a lie.
        if (!co_await _restoreAndWriteBack(db, snapshotId))
            failure = trPair(u"原笔记已不存在"_s, u"Original note no longer exists"_s);
    } catch (const AppError &error) {
        failure = error.message();
    }
    const QString message = _restoredMessage();
    co_await _reloadAndReport(screen, failure, message);
}

void EditorPaneActions::reload()
{
    if (isShown())
        m_state->reload(true);
}

void EditorPaneActions::toast(const QString &message)
{
    if (isShown())
        m_state->toast(message);
}

void EditorPaneActions::toggleFullscreen()
{
    if (isShown())
        m_state->toggleFullscreen();
}

void EditorPaneActions::selectNote(const Note &note)
{
    if (isShown())
        m_state->selectNote(note);
}

QCoro::Task<> EditorPaneActions::speakText(QWidget *context, QString text, QString noteUuid, bool toggleIfSame)
{
    VoiceService &voice = VoiceService::instance();
    // Checked before the text, so that a running reading can be stopped even when the note's text
    // has become empty.
    if (toggleIfSame && voice.isReading(noteUuid)) {
        co_await voice.stop();
        co_return;
    }
    const QString spoken = trimText(text);
    if (spoken.isEmpty()) {
        toast(trPair(u"这条没有可朗读的文字"_s, u"No text to read aloud"_s));
        co_return;
    }
    // This object may be gone after any wait: only these are used then.
    const QPointer<QWidget> view(context);
    const std::function<void(const QString &)> report = failureReporter();
    // Starts true, so a status that throws falls through to speak, whose own failure is then
    // reported.
    bool ready = true;
    std::optional<QString> folderProblem;
    try {
        const ModelStatus status = co_await voice.status();
        ready = status.ttsReady && status.lexiconReady;
        folderProblem = status.folderProblem;
    } catch (const std::exception &error) {
        // A status that cannot be read does not block reading.
        qCWarning(lcUi) << "reading the speech model status failed:" << error.what();
    }
    // Downloading cannot mend a models folder that cannot be had.
    if (folderProblem) {
        report(modelsFolderProblemText(*folderProblem));
        co_return;
    }
    if (!ready) {
        if (view)
            co_await showModelDownloadPrompt(view, ModelPack::Tts);
        co_return;
    }
    if (!view)
        co_return;
    try {
        QCoro::Task<> speaking = voice.speak(spoken, noteUuid);
        co_await std::move(speaking);
    } catch (const std::exception &error) {
        report(trPair(u"朗读失败："_s, u"Read aloud failed: "_s) + QString::fromUtf8(error.what()));
    }
}

std::function<void(const QString &)> EditorPaneActions::failureReporter() const
{
    // The guard is captured instead of this, so the function may outlive these actions; once the
    // home screen is gone the message is dropped.
    return [screen = ScreenGuard(m_state.data())](const QString &message) {
        if (DesktopHomeState *state = screen.get())
            state->toast(message);
    };
}
