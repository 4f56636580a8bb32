/*
 * Carries out the note list's commands: each changes the store or the home state, then usually
 * reloads so the lists show the result. The coroutines can outlast the screen, so they create a
 * ScreenGuard before the first wait and ask it for the object again after a wait before touching
 * members. Commands that open a note select it before the reload, which then keeps it, and
 * afterwards swap in the record the reload read.
 */
#include "app/ui/home/note_list_actions.h"

#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/trash_store.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/home/note_list_rules.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/screen_guard.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QWidget>

NoteListActions::NoteListActions(DesktopHomeState &state, QWidget *dialogParent, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_dialogParent(dialogParent)
    , m_searchTimer(Clock::instance().createTimer())
{
}

NoteListActions::~NoteListActions() = default;

bool NoteListActions::isShown() const
{
    return !m_state.isNull();
}

void NoteListActions::_selectVisibleOr(const Note &fallback)
{
    // Prefers the record just read over the caller's older copy, which remains the choice when the
    // reload did not read the note.
    m_state->selectNote(m_state->lists().visibleNote(fallback.uuid).value_or(fallback));
}

void NoteListActions::search(const QString &text)
{
    m_searchTimer->start(searchDebounceMs, [this, text] {
        // The state may be gone by the time the delay ends.
        if (!isShown())
            return;
        // setQuery() does not reload, so the reload has to follow it.
        m_state->setQuery(text);
        m_state->reload(true);
    });
}

QCoro::Task<> NoteListActions::togglePin(Note note)
{
    ScreenGuard guard(this);
    // The new value is the opposite of the passed copy's flag, not of what the store holds now.
    co_await m_state->db().setPinned(note.id, !note.pinned);
    if (NoteListActions *self = guard.get())
        co_await self->m_state->reload(true);
}

QCoro::Task<> NoteListActions::deleteNote(Note note)
{
    ScreenGuard guard(this);
    ConfirmDialogSpec spec;
    spec.title = trPair(QString::fromUtf8("删除这篇？"), QString::fromUtf8("Delete this note?"));
    spec.body = NoteListRules::deleteConfirmBody(note);
    spec.actionText = L10n::deleteWord();
    spec.danger = true;
    const bool confirmed = co_await showConfirmDialog(m_dialogParent, spec);
    // The dialog can stay open for long, so both the answer and the screen's survival are checked
    // before anything is deleted.
    NoteListActions *self = guard.get();
    if (!confirmed || !self)
        co_return;
    co_await TrashStore::deleteNote(self->m_state->db(), note);
    self = guard.get();
    if (!self)
        co_return;
    DesktopHomeState *state = self->m_state;
    // Checked after the deletion, so a selection changed while the dialog was open counts.
    const bool wasSelected = state->lists().selectedNote() && state->lists().selectedNote()->uuid == note.uuid;
    if (wasSelected)
        state->selectNote(std::nullopt);
    // If the deleted note was open, reload(false) selects the first note; otherwise the open note
    // is kept.
    co_await state->reload(!wasSelected);
}

QCoro::Task<> NoteListActions::openNoteByUuid(QString uuid)
{
    ScreenGuard guard(this);
    const std::optional<Note> found = co_await m_state->db().findByUuid(uuid);
    NoteListActions *self = guard.get();
    if (!self)
        co_return;
    DesktopHomeState *state = self->m_state;
    // A note in the trash is still found by uuid, so deletedAt is tested as well.
    if (!found || found->deletedAt) {
        state->toast(trPair(QString::fromUtf8("原笔记已不存在"), QString::fromUtf8("Original note no longer exists")));
        co_return;
    }
    // Choosing no kind clears the Space and the memory scene as well.
    state->setKindFilter(std::nullopt);
    // Selected before the reload, which keeps the note open even if the list does not hold it.
    state->selectNote(*found);
    co_await state->reload(true);
    if ((self = guard.get()))
        self->_selectVisibleOr(*found);
}

QCoro::Task<> NoteListActions::select(Note note)
{
    ScreenGuard guard(this);
    m_state->clearListFilters();
    Q_EMIT searchCleared();
    // Cancelled after the signal, so a search started by a directly connected receiver is dropped
    // along with one already waiting; either would set a query again.
    m_searchTimer->cancel();
    // Shows the progress indicator until apply() ends the loading state.
    m_state->setLoading(true);
    // Kept through the reload, the note comes back as the list reads it when
    // the list holds it, wherever its row lies.
    m_state->selectNote(note);
    co_await m_state->reload(true);
    if (NoteListActions *self = guard.get())
        self->_selectVisibleOr(note);
}

void NoteListActions::copyWorkspacePath(const QString &path)
{
    QGuiApplication::clipboard()->setText(path);
    m_state->toast(trPair(QStringLiteral("已复制路径"), QStringLiteral("Path copied")));
}

void NoteListActions::openWorkspaceFolder(const QString &path)
{
    // Checked first to give a missing folder its own message; a path to a plain file is refused
    // here too.
    if (!QFileInfo(path).isDir()) {
        m_state->toast(trPair(QStringLiteral("本地目录不存在："), QStringLiteral("Local folder does not exist: ")) +
                       path);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        m_state->toast(trPair(QStringLiteral("打不开目录："), QStringLiteral("Failed to open folder: ")) +
                       trPair(QStringLiteral("没有可以打开它的程序"), QStringLiteral("no application can open it")));
    }
}
