#include "app/ui/editors/editor_store_sync.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/data/store/notes_db.h"
#include "app/ui/editors/save_queue.h"

namespace {

QCoro::Task<> _readNote(NotesDb *db, QString uuid, std::shared_ptr<std::optional<Note>> into)
{
    *into = co_await db->findByUuid(uuid);
}

} // namespace

EditorStoreSync::EditorStoreSync(NotesDb &db, std::shared_ptr<SaveQueue> queue, Autosave &autosave,
                                 const Note &note, QString shown, Hooks hooks)
    : m_db(&db)
    , m_queue(std::move(queue))
    , m_autosave(autosave)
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
    if (afterSave)
        co_await afterSave(note, edit, intoNote && !saved.copy, saved.copy);
    // The editor takes the stored version its edits were kept beside.
    if (saved.copy && !alive.expired())
        self->catchUp();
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
    auto stored = std::make_shared<std::optional<Note>>();
    NotesDb *db = m_db;
    const QString uuid = m_note.uuid;
    auto read = [db, uuid, stored] { return _readNote(db, uuid, stored); };
    try {
        // Behind the saves of the note, so they are in what is read.
        co_await m_queue->run(uuid, std::move(read));
    } catch (const AppError &error) {
        qCWarning(lcUi) << "Reading" << uuid << "again failed:" << error.message();
        co_return;
    }
    if (alive.expired() || !*stored || (*stored)->deletedAt)
        co_return;
    const Note &note = **stored;
    const bool diverted = m_line->noteId != note.id;
    if (!diverted && storedVersion(note) == m_line->base)
        co_return;
    // Edits of its own are not thrown away: the next save finds the change
    // and keeps them as a copy, which brings the editor back here.
    if (!diverted && !isClean())
        co_return;
    // What is still pending of the old line goes where the line went.
    m_autosave.flush();
    m_note = note;
    const QString shown = m_hooks.take(note);
    m_line = std::make_shared<EditorSaveLine>(EditorSaveLine{note.id, storedVersion(note), shown});
}
