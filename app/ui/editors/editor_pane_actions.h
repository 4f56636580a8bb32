#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"
#include "app/data/memory/proposal.h"
#include "app/ui/editors/autosave.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/editors/editor_store_sync.h"
#include "app/ui/widgets/screen_guard.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;
class QWidget;

// What the editor pane and its editors do to the library on the user's
// behalf: what follows the saves of the three editors, converting a memo to a document,
// moving a note between Spaces and marking a Space's main document. Each
// action that changes data reloads the home lists (keeping the selection)
// and reports through the home screen's toast.
//
// Held by shared pointer by the pane and its editors. A save may still run
// after they are gone: no step after a wait touches these actions, only the
// store and the home state through a ScreenGuard, so a step finds the state
// gone and stops there.
class EditorPaneActions {
public:
    explicit EditorPaneActions(DesktopHomeState &state);

    NotesDb &db() const { return *m_db; }
    // The home screen is still shown.
    bool isShown() const;
    // The queue that serialises every save of a note, whichever editor asks.
    const std::shared_ptr<SaveQueue> &saveQueue() const { return m_saveQueue; }

    // What follows every save of an editor (EditorStoreSync): a document's
    // or mind map's linked local file written back when the note itself took
    // the edit; a conflict copy told in a toast; then a reload. Safe to run
    // after the editor and the home screen are gone.
    EditorStoreSync::AfterSave afterSave() const;
    // Keeps a passage quoted in a paper as a new memo in the paper's Space,
    // reloads and toasts "已摘录为闪念"/"Saved to Shining"; a failure is
    // toasted instead.
    QCoro::Task<> saveExcerpt(Note paper, QString quote, QString comment);

    // Stores the memo as a document written from its blocks (same id, uuid
    // and Space), then reloads keeping the selection.
    QCoro::Task<> upgradeToDoc(Note note);
    // Moves the note into the Space uuid (none: out of any Space). A Space
    // that lost the note as its main document has it cleared first; a Space
    // that no longer exists is refused with a validation message. A failure
    // is shown as a toast; a done move reloads keeping the selection. True
    // when the note was moved.
    QCoro::Task<bool> assignNoteProject(Note note, std::optional<QString> uuid);
    // Makes the note the Space's main document, or clears it when it was;
    // reloads and toasts what happened.
    QCoro::Task<> toggleMainDoc(Note note, Project project);

    // Keeps the note as an active memory card: the card dialog over context
    // starts from the note's title and text, the card is stored in the
    // chosen scene with the note as its source, the lists reload and a
    // toast names the scene. Without scenes (after one reload) nothing
    // opens.
    QCoro::Task<> promoteNoteToMemory(QWidget *context, Note note);
    // Brings the note with uuid into view, as a link in the note list does.
    QCoro::Task<> openNoteByUuid(QString uuid);
    // Writes the newest snapshot taken before an agent's merge back into the
    // note (and its linked file), reloads and toasts what happened; without
    // a snapshot it says so and changes nothing.
    QCoro::Task<> restoreLatestSnapshot(Note note);
    // Writes snapshot back into its note (a live one only) and its linked
    // file, reloads and toasts what happened: the undo of an agent's merge.
    QCoro::Task<> restoreSnapshot(NoteSnapshot snapshot);

    // Starts a reload of the home lists keeping the selection.
    void reload();
    void toast(const QString &message);
    void toggleFullscreen();
    // Shows note in the editor pane, as if chosen in the list.
    void selectNote(const Note &note);
    // Opens the export dialog over parent for a document's current text; a
    // finished export is reported as a toast. Completes when the dialog
    // closes. A handler set here takes the dialog's place (tests).
    using ExportHandler = std::function<QCoro::Task<>(QWidget *parent, QString markdown, QString title)>;
    void setExportHandler(ExportHandler handler) { m_exportHandler = std::move(handler); }
    QCoro::Task<> exportDocument(QWidget *parent, QString markdown, QString title);
    // Reads text aloud for the note, or stops the reading when this note is
    // being read and toggleIfSame is set. An empty text is refused with a
    // toast; a missing synthesis pack opens the download prompt over
    // context instead; a failure is toasted.
    QCoro::Task<> speakText(QWidget *context, QString text, QString noteUuid, bool toggleIfSame = true);
    // A reporter that toasts while the home screen is shown and is safe to
    // call at any later time (for saves that fail after their editor left).
    std::function<void(const QString &)> failureReporter() const;

private:
    // Restores the snapshot with id into its note and writes the note's
    // linked file; none when the snapshot or a live note is missing.
    static QCoro::Task<std::optional<Note>> _restoreAndWriteBack(NotesDb *db, qint64 id);
    // Restores the snapshot with id, reloads and toasts the outcome: a note
    // that is no longer live is a failure, not a restore.
    static QCoro::Task<> _restore(NotesDb *db, ScreenGuard<DesktopHomeState> screen, qint64 snapshotId);
    // Toasts failure; without one reloads keeping the selection and toasts
    // message.
    static QCoro::Task<> _reloadAndReport(ScreenGuard<DesktopHomeState> screen, std::optional<QString> failure,
                                          QString message);
    static QCoro::Task<> _afterSave(NotesDb *db, ScreenGuard<DesktopHomeState> screen, Note note, NoteEdit edit,
                                    bool intoNote, std::optional<Note> copy);

    QPointer<DesktopHomeState> m_state;
    NotesDb *m_db;
    std::shared_ptr<SaveQueue> m_saveQueue = std::make_shared<SaveQueue>();
    ExportHandler m_exportHandler;
};
