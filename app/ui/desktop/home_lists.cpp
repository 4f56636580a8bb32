/*
 * Holds the home screen's lists and choices as plain state; it reads no store and announces
 * nothing. In a reload, reloadOptions() turns the filters into read options, the owner reads, and
 * apply() stores the result, drops choices that are gone, derives the visible notes and settles
 * the selection. If that read was limited, applyWholeList() later brings in the full list. Apart
 * from narrowToKind(), the filter setters leave the visible notes as they were until the next
 * apply.
 */
#include "app/ui/desktop/home_lists.h"

#include "app/common/trim_text.h"

#include <algorithm>

namespace {

bool hasScene(const QList<MemoryScene> &scenes, const QString &uuid)
{
    return std::any_of(scenes.begin(), scenes.end(), [&](const MemoryScene &s) { return s.uuid == uuid; });
}

std::optional<Note> findNote(const QList<Note> &notes, const QString &uuid)
{
    for (const Note &note : notes) {
        if (note.uuid == uuid)
            return note;
    }
    return std::nullopt;
}

// Folds an empty uuid into none, so that has_value() alone tells whether something is chosen.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// Moves the Space's main document to the top; the others keep their order.
void mainDocFirst(QList<Note> &notes, const QString &mainDocUuid)
{
    if (mainDocUuid.isEmpty())
        return;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (notes[i].uuid == mainDocUuid) {
            // Shifts only the notes before it: a, b, main, c becomes main, a, b, c.
            notes.move(i, 0);
            return;
        }
    }
}

} // namespace

int HomeLists::totalPendingProposals() const
{
    int total = 0;
    for (int count : m_pendingProposalCounts)
        total += count;
    return total;
}

int HomeLists::visibleCount() const
{
    // With 30 of 400 notes read, the size would say 30; the counts below give 400 from the start.
    if (m_notesComplete)
        return int(m_visibleNotes.size());
    // Only the unfiltered list is read in two steps.
    if (!m_kindFilter)
        return m_counts.all;
    // A kind can be chosen while only the first rows are in. Doc counts standalone documents
    // because choosing a kind clears the Space, which matches what narrowByKind() keeps.
    switch (*m_kindFilter) {
    case NoteKind::Memo:
        return m_counts.memos;
    case NoteKind::Doc:
        return m_counts.standaloneDocs;
    case NoteKind::Mindmap:
        return m_counts.mindMaps;
    }
    return int(m_visibleNotes.size());
}

std::optional<Project> HomeLists::activeProject() const
{
    if (!m_activeProjectUuid)
        return std::nullopt;
    for (const Project &project : m_projects) {
        if (project.uuid == *m_activeProjectUuid)
            return project;
    }
    return std::nullopt;
}

std::optional<MemoryScene> HomeLists::activeMemoryScene() const
{
    if (!m_activeMemorySceneUuid || m_activeMemorySceneUuid->isEmpty())
        return std::nullopt;
    for (const MemoryScene &scene : m_memoryScenes) {
        if (scene.uuid == *m_activeMemorySceneUuid)
            return scene;
    }
    return std::nullopt;
}

std::optional<Note> HomeLists::visibleNote(const QString &uuid) const
{
    return findNote(m_visibleNotes, uuid);
}

bool HomeLists::isStandaloneDoc(const Note &note)
{
    return note.kind == NoteKind::Doc && note.projectUuid.isEmpty();
}

QList<Note> HomeLists::narrowByKind(const QList<Note> &notes, std::optional<NoteKind> kind, bool spaceSelected)
{
    if (!kind)
        return notes;
    QList<Note> out;
    for (const Note &note : notes) {
        // A document filed in a Space is left out of the general document list, but kept when a
        // Space is selected.
        const bool keep = (*kind == NoteKind::Doc && !spaceSelected) ? isStandaloneDoc(note) : note.kind == *kind;
        if (keep)
            out.append(note);
    }
    return out;
}

void HomeLists::selectNote(std::optional<Note> note)
{
    m_selectedNote = std::move(note);
}

void HomeLists::setKindFilter(std::optional<NoteKind> kind)
{
    m_activeProjectUuid.reset();
    m_activeMemorySceneUuid.reset();
    m_kindFilter = kind;
}

