#pragma once

#include "app/data/note.h"
#include "app/data/project.h"
#include "app/ui/desktop/autosave.h"
#include "app/ui/desktop/desktop_home_state.h"
#include "app/ui/screen_guard.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// What the editor pane and its editors do to the library on the user's
// behalf: the saves of the three editors, converting a memo to a document,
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

    // The memo save: the document's text with list markers and the document
    // itself; then a reload is started (not awaited).
    QCoro::Task<> saveMemo(qint64 noteId, NoteDoc doc);
    // The document or mind-map save: the Markdown text with that kind, the
    // linked local file written back when it has one; then a reload.
    QCoro::Task<> saveMarkdown(Note note, QString markdown, NoteKind kind);
    // Save jobs for an editor's Autosave (they need these actions no more).
    Autosave::Job memoSaveJob(qint64 noteId, const NoteDoc &doc);
    Autosave::Job markdownSaveJob(const Note &note, const QString &markdown, NoteKind kind);

    // Stores the memo as a document written from its blocks (same id, uuid
    // and Space), then reloads keeping the selection.
    QCoro::Task<> upgradeToDoc(Note note);
    // Moves the note into the Space uuid (none: out of any Space). A Space
    // that lost the note as its main document has it cleared first; a Space
    // that no longer exists is refused with a validation message. Failures
    // are shown as toasts; then reloads keeping the selection.
    QCoro::Task<> assignNoteProject(Note note, std::optional<QString> uuid);
    // Makes the note the Space's main document, or clears it when it was;
    // reloads and toasts what happened.
    QCoro::Task<> toggleMainDoc(Note note, Project project);

    // Opens the export dialog over parent for a document's current text,
    // titled by the text's Markdown title (the note's stored title when that
    // is empty); a finished export is reported as a toast. Completes when the
    // dialog closes.
    QCoro::Task<> exportDocument(QWidget *parent, Note note, QString markdown);

    // Starts a reload of the home lists keeping the selection.
    void reload();
    void toast(const QString &message);
    void toggleFullscreen();
    // Reads text aloud for the note. Speech synthesis is not part of the
    // application yet: an empty text is refused as the read-aloud would
    // refuse it, any other is reported as not available.
    void speakText(const QString &text, const QString &noteUuid);
    // A reporter that toasts while the home screen is shown and is safe to
    // call at any later time (for saves that fail after their editor left).
    std::function<void(const QString &)> failureReporter() const;

private:
    static QCoro::Task<> _saveMemo(NotesDb *db, ScreenGuard<DesktopHomeState> screen, qint64 noteId, NoteDoc doc);
    static QCoro::Task<> _saveMarkdown(NotesDb *db, ScreenGuard<DesktopHomeState> screen, Note note, QString markdown,
                                       NoteKind kind);

    QPointer<DesktopHomeState> m_state;
    NotesDb *m_db;
    std::shared_ptr<SaveQueue> m_saveQueue = std::make_shared<SaveQueue>();
};
