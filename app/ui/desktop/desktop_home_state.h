#pragma once

#include "app/data/memory_scene.h"
#include "app/data/note.h"
#include "app/data/project.h"
#include "app/engine/model_status.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;
class OneShotTimer;
struct NoteListOptions;

// Everything the home screen shows: the lists read from the store, the
// selection and filters, and the window-level modes. The panes read it and
// call its setters; every change is announced once through changed(), which
// the DesktopHome widget answers by refreshing what it shows.
//
// The selection is the triple kindFilter / activeProjectUuid /
// activeMemorySceneUuid: choosing a kind clears the Space and the scene,
// choosing a Space clears the kind and the scene, choosing a scene clears the
// Space (the kind stays, but no kind entry shows as chosen while a scene is).
class DesktopHomeState : public QObject {
    Q_OBJECT
public:
    // db defaults to NotesDb::instance().
    explicit DesktopHomeState(NotesDb *db = nullptr, QObject *parent = nullptr);
    ~DesktopHomeState() override;

    NotesDb &db() const { return *m_db; }

    // ---- Lists of the last reload ----
    // Live notes matching query() and the selected Space.
    const QList<Note> &notes() const { return m_notes; }
    // notes() narrowed by the kind filter, in the order shown; a Space's
    // main document first.
    const QList<Note> &visibleNotes() const { return m_visibleNotes; }
    // Whether notes() holds every note the list shows. The first load of the
    // unfiltered list shows its first rows before the rest are read; until
    // they are, notes() holds only those rows.
    bool notesComplete() const { return m_notesComplete; }
    // The number of rows the list shows: visibleNotes() once complete, the
    // count of the chosen kind before.
    int visibleCount() const;
    // Every live Space, archived ones included.
    const QList<Project> &projects() const { return m_projects; }
    const QList<MemoryScene> &memoryScenes() const { return m_memoryScenes; }
    // Pending agent proposals per Space uuid; "" stands for no Space.
    const QMap<QString, int> &pendingProposalCounts() const { return m_pendingProposalCounts; }
    int totalPendingProposals() const;

    // ---- Counts over all live notes ----
    int allCount() const { return m_allCount; }
    int memoCount() const { return m_memoCount; }
    // Documents without a Space.
    int articleCount() const { return m_articleCount; }
    int mindMapCount() const { return m_mindMapCount; }

    // ---- Selection and filters ----
    const std::optional<Note> &selectedNote() const { return m_selectedNote; }
    const std::optional<NoteKind> &kindFilter() const { return m_kindFilter; }
    const std::optional<QString> &activeProjectUuid() const { return m_activeProjectUuid; }
    const std::optional<QString> &activeMemorySceneUuid() const { return m_activeMemorySceneUuid; }
    // The trimmed search text; none when empty.
    const std::optional<QString> &query() const { return m_query; }

    // The Space of activeProjectUuid() in projects(), if there.
    std::optional<Project> activeProject() const;
    // The scene of activeMemorySceneUuid() in memoryScenes(), if there.
    std::optional<MemoryScene> activeMemoryScene() const;
    // A document with no Space.
    static bool isStandaloneDoc(const Note &note);
    // notes narrowed by kind as the note list shows them: every note without
    // a kind, the documents without a Space for doc when no Space is
    // selected, else the notes of that kind.
    static QList<Note> narrowByKind(const QList<Note> &notes, std::optional<NoteKind> kind,
                                    bool spaceSelected);

    // ---- Other state ----
    const std::optional<ModelStatus> &modelStatus() const { return m_modelStatus; }
    const std::optional<qint64> &lastSyncAt() const { return m_lastSyncAt; }
    // Display names of coding agents for the sidebar's connection hint;
    // empty hides the hint.
    const QStringList &detectedAgents() const { return m_detectedAgents; }
    bool sidebarHidden() const { return m_sidebarHidden; }
    bool fullscreen() const { return m_fullscreen; }
    // The note list shows a progress indicator instead of its rows.
    bool loading() const { return m_loading; }

    // ---- Setters (each announces changed() when something changed) ----
    // Opens a note in the editor pane (none closes it). The list is not
    // re-read; closing the note leaves fullscreen.
    void selectNote(std::optional<Note> note);
    // Clears the Space and the scene, sets the kind (none = All).
    void setKindFilter(std::optional<NoteKind> kind);
    // Clears the kind and the scene, sets the Space (none or empty = no Space).
    void setActiveProject(std::optional<QString> uuid);
    // Clears the Space, sets the scene (none or empty = no scene).
    void setActiveMemoryScene(std::optional<QString> uuid);
    // Clears the kind filter, the Space and the query; the scene stays
    // (showing a given note with every list filter cleared).
    void clearListFilters();
    // Trims the text; empty becomes none. Does not reload.
    void setQuery(const QString &text);
    void setLoading(bool loading);
    void setModelStatus(std::optional<ModelStatus> status);
    void setLastSyncAt(std::optional<qint64> ms);
    void setDetectedAgents(QStringList names);

