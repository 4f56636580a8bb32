#include "app/ui/desktop/desktop_home_state.h"

#include "app/common/trim_text.h"
#include "app/data/local_doc_linker.h"
#include "app/data/memory_store.h"
#include "app/data/notes_db.h"
#include "app/data/proposal_store.h"
#include "app/data/trusted_devices.h"
#include "app/voice/voice_service.h"

#include <QPointer>
#include <algorithm>

namespace {

bool hasProject(const QList<Project> &projects, const QString &uuid)
{
    return std::any_of(projects.begin(), projects.end(),
                       [&](const Project &p) { return p.uuid == uuid; });
}

bool hasScene(const QList<MemoryScene> &scenes, const QString &uuid)
{
    return std::any_of(scenes.begin(), scenes.end(),
                       [&](const MemoryScene &s) { return s.uuid == uuid; });
}

std::optional<Note> findNote(const QList<Note> &notes, const QString &uuid)
{
    for (const Note &note : notes) {
        if (note.uuid == uuid)
            return note;
    }
    return std::nullopt;
}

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
            notes.move(i, 0);
            return;
        }
    }
}

// What one reload read from the store, before it becomes the state.
struct ReloadResult {
    QList<Project> projects;
    QList<MemoryScene> scenes;
    QList<Note> all;
    QList<Note> notes;
    QMap<QString, int> proposalCounts;
    std::optional<qint64> lastSyncAt;
    std::optional<QString> projectUuid; // the Space the notes were read for
    std::optional<QString> goneProject; // chosen, but deleted elsewhere
    std::optional<QString> goneScene;
};

} // namespace

DesktopHomeState::DesktopHomeState(NotesDb *db, QObject *parent)
    : QObject(parent)
    , m_db(db ? db : &NotesDb::instance())
{
}

DesktopHomeState::~DesktopHomeState()
{
    m_alive = false;
}

int DesktopHomeState::totalPendingProposals() const
{
    int total = 0;
    for (int count : m_pendingProposalCounts)
        total += count;
    return total;
}

std::optional<Project> DesktopHomeState::activeProject() const
{
    if (!m_activeProjectUuid)
        return std::nullopt;
    for (const Project &project : m_projects) {
        if (project.uuid == *m_activeProjectUuid)
            return project;
    }
    return std::nullopt;
}

std::optional<MemoryScene> DesktopHomeState::activeMemoryScene() const
{
    if (!m_activeMemorySceneUuid || m_activeMemorySceneUuid->isEmpty())
        return std::nullopt;
    for (const MemoryScene &scene : m_memoryScenes) {
        if (scene.uuid == *m_activeMemorySceneUuid)
            return scene;
    }
    return std::nullopt;
}

bool DesktopHomeState::isStandaloneDoc(const Note &note)
{
    return note.kind == NoteKind::Doc && note.projectUuid.isEmpty();
}

QList<Note> DesktopHomeState::narrowByKind(const QList<Note> &notes, std::optional<NoteKind> kind,
                                           bool spaceSelected)
{
    if (!kind)
        return notes;
    QList<Note> out;
    for (const Note &note : notes) {
        const bool keep = (*kind == NoteKind::Doc && !spaceSelected) ? isStandaloneDoc(note)
                                                                      : note.kind == *kind;
        if (keep)
            out.append(note);
    }
    return out;
}

void DesktopHomeState::_notify()
{
    Q_EMIT changed();
}

void DesktopHomeState::selectNote(std::optional<Note> note)
{
    m_selectedNote = std::move(note);
    if (!m_selectedNote)
        m_fullscreen = false;
    _notify();
}

void DesktopHomeState::setKindFilter(std::optional<NoteKind> kind)
{
    m_activeProjectUuid.reset();
    m_activeMemorySceneUuid.reset();
    m_kindFilter = kind;
    _notify();
}

void DesktopHomeState::setActiveProject(std::optional<QString> uuid)
{
    m_kindFilter.reset();
    m_activeMemorySceneUuid.reset();
    m_activeProjectUuid = nonEmpty(std::move(uuid));
    _notify();
}

void DesktopHomeState::setActiveMemoryScene(std::optional<QString> uuid)
{
    m_activeProjectUuid.reset();
    m_activeMemorySceneUuid = nonEmpty(std::move(uuid));
    _notify();
}

void DesktopHomeState::clearListFilters()
{
    m_kindFilter.reset();
    m_activeProjectUuid.reset();
    m_query.reset();
    _notify();
}

void DesktopHomeState::setQuery(const QString &text)
{
    const QString trimmed = trimText(text);
    std::optional<QString> next;
    if (!trimmed.isEmpty())
        next = trimmed;
    if (next == m_query)
        return;
    m_query = next;
    _notify();
}

void DesktopHomeState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    _notify();
}

void DesktopHomeState::setModelStatus(std::optional<ModelStatus> status)
{
    m_modelStatus = status;
    _notify();
}

void DesktopHomeState::setLastSyncAt(std::optional<qint64> ms)
{
    m_lastSyncAt = ms;
    _notify();
}

void DesktopHomeState::setDetectedAgents(QStringList names)
{
    if (names == m_detectedAgents)
        return;
    m_detectedAgents = std::move(names);
    _notify();
}

void DesktopHomeState::toggleFullscreen()
{
    if (!m_selectedNote && !m_fullscreen)
        return;
    m_fullscreen = !m_fullscreen;
    _notify();
}

