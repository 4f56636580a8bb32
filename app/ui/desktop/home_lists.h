#pragma once

#include "app/data/memory_scene.h"
#include "app/data/note.h"
#include "app/data/notes_db.h"
#include "app/data/project.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// What one reload of the home screen read from the store.
struct HomeListRead {
    NoteListOptions options; // what the notes were read with
    QList<Project> projects;
    QList<MemoryScene> scenes;
    LiveNoteCounts counts;
    QList<Note> notes;
    QMap<QString, int> proposalCounts;
    std::optional<qint64> lastSyncAt;
    // The Space chosen when the reload began, deleted elsewhere since: the
    // notes were read for no Space.
    std::optional<QString> goneProject;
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
    // The scene of activeMemorySceneUuid() in memoryScenes(), if there.
    std::optional<MemoryScene> activeMemoryScene() const;
    // The visible note with uuid, if any.
    std::optional<Note> visibleNote(const QString &uuid) const;

    // A document with no Space.
    static bool isStandaloneDoc(const Note &note);
    // notes narrowed by kind as the note list shows them: every note without
    // a kind, the documents without a Space for doc when no Space is
    // selected, else the notes of that kind.
    static QList<Note> narrowByKind(const QList<Note> &notes, std::optional<NoteKind> kind, bool spaceSelected);

    // ---- Changes ----
    void selectNote(std::optional<Note> note);
    // Clears the Space and the scene, sets the kind (none = All).
    void setKindFilter(std::optional<NoteKind> kind);
    // Clears the kind and the scene, sets the Space (none or empty = no Space).
    void setActiveProject(std::optional<QString> uuid);
    // Clears the Space, sets the scene (none or empty = no scene).
    void setActiveMemoryScene(std::optional<QString> uuid);
    // Clears the kind filter, the Space and the query; the scene stays.
    void clearListFilters();
    // Trims the text; empty becomes none.
    bool setQuery(const QString &text);
    bool setLoading(bool loading);
    // Sets the kind and narrows notes() to it without reading again (no Space
    // is selected): the selected note stays if still visible, else the first
    // visible note is selected (none stays none).
    void narrowToKind(std::optional<NoteKind> kind);

    // What the notes of a reload are read with, from the filters now; the
    // first load of the unfiltered list reads only firstRows.
    NoteListOptions reloadOptions(int firstRows) const;
    // Makes a reload's reads the lists. read.goneProject and a chosen scene
    // missing from the read are cleared; the selection is kept (with its fresh
    // record) while visible, or without keepSelection the first visible note
    // is selected. complete tells whether read.notes is the whole list.
    void apply(HomeListRead read, bool keepSelection, bool complete);
    // The rest of a list whose first rows are shown.
    void applyWholeList(QList<Note> notes);

private:
    void _pickVisible(bool keepSelection);

    QList<Note> m_notes;
    QList<Note> m_visibleNotes;
    bool m_notesComplete = true;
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
    std::optional<QString> m_query;
};
