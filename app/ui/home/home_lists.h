#pragma once

#include "app/data/memory/memory_scene.h"
#include "app/data/notes/note.h"
#include "app/data/store/notes_db.h"
#include "app/data/notes/project.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// What one reload of the home screen read from the store.
struct HomeListRead {
    NoteListOptions options; // what the note list is read with (whole)
    QList<Project> projects;
    QList<MemoryScene> scenes;
    LiveNoteCounts counts;
    QList<Note> firstRows;               // the note list's first rows
    std::optional<QString> selectedUuid; // the note selected when the reload began
    std::optional<Note> selectedListed;  // the selected note, when the list holds it
    // The selected note when the list does not hold it but it is live: a
    // note open in the editor stays open whatever the list shows.
    std::optional<Note> selectedUnlisted;
    QMap<QString, int> proposalCounts;
    std::optional<qint64> lastSyncAt;
    // The Space chosen when the reload began, deleted elsewhere since: the
    // notes were read for no Space.
    std::optional<QString> goneProject;
};

// What becomes of the selected note when a reload is applied.
enum class ListSelection {
    Keep,        // it stays while it is live (with its fresh record), listed or not, else none
    First,       // the list's first note
    KeepOrFirst, // it stays while the list holds it, else the first note; none stays none
};

// The lists the home screen shows and what is chosen in them: the notes of
// the last reload, the Spaces, memory scenes, pending proposals and counts,
// the selected note, the filters and the search query.
//
// The filters are the triple kindFilter / activeProjectUuid /
// activeMemorySceneUuid: choosing a kind clears the Space and the scene,
// choosing a Space clears the kind and the scene, choosing a scene clears the
// Space (the kind stays, but no kind entry shows as chosen while a scene is).
// Mutators answer whether anything changed; announcing it is the owner's.
class HomeLists {
public:
    // ---- Lists of the last reload ----
    // The note list is read page by page (NoteListModel): a reload reads its
    // first rows and whether it holds the selected note, never the whole
    // list, and then how many notes it holds. The first rows are shown as
    // soon as they are read: counting a search's notes takes longer than
    // finding the first ones.
    //
    // The list's first rows in the order shown (a Space's main document
    // first), at most firstRowsRead notes: the whole list when it is short.
    const QList<Note> &visibleNotes() const { return m_visibleNotes; }
    // The number of rows the list shows: the number of notes it holds once
    // read. Until then, the first rows, or the number shown before when the
    // list was read again as it was (the view keeps its place).
    int visibleCount() const { return m_visibleCount; }
    // Whether visibleCount() is a count of the list's notes to show: false
    // while a new list's count is being read.
    bool countKnown() const { return m_countKnown; }
    // Whether the count of the last reload is still to be read (its first
    // rows filled the read: the list may hold more).
    bool countPending() const { return m_countPending; }
    // What the list is read with: the query, the Space and the kind.
    const NoteListOptions &listOptions() const { return m_listOptions; }
    // Grows by one with every reload applied: rows read before may be out of
    // date.
    quint64 listRead() const { return m_listRead; }
    static constexpr int firstRowsRead = 60;
    // Every live Space, archived ones included.
    const QList<Project> &projects() const { return m_projects; }
    const QList<MemoryScene> &memoryScenes() const { return m_memoryScenes; }
    // Pending agent proposals per Space uuid; "" stands for no Space.
    const QMap<QString, int> &pendingProposalCounts() const { return m_pendingProposalCounts; }
    int totalPendingProposals() const;
    // The note list shows a progress indicator instead of its rows.
    bool loading() const { return m_loading; }
    // A reload has been applied.
    bool loadedOnce() const { return m_loadedOnce; }

    // ---- Counts over all live notes ----
    int allCount() const { return m_counts.all; }
    int memoCount() const { return m_counts.memos; }
    // Documents without a Space.
    int articleCount() const { return m_counts.standaloneDocs; }
    int mindMapCount() const { return m_counts.mindMaps; }

    // ---- Selection and filters ----
    const std::optional<Note> &selectedNote() const { return m_selectedNote; }
    const std::optional<NoteKind> &kindFilter() const { return m_kindFilter; }
    const std::optional<QString> &activeProjectUuid() const { return m_activeProjectUuid; }
    const std::optional<QString> &activeMemorySceneUuid() const { return m_activeMemorySceneUuid; }
    // The trimmed search text; none when empty.
    const std::optional<QString> &query() const { return m_query; }
    // The Space of activeProjectUuid() in projects(), if there.
    std::optional<Project> activeProject() const;
    // The scene of activeMemorySceneUuid() in memoryScenes(), if there: the
    // scene marked in the sidebar.
    std::optional<MemoryScene> activeMemoryScene() const;
    // The scene whose page takes the place of the note list and editor: the
    // active scene, unless a note created since has brought them back.
    std::optional<MemoryScene> shownMemoryScene() const;
    // The note with uuid among what the last reload read of the list (its
    // first rows and the selected note), if there.
    std::optional<Note> visibleNote(const QString &uuid) const;

    // ---- Changes ----
    void selectNote(std::optional<Note> note);
    // Clears the Space and the scene, sets the kind (none = All).
    void setKindFilter(std::optional<NoteKind> kind);
    // Clears the kind and the scene, sets the Space (none or empty = no Space).
    void setActiveProject(std::optional<QString> uuid);
    // Clears the Space, sets the scene (none or empty = no scene) and shows
    // its page.
    void setActiveMemoryScene(std::optional<QString> uuid);
    // The list a newly created note goes to: clears the Space, sets the kind
    // (none = All) and keeps the scene marked.
    void setCreatedNoteList(std::optional<NoteKind> kind);
    // Opens a newly created note: the note list and the editor take the
    // scene page's place, so what is typed next goes to the note; the scene
    // stays marked, and choosing it again shows its page.
    void openCreatedNote(Note note);
    // Clears the kind filter, the Space and the query; the scene stays.
    void clearListFilters();
    // Trims the text; empty becomes none.
    bool setQuery(const QString &text);
    bool setLoading(bool loading);

    // What the note list of a reload is read with, from the filters now: the
    // query, the Space (its main document first) and the kind (for doc with
    // no Space selected, the documents without a Space).
    NoteListOptions reloadOptions() const;
    // Makes a reload's reads the lists. read.goneProject and a chosen scene
    // missing from the read are cleared; the selected note follows selection.
    // A note selected after the reload began stays as it is: the reload read
    // for another one.
    void apply(HomeListRead read, ListSelection selection);
    // Makes count the number of notes of the list read by the reload
    // numbered listRead; answers false, changing nothing, when another
    // reload has been applied since.
    bool applyListCount(quint64 listRead, int count);

private:
    QList<Note> m_visibleNotes;
    int m_visibleCount = 0;
    bool m_countKnown = false;
    bool m_countPending = false;
    NoteListOptions m_listOptions;
    quint64 m_listRead = 0;
    bool m_loadedOnce = false;
    bool m_loading = true;
    QList<Project> m_projects;
    QList<MemoryScene> m_memoryScenes;
    QMap<QString, int> m_pendingProposalCounts;
    LiveNoteCounts m_counts;

    std::optional<Note> m_selectedNote;
    std::optional<NoteKind> m_kindFilter;
    std::optional<QString> m_activeProjectUuid;
    std::optional<QString> m_activeMemorySceneUuid;
    // The active scene's page is in front (false once a note was created).
    bool m_sceneInFront = true;
    std::optional<QString> m_query;
};