void DesktopHomeState::toggleSidebar()
{
    if (m_fullscreen) {
        m_fullscreen = false;
        m_sidebarHidden = false;
    } else {
        m_sidebarHidden = !m_sidebarHidden;
    }
    _notify();
}

void DesktopHomeState::exitFullscreen()
{
    if (!m_fullscreen)
        return;
    m_fullscreen = false;
    _notify();
}

void DesktopHomeState::toast(const QString &message, bool sticky)
{
    if (!m_alive)
        return;
    Q_EMIT toastRequested(message, sticky);
}

QCoro::Task<> DesktopHomeState::filterByKind(std::optional<NoteKind> kind)
{
    const bool hadSpace = m_activeProjectUuid.has_value();
    m_activeProjectUuid.reset();
    m_activeMemorySceneUuid.reset();
    m_kindFilter = kind;
    if (hadSpace) {
        // The notes were read for that Space only: read them again.
        _notify();
        co_await reload(false);
        co_return;
    }
    m_visibleNotes = narrowByKind(m_notes, kind, false);
    if (m_selectedNote) {
        if (!findNote(m_visibleNotes, m_selectedNote->uuid)) {
            if (m_visibleNotes.isEmpty())
                m_selectedNote.reset();
            else
                m_selectedNote = m_visibleNotes.first();
        }
    }
    if (!m_selectedNote)
        m_fullscreen = false;
    _notify();
}

QCoro::Task<> DesktopHomeState::reload(bool keepSelection)
{
    QPointer<DesktopHomeState> self(this);
    NotesDb &db = *m_db;
    ReloadResult read;
    try {
        read.projects = co_await db.listProjects(true);
        if (!self)
            co_return;
        if (m_activeProjectUuid && !hasProject(read.projects, *m_activeProjectUuid))
            read.goneProject = m_activeProjectUuid;
        else
            read.projectUuid = m_activeProjectUuid;

        read.scenes = co_await MemoryStore::listMemoryScenes(db);
        if (!self)
            co_return;
        if (m_activeMemorySceneUuid && !hasScene(read.scenes, *m_activeMemorySceneUuid))
            read.goneScene = m_activeMemorySceneUuid;

        read.all = co_await db.list();
        if (!self)
            co_return;
        if (!m_query && !read.projectUuid) {
            // Nothing narrows the list: it is the list of all live notes
            // just read (the library may hold thousands).
            read.notes = read.all;
        } else {
            NoteListOptions options;
            options.query = m_query;
            options.projectUuid = read.projectUuid;
            read.notes = co_await db.list(options);
            if (!self)
                co_return;
        }

        read.proposalCounts = co_await ProposalStore::pendingProposalCountsByProject(db);
        if (!self)
            co_return;
        read.lastSyncAt = co_await TrustedDevices::latestSyncAt(db);
    } catch (...) {
        // The screen keeps the lists it has.
        co_return;
    }
    if (!self || !m_alive)
        co_return;

    if (read.goneProject && m_activeProjectUuid == read.goneProject)
        m_activeProjectUuid.reset();
    if (read.goneScene && m_activeMemorySceneUuid == read.goneScene)
        m_activeMemorySceneUuid.reset();
    m_projects = std::move(read.projects);
    m_memoryScenes = std::move(read.scenes);
    m_pendingProposalCounts = std::move(read.proposalCounts);
    m_notes = std::move(read.notes);
    m_lastSyncAt = read.lastSyncAt;

    m_allCount = int(read.all.size());
    m_memoCount = 0;
    m_articleCount = 0;
    m_mindMapCount = 0;
    for (const Note &note : read.all) {
        if (note.kind == NoteKind::Memo)
            ++m_memoCount;
        else if (note.kind == NoteKind::Mindmap)
            ++m_mindMapCount;
        if (isStandaloneDoc(note))
            ++m_articleCount;
    }

    m_visibleNotes = narrowByKind(m_notes, m_kindFilter, m_activeProjectUuid.has_value());
    if (const auto project = activeProject())
        mainDocFirst(m_visibleNotes, project->mainDocUuid);

    if (keepSelection) {
        if (m_selectedNote)
            m_selectedNote = findNote(m_visibleNotes, m_selectedNote->uuid);
    } else {
        m_selectedNote.reset();
        if (!m_visibleNotes.isEmpty())
            m_selectedNote = m_visibleNotes.first();
    }
    if (!m_selectedNote)
        m_fullscreen = false;
    m_loading = false;
    _notify();
}

QCoro::Task<> DesktopHomeState::_syncLocalFiles()
{
    // The documents linked to local Markdown files of the selected Space (of
    // every Space when none is selected) are brought in step with their files.
    // Files it has to leave alone are reported by the linker itself.
    NotesDb &db = *m_db;
    const QString projectUuid = m_activeProjectUuid.value_or(QString());
    co_await LocalDocLinker::syncLinkedDocs(db, projectUuid);
}

QCoro::Task<> DesktopHomeState::syncLocalAndReload(bool keepSelection)
{
    QPointer<DesktopHomeState> self(this);
    co_await _syncLocalFiles();
    if (!self || !m_alive)
        co_return;
    co_await reload(keepSelection);
}

QCoro::Task<> DesktopHomeState::refreshModelStatus()
{
    QPointer<DesktopHomeState> self(this);
    std::optional<ModelStatus> status;
    try {
        VoiceService &voice = VoiceService::instance();
        co_await voice.init();
        status = co_await voice.status();
    } catch (...) {
        co_return;
    }
    if (!self || !m_alive)
        co_return;
    setModelStatus(status);
}