    // With a note selected or in fullscreen: flips fullscreen; otherwise
    // does nothing.
    void toggleFullscreen();
    // In fullscreen: leaves it and shows the sidebar; otherwise flips the
    // sidebar.
    void toggleSidebar();
    // Leaves fullscreen (Esc, and before focusing the search field).
    void exitFullscreen();

    // The sidebar's choice of a kind (none = All): clears the Space and the
    // scene. Without a Space selected before, narrows notes() locally and
    // keeps the selected note if it stays visible, else selects the first
    // visible one (none stays none); with a Space selected before, reloads
    // without keeping the selection.
    QCoro::Task<> filterByKind(std::optional<NoteKind> kind);

    // Re-reads every list and recomputes counts, visible notes and the
    // selection. keepSelection keeps the selected note when it is still
    // visible (with its fresh record); without it the first visible note is
    // selected. A failing read leaves everything as it was. Reloads are not
    // serialised: the last one to finish decides. The first reload of an
    // unfiltered list announces its first rows before the rest (see
    // notesComplete()); the task ends once the whole list is in, or with
    // the first rows when the rest waits for the first paint.
    QCoro::Task<> reload(bool keepSelection = true);
    // Brings the selected Space's linked local files in step with the
    // library (the step is still empty: for now it only reloads), then
    // reloads.
    QCoro::Task<> syncLocalAndReload(bool keepSelection = true);
    // Re-reads the speech model packs' status for the model banner.
    QCoro::Task<> refreshModelStatus();

    // The rest of the first list is read alongside the first frame unless the
    // screen asks for it later: the reading thread slows that frame down.
    // After this call the rest waits for firstScreenPainted() (at most
    // restOfListLatestMs, for a screen that shows no list); the first reload
    // then ends with its first rows.
    void deferRestOfListToFirstPaint() { m_restWaitsForPaint = true; }
    bool restOfListWaitsForPaint() const { return m_restWaitsForPaint; }
    // The screen has painted its list. Ignored before the first rows were
    // shown: that frame was not the first screen.
    void firstScreenPainted();
    static constexpr qint64 restOfListLatestMs = 1000;

    // Asks the screen to show a short message (2 s, 30 s when sticky); a new
    // one replaces the one shown.
    void toast(const QString &message, bool sticky = false);

    // Called when the screen goes away: later async steps stop silently.
    void markGone() { m_alive = false; }
    bool isAlive() const { return m_alive; }

Q_SIGNALS:
    void changed();
    void toastRequested(const QString &message, bool sticky);

private:
    // The reconcile step of syncLocalAndReload, where the local file linker
    // plugs in.
    QCoro::Task<> _syncLocalFiles();
    struct ReloadResult;
    // What the notes of a reload are read with, from the filters now.
    NoteListOptions _reloadOptions() const;
    // Sends every read of a reload (read.options set) into read; false when
    // one failed.
    QCoro::Task<bool> _readForReload(ReloadResult &read);
    // Waits for reading and makes the result the state, then reads the rest
    // of a list whose first rows it shows.
    QCoro::Task<> _finishReload(QCoro::Task<bool> reading, ReloadResult &read, bool keepSelection);
    // Reads the whole list after its first rows were shown.
    QCoro::Task<> _readRestOfList();
    // Starts the read of the rest when one is waiting for the first frame.
    void _releaseRestOfList();
    // Makes a reload's reads the state; complete tells whether read.notes
    // is the whole list.
    void _applyReload(ReloadResult &&read, bool keepSelection, bool complete);
    // The rest of a list whose first rows are shown.
    void _applyWholeList(QList<Note> notes);
    void _notify();

    NotesDb *m_db;
    bool m_alive = true;

    QList<Note> m_notes;
    bool m_notesComplete = true;
    bool m_loadedOnce = false;
    bool m_restWaitsForPaint = false;
    bool m_restPending = false;
    std::unique_ptr<OneShotTimer> m_restTimer;
    QList<Note> m_visibleNotes;
    QList<Project> m_projects;
    QList<MemoryScene> m_memoryScenes;
    QMap<QString, int> m_pendingProposalCounts;
    int m_allCount = 0;
    int m_memoCount = 0;
    int m_articleCount = 0;
    int m_mindMapCount = 0;

    std::optional<Note> m_selectedNote;
    std::optional<NoteKind> m_kindFilter;
    std::optional<QString> m_activeProjectUuid;
    std::optional<QString> m_activeMemorySceneUuid;
    std::optional<QString> m_query;

    std::optional<ModelStatus> m_modelStatus;
    std::optional<qint64> m_lastSyncAt;
    QStringList m_detectedAgents;
    bool m_sidebarHidden = false;
    bool m_fullscreen = false;
    bool m_loading = true;
};
