/*
 * Holds the home screen's filters, selection and list data, and keeps them consistent when a
 * reload's results arrive. reloadOptions() turns the current filters into read options; the
 * results come back through apply(), and a count read afterwards through applyListCount(). The
 * user can change the filters or the selection between those steps, so both compare what was read
 * with what is current before replacing it. The code reads no store and sends no signals: the
 * setters change members and the caller decides when to reload and announce.
 */
#include "app/ui/home/home_lists.h"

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

// Stores an empty uuid as none, so has_value() alone can tell whether a Space or scene is chosen.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

int HomeLists::totalPendingProposals() const
{
    int total = 0;
    for (int count : m_pendingProposalCounts)
        total += count;
    return total;
}

std::optional<Project> HomeLists::activeProject() const
{
    if (!m_activeProjectUuid)
        return std::nullopt;
    // The uuid can be set before a reload lists its Space, so a chosen uuid without a match gives
    // none.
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

std::optional<MemoryScene> HomeLists::shownMemoryScene() const
{
    if (!m_sceneInFront)
        return std::nullopt;
    return activeMemoryScene();
}

std::optional<Note> HomeLists::visibleNote(const QString &uuid) const
{
    // The selected note is tried first because it may lie beyond the first rows, or outside the
    // list altogether.
    if (m_selectedNote && m_selectedNote->uuid == uuid)
        return m_selectedNote;
    return findNote(m_visibleNotes, uuid);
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
    // Choosing a scene, even the one already marked, undoes what openCreatedNote() did to its
    // page.
    m_sceneInFront = true;
}

void HomeLists::setCreatedNoteList(std::optional<NoteKind> kind)
{
    m_activeProjectUuid.reset();
    m_kindFilter = kind;
}

void HomeLists::openCreatedNote(Note note)
{
    m_selectedNote = std::move(note);
    m_sceneInFront = false;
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
    // Compared after trimming: with "abc" set, typing "abc " changes nothing and answers false.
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

NoteListOptions HomeLists::reloadOptions() const
{
    NoteListOptions options;
    options.query = m_query;
    options.projectUuid = m_activeProjectUuid;
    options.mainDocFirst = m_activeProjectUuid.has_value();
    options.kind = m_kindFilter;
    // The sidebar's documents are those without a Space.
    options.withoutSpace = m_kindFilter == NoteKind::Doc && !m_activeProjectUuid;
    return options;
}

void HomeLists::apply(HomeListRead read, ListSelection selection)
{
    // Cleared only if the deleted Space is still the chosen one; another Space picked during the
    // read stays.
    if (read.goneProject && m_activeProjectUuid == read.goneProject)
        m_activeProjectUuid.reset();
    if (m_activeMemorySceneUuid && !hasScene(read.scenes, *m_activeMemorySceneUuid))
        m_activeMemorySceneUuid.reset();
    m_projects = std::move(read.projects);
    m_memoryScenes = std::move(read.scenes);
    m_pendingProposalCounts = std::move(read.proposalCounts);
    m_counts = read.counts;
    // Must be worked out before read.options is moved below. m_loadedOnce keeps a first reload
    // from matching the default options.
    const bool sameList = m_loadedOnce && read.options == m_listOptions;
    const int rows = int(read.firstRows.size());
    // A full read may have been cut off: 60 rows leave the count pending, while 59 are the whole
    // list.
    m_countPending = rows >= firstRowsRead;
    if (!m_countPending || !sameList) {
        m_visibleCount = rows;
        m_countKnown = !m_countPending;
    } else {
        // The same list read again keeps its former count until the new one arrives: 200 known and
        // 60 rows read stays 200, known. With 45 known and 60 rows read, the old count is
        // disproved, so 60 is shown as unknown. This test needs the old m_visibleCount, so it
        // comes before the max.
        m_countKnown = m_countKnown && m_visibleCount >= rows;
        m_visibleCount = std::max(m_visibleCount, rows);
    }
    m_visibleNotes = std::move(read.firstRows);
    m_listOptions = std::move(read.options);
    ++m_listRead;

    const bool hadSelection = m_selectedNote.has_value();
    if (selection != ListSelection::First && hadSelection && m_selectedNote->uuid != read.selectedUuid) {
        // Chosen while the lists were read: the user's latest choice wins.
        m_loading = false;
        m_loadedOnce = true;
        return;
    }
    // From here the selection is rebuilt from the reload's fresh records, so a note that was read
    // neither as listed nor as unlisted drops out.
    m_selectedNote.reset();
    if (selection != ListSelection::First && hadSelection)
        m_selectedNote = std::move(read.selectedListed);
    if (selection == ListSelection::Keep && hadSelection && !m_selectedNote)
        m_selectedNote = std::move(read.selectedUnlisted);
    // hadSelection keeps KeepOrFirst from opening a note when none was open.
    const bool pickFirst =
        selection == ListSelection::First || (selection == ListSelection::KeepOrFirst && hadSelection);
    if (!m_selectedNote && pickFirst && !m_visibleNotes.isEmpty())
        m_selectedNote = m_visibleNotes.first();
    m_loading = false;
    m_loadedOnce = true;
}

bool HomeLists::applyListCount(quint64 listRead, int count)
{
    // A count belongs to one reload: one sent for number 4 is refused once number 5 is applied,
    // since it may describe another list.
    if (listRead != m_listRead)
        return false;
    m_visibleCount = count;
    m_countKnown = true;
    m_countPending = false;
    return true;
}