void HomeLists::setActiveProject(std::optional<QString> uuid)
{
    m_kindFilter.reset();
    m_activeMemorySceneUuid.reset();
    m_activeProjectUuid = nonEmpty(std::move(uuid));
}

void HomeLists::setActiveMemoryScene(std::optional<QString> uuid)
{
    m_activeProjectUuid.reset();
    m_activeMemorySceneUuid = nonEmpty(std::move(uuid));
}

void HomeLists::clearListFilters()
{
    m_kindFilter.reset();
    m_activeProjectUuid.reset();
    m_query.reset();
}

bool HomeLists::setQuery(const QString &text)
{
    const QString trimmed = trimText(text);
    std::optional<QString> next;
    if (!trimmed.isEmpty())
        next = trimmed;
    // Compared after trimming: typing a blank after "plan" gives the same query and returns false.
    if (next == m_query)
        return false;
    m_query = next;
    return true;
}

bool HomeLists::setLoading(bool loading)
{
    if (loading == m_loading)
        return false;
    m_loading = loading;
    return true;
}

void HomeLists::narrowToKind(std::optional<NoteKind> kind)
{
    // Also clears the Space, hence the false below. The notes must come from a read without a
    // Space, or those outside it would be missing from the result.
    setKindFilter(kind);
    m_visibleNotes = narrowByKind(m_notes, kind, false);
    // A selection that fell out of view moves to the first visible note, or to none when the list
    // is empty.
    if (m_selectedNote && !findNote(m_visibleNotes, m_selectedNote->uuid)) {
        if (m_visibleNotes.isEmpty())
            m_selectedNote.reset();
        else
            m_selectedNote = m_visibleNotes.first();
    }
}

NoteListOptions HomeLists::reloadOptions(int firstRows) const
{
    // The kind is not passed on, as it is applied after the read. That is why a kind filter rules
    // out the limit: the first rows might hold few notes of that kind, or none.
    NoteListOptions options;
    options.query = m_query;
    options.projectUuid = m_activeProjectUuid;
    // The first load of the unfiltered list shows its first rows as soon as
    // they are read and the rest once the whole list is.
    if (!m_loadedOnce && !m_query && !m_activeProjectUuid && !m_kindFilter)
        options.limit = firstRows;
    return options;
}

void HomeLists::apply(HomeListRead read, bool keepSelection, bool complete)
{
    // Cleared only if the vanished Space is still the chosen one; another may have been picked
    // while the read ran.
    if (read.goneProject && m_activeProjectUuid == read.goneProject)
        m_activeProjectUuid.reset();
    // Has to run before the scenes are moved out of read below.
    if (m_activeMemorySceneUuid && !hasScene(read.scenes, *m_activeMemorySceneUuid))
        m_activeMemorySceneUuid.reset();
    m_projects = std::move(read.projects);
    m_memoryScenes = std::move(read.scenes);
    m_pendingProposalCounts = std::move(read.proposalCounts);
    m_notes = std::move(read.notes);
    m_notesComplete = complete;
    m_counts = read.counts;

    // The Spaces are already replaced here, so activeProject() finds the fresh record and its
    // current main document. Reordering comes before the pick, so a reload that does not keep the
    // selection selects the main document when it is listed.
    m_visibleNotes = narrowByKind(m_notes, m_kindFilter, m_activeProjectUuid.has_value());
    if (const auto project = activeProject())
        mainDocFirst(m_visibleNotes, project->mainDocUuid);
    _pickVisible(keepSelection);
    m_loading = false;
    // From here on reloadOptions() sets no limit.
    m_loadedOnce = true;
}

void HomeLists::applyWholeList(QList<Note> notes)
{
    m_notes = std::move(notes);
    m_notesComplete = true;
    // The kind is applied again because it may have been chosen since the first rows were shown.
    // No Space is assumed, as a limited read is made only without one.
    m_visibleNotes = narrowByKind(m_notes, m_kindFilter, false);
    _pickVisible(true);
}

void HomeLists::_pickVisible(bool keepSelection)
{
    if (keepSelection) {
        // Swaps in the fresh record, or drops the selection when the note is no longer visible; it
        // does not fall back to the first note.
        if (m_selectedNote)
            m_selectedNote = findNote(m_visibleNotes, m_selectedNote->uuid);
        return;
    }
    m_selectedNote.reset();
    if (!m_visibleNotes.isEmpty())
        m_selectedNote = m_visibleNotes.first();
}
