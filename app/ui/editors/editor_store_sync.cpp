#include "app/ui/editors/editor_store_sync.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/kept_copies.h"
#include "app/ui/editors/save_queue.h"

namespace {

// The note, and the copy the sync kept of its version on this device, if
// it kept one since the last look.
struct Stored {
    std::optional<Note> note;
    std::optional<Note> kept;
};

QCoro::Task<> _readNote(NotesDb *db, QString uuid, std::shared_ptr<Stored> into)
{
    into->note = co_await db->findByUuid(uuid);
    if (const std::optional<QString> copy = KeptCopies::instance().take(uuid))
        into->kept = co_await db->findByUuid(*copy);
}

} // namespace

EditorStoreSync::EditorStoreSync(NotesDb &db, std::shared_ptr<SaveQueue> queue, Autosave &autosave,
                                 const Note &note, QString shown, Hooks hooks)
    : m_db(&db)
    , m_queue(std::move(queue))
    , m_autosave(autosave)
    , m_lane(note.uuid)
    , m_note(note)
    , m_line(std::make_shared<EditorSaveLine>(EditorSaveLine{note.id, storedVersion(note), std::move(shown)}))
    , m_hooks(std::move(hooks))
{
}

EditorStoreSync::~EditorStoreSync() = default;

QString EditorStoreSync::shownOf(const NoteEdit &edit)
{
    return edit.kind == NoteKind::Memo ? edit.doc.encode() : edit.markdown;
}

bool EditorStoreSync::isClean() const
{
    return m_hooks.shown() == m_line->text && !m_autosave.hasPending() && !m_autosave.isSaving();
}

void EditorStoreSync::edited(std::optional<NoteEdit> edit)
{
    // A save in flight may store another text: only without one does an
    // edit equal to what is stored need no save.
    if (!edit || (shownOf(*edit) == m_line->text && !m_autosave.isSaving())) {
        m_autosave.edited(Autosave::Job());
        return;
    }
    m_autosave.edited([db = m_db, line = m_line, note = m_note, edit = std::move(*edit),
                       afterSave = m_hooks.afterSave, alive = std::weak_ptr<Alive>(m_alive), self = this] {
        return _save(db, line, note, edit, afterSave, alive, self);
    });
}

QCoro::Task<> EditorStoreSync::_save(NotesDb *db, std::shared_ptr<EditorSaveLine> line, Note note, NoteEdit edit,
                                     AfterSave afterSave, std::weak_ptr<Alive> alive, EditorStoreSync *self)
{
    const bool intoNote = line->noteId == note.id;
    const SavedOver saved = co_await saveNoteOver(*db, line->noteId, line->base, edit);
    if (saved.copy)
        line->noteId = saved.copy->id;
    line->base = saved.version;
    line->text = shownOf(edit);
    // The editor goes on with what the user typed, now in the copy.
    if (saved.copy && !alive.expired())
        self->_follow(*saved.copy);
    if (afterSave)
        co_await afterSave(note, edit, intoNote && !saved.copy, saved.copy);
}

void EditorStoreSync::_follow(const Note &copy)
{
    if (m_note.uuid == copy.uuid)
        return;
    m_note = copy;
    if (m_hooks.moved)
        m_hooks.moved(copy);
}

void EditorStoreSync::noteArrived(const Note &note)
{
    m_note = note;
    // A record that differs from what the line knows may be another
    // device's version, or only a reload that read the store before the
    // last save: the store, read after the saves, tells.
    if (storedVersion(note) != m_line->base)
        catchUp();
}

QCoro::Task<> EditorStoreSync::catchUp()
{
    const std::weak_ptr<Alive> alive = m_alive;
    auto stored = std::make_shared<Stored>();
    NotesDb *db = m_db;
    const QString uuid = m_note.uuid;
    auto read = [db, uuid, stored] { return _readNote(db, uuid, stored); };
    try {
        // Behind the saves of the note, so they are in what is read.
        co_await m_queue->run(m_lane, std::move(read));
    } catch (const AppError &error) {
        qCWarning(lcUi) << "Reading" << uuid << "again failed:" << error.message();
        co_return;
    }
    if (alive.expired() || !stored->note || stored->note->deletedAt)
        co_return;
    const Note &note = *stored->note;
    // Nothing new, or the editor went on with a copy of its edits while the
    // note was read.
    if (m_line->noteId != note.id || storedVersion(note) == m_line->base)
        co_return;
    // The sync kept the version this editor works on as a copy before
    // another device's version replaced it: the editor goes on with the
    // copy, and so does what waits to be saved.
    if (const std::optional<Note> &kept = stored->kept;
        kept && !kept->deletedAt && storedVersion(*kept) == m_line->base) {
        m_line->noteId = kept->id;
        _follow(*kept);
        co_return;
    }
    // Edits of its own are not thrown away: their save finds the change
    // and keeps them as a copy, which the editor then goes on with.
    if (!isClean())
        co_return;
    m_note = note;
    const QString shown = m_hooks.take(note);
    m_line = std::make_shared<EditorSaveLine>(EditorSaveLine{note.id, storedVersion(note), shown});
}
