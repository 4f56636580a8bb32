/*
 * Carries the editors' changes to the notes store and then refreshes the home screen. The writing
 * coroutines share one path: await the store, ask the ScreenGuard whether the home state still
 * exists, then reload it or toast. The saves and upgradeToDoc() let a store exception pass to
 * whoever awaits them, while assignNoteProject() and toggleMainDoc() turn an AppError into a
 * toast.
 */
#include "app/ui/desktop/editor_pane_actions.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/local_doc_linker.h"
#include "app/data/markdown_convert.h"
#include "app/data/notes_db.h"
#include "app/ui/desktop/desktop_home_state.h"
#include "app/ui/export_dialog.h"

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

} // namespace

// The state is held by a QPointer, which turns null when it is destroyed, but the store by a plain
// pointer that jobs use later: the store must outlive every task and job made here.
EditorPaneActions::EditorPaneActions(DesktopHomeState &state)
    : m_state(&state)
    , m_db(&state.db())
{
}

bool EditorPaneActions::isShown() const
{
    return !m_state.isNull();
}

QCoro::Task<> EditorPaneActions::saveMemo(qint64 noteId, NoteDoc doc)
{
    // Not a coroutine itself: it copies what the save needs out of this object and returns the
    // static coroutine's task, so nothing reads this object after a wait.
    return _saveMemo(m_db, ScreenGuard(m_state.data()), noteId, std::move(doc));
}

QCoro::Task<> EditorPaneActions::_saveMemo(NotesDb *db, ScreenGuard<DesktopHomeState> screen, qint64 noteId,
                                           NoteDoc doc)
{
    co_await db->updateContent(noteId, doc.join(true), doc);
    // Asked after the wait, since the home state may be destroyed during it. When the store
    // throws, this point is not reached and no reload starts.
    if (DesktopHomeState *state = screen.get())
        state->reload(true);
}

QCoro::Task<> EditorPaneActions::saveMarkdown(Note note, QString markdown, NoteKind kind)
{
    return _saveMarkdown(m_db, ScreenGuard(m_state.data()), std::move(note), std::move(markdown), kind);
}

QCoro::Task<> EditorPaneActions::_saveMarkdown(NotesDb *db, ScreenGuard<DesktopHomeState> screen, Note note,
                                               QString markdown, NoteKind kind)
{
    // The store comes first: if it throws, the linked file is left alone and cannot run ahead of
    // the note.
    co_await db->saveMarkdown(note.id, markdown, kind);
    // A linked file follows its note; a failure to write it is not the
    // note's failure.
    co_await LocalDocLinker::writeBackLinkedDoc(*db, note, markdown);
    if (DesktopHomeState *state = screen.get())
        state->reload(true);
}

Autosave::Job EditorPaneActions::memoSaveJob(qint64 noteId, const NoteDoc &doc)
{
    // Captures copies and no this, so the job can outlive the editor. Each run copies the captures
    // again into the coroutine's parameters, so a running save does not depend on the job object
    // staying alive.
    return
        [db = m_db, screen = ScreenGuard(m_state.data()), noteId, doc] { return _saveMemo(db, screen, noteId, doc); };
}

Autosave::Job EditorPaneActions::markdownSaveJob(const Note &note, const QString &markdown, NoteKind kind)
{
    return [db = m_db, screen = ScreenGuard(m_state.data()), note, markdown, kind] {
        return _saveMarkdown(db, screen, note, markdown, kind);
    };
}

QCoro::Task<> EditorPaneActions::upgradeToDoc(Note note)
{
    ScreenGuard screen(m_state.data());
    co_await m_db->upgradeToDoc(note);
    if (DesktopHomeState *state = screen.get())
        co_await state->reload(true);
}

QCoro::Task<> EditorPaneActions::assignNoteProject(Note note, std::optional<QString> uuid)
{
    ScreenGuard screen(m_state.data());
    NotesDb *db = m_db;
    // The lists are read straight from the state below, so it has to exist here; later steps ask
    // the guard again.
    if (!screen)
        co_return;
    // No uuid and a blank one both become the empty string, which stands for no Space.
    const QString target = trimText(uuid.value_or(QString()));
    // A copy of the Space the note is in now, because the home lists may be replaced during the
    // waits below. It stays empty when the note has no Space or the lists do not hold it.
    std::optional<Project> old;
    for (const Project &project : m_state->lists().projects()) {
        if (!note.projectUuid.isEmpty() && project.uuid == note.projectUuid)
            old = project;
    }
    // Carried out of the handler so that success and failure pass the same guard check below; C++
    // allows no co_await inside a handler.
    std::optional<QString> failure;
    try {
        if (!target.isEmpty()) {
            // The menu was built at the last reload; the Space may have gone
            // since, and a note in a Space nobody can open would be lost.
            const std::optional<Project> live = co_await db->projectByUuid(target);
            if (!live)
                throw _missingSpace();
        }
        // Moving the main document of Space A to B clears A's mark first; moving it from A to A
        // clears nothing. With this order, a failing move leaves the note in A without the mark,
        // rather than A naming a document that is no longer in it.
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
    if (!state)
        co_return;
    if (failure)
        state->toast(*failure);
    else
        co_await state->reload(true);
}

QCoro::Task<> EditorPaneActions::toggleMainDoc(Note note, Project project)
{
    ScreenGuard screen(m_state.data());
    // Decided before the update from the Space as passed in, and used again for the closing toast.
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
        failure = error.message();
    }
    DesktopHomeState *state = screen.get();
    if (!state)
        co_return;
    if (failure) {
        state->toast(*failure);
        co_return;
    }
    co_await state->reload(true);
    // The reload was another wait, so the earlier pointer may be stale and is fetched anew.
    if ((state = screen.get()))
        state->toast(wasMain ? trPair(u"已取消空间主文档"_s, u"Unset as main doc"_s)
                             : _mainDocSetMessage(project.name));
}

void EditorPaneActions::reload()
{
    if (isShown())
        m_state->reload(true);
}

QCoro::Task<> EditorPaneActions::exportDocument(QWidget *parent, Note note, QString markdown)
{
    QString title = markdownTitle(markdown).trimmed();
    if (title.isEmpty())
        title = note.title;
    co_await showExportDialog(parent, markdown, title, failureReporter());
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

void EditorPaneActions::speakText(const QString &text, const QString &noteUuid)
{
    Q_UNUSED(noteUuid);
    if (trimText(text).isEmpty()) {
        toast(trPair(u"这条没有可朗读的文字"_s, u"No text to read aloud"_s));
        return;
    }
    toast(trPair(u"朗读功能暂不可用"_s, u"Read aloud is not available yet"_s));
}

std::function<void(const QString &)> EditorPaneActions::failureReporter() const
{
    // Holds the guard instead of this, so calling it after these actions are gone does nothing
    // worse than drop the message.
    return [screen = ScreenGuard(m_state.data())](const QString &message) {
        if (DesktopHomeState *state = screen.get())
            state->toast(message);
    };
}
