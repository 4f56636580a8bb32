#pragma once

#include "app/data/notes/note.h"
#include "app/data/mirror/note_save_over.h"
#include "app/ui/editors/autosave.h"
#include "app/ui/editors/editor_save_line.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;
class SaveQueue;

// Keeps an open editor and the stored version of its note in step, the
// same way for every kind of editor (memo, document, mind map), so that
// neither a version stored elsewhere (a sync, a linked file, a restored
// snapshot) nor what the user types is ever overwritten unseen.
//
//  - Saves go along an EditorSaveLine: each stores the edit over the version
//    the editor started from; when the note moved on meanwhile, the edit
//    becomes a conflict copy and the editor goes on with the copy: it keeps
//    showing what the user typed, caret and all, and its next saves go
//    there (the note keeps the version stored elsewhere, whole).
//  - A fresh record of the note (noteArrived, after any reload) that differs
//    from the line's base makes the editor read the store again, behind the
//    note's saves (a reload may have read the store before a save). With
//    nothing pending it takes the newer version (the editor carries its
//    caret over, TextCarry); with pending edits it keeps them, and their
//    save finds the change and keeps them as a copy.
//
// A plain object owned by its editor; the save jobs it makes outlive it.
// UI thread only.
class EditorStoreSync {
public:
    // Runs after every save, the editor gone or not: note is the record the
    // edit was made on; intoNote tells that note itself took the edit;
    // copy is the conflict copy this save made (none when it made none).
    using AfterSave =
        std::function<QCoro::Task<>(Note note, NoteEdit edit, bool intoNote, std::optional<Note> copy)>;
    struct Hooks {
        // What the editor shows now, in its line terms (see shownOf).
        std::function<QString()> shown;
        // Shows note, a newer stored version, in place of what is shown;
        // returns what the editor shows for it, in its line terms.
        std::function<QString(const Note &note)> take;
        // The editor's edits went into copy, a conflict copy, and the editor
        // now edits copy (it goes on showing what it shows).
        std::function<void(const Note &copy)> moved;
        AfterSave afterSave;
    };

    // shown: what the editor shows for note when it opens.
    EditorStoreSync(NotesDb &db, std::shared_ptr<SaveQueue> queue, Autosave &autosave, const Note &note,
                    QString shown, Hooks hooks);
    ~EditorStoreSync();
    Q_DISABLE_COPY_MOVE(EditorStoreSync)

    // An edit; none when it left nothing worth saving (an emptied memo).
    // An edit that shows just what is stored needs no save.
    void edited(std::optional<NoteEdit> edit);
    // A fresh record of the note reached the editor.
    void noteArrived(const Note &note);
    // Reads the note's stored version behind its saves and takes it when
    // the editor has nothing of its own to save; when the sync kept the
    // version the editor works on as a copy (KeptCopies), the editor goes on
    // with the copy instead. Ends when that is done.
    QCoro::Task<> catchUp();
    // Nothing shown here waits to be stored.
    bool isClean() const;
    const EditorSaveLine &line() const { return *m_line; }

    // An edit in line terms: a memo's blocks in their stored form, else the
    // Markdown.
    static QString shownOf(const NoteEdit &edit);

private:
    struct Alive {};
    static QCoro::Task<> _save(NotesDb *db, std::shared_ptr<EditorSaveLine> line, Note note, NoteEdit edit,
                               AfterSave afterSave, std::weak_ptr<Alive> alive, EditorStoreSync *self);

    // The editor moves on to the copy its edits were kept in.
    void _follow(const Note &copy);

    NotesDb *m_db;
    std::shared_ptr<SaveQueue> m_queue;
    // The lane of the save queue the editor's saves run in (its first note's).
    QString m_lane;
    Autosave &m_autosave;
    Note m_note;
    std::shared_ptr<EditorSaveLine> m_line;
    Hooks m_hooks;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
};
