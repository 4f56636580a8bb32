#include "app/ui/desktop/desktop_home_state.h"

#include "app/common/clock.h"
#include "app/common/trim_text.h"
#include "app/data/local_doc_linker.h"
#include "app/data/memory_store.h"
#include "app/data/notes_db.h"
#include "app/data/proposal_store.h"
#include "app/data/trusted_devices.h"
#include "app/voice/voice_service.h"

#include <QPointer>
#include <algorithm>
#include <utility>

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

// How many rows the first load of an unfiltered list reads before it shows
// them: more than a tall window holds (rows are at least 42 px high, so 60
// fill 2,500 px), few enough to read and lay out at once whatever the size
// of the library.
constexpr int kFirstScreenRows = 60;

} // namespace

// What one reload read from the store, before it becomes the state.
struct DesktopHomeState::ReloadResult {
    NoteListOptions options; // what the notes were read with
    QList<Project> projects;
    QList<MemoryScene> scenes;
    LiveNoteCounts counts;
    QList<Note> notes;
    QMap<QString, int> proposalCounts;
    std::optional<qint64> lastSyncAt;
    std::optional<QString> goneProject; // chosen, but deleted elsewhere
    std::optional<QString> goneScene;
};

DesktopHomeState::DesktopHomeState(NotesDb *db, QObject *parent)
    : QObject(parent)
    , m_db(db ? db : &NotesDb::instance())
    , m_restTimer(Clock::instance().createTimer())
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
    ReloadResult read;
    read.options = _reloadOptions();
    QCoro::Task<bool> reading = _readForReload(read);
    co_await _finishReload(std::move(reading), read, keepSelection);
}

NoteListOptions DesktopHomeState::_reloadOptions() const
{
    NoteListOptions options;
    options.query = m_query;
    options.projectUuid = m_activeProjectUuid;
    // The first load of the unfiltered list shows its first rows as soon as
    // they are read and the rest once the whole list is.
    if (!m_loadedOnce && !m_query && !m_activeProjectUuid && !m_kindFilter)
        options.limit = kFirstScreenRows;
    return options;
}

QCoro::Task<bool> DesktopHomeState::_readForReload(ReloadResult &read)
{
    NotesDb &db = *m_db;
    // Every read is sent at once: the store's worker runs them back to back
    // while this thread waits for the first.
    QCoro::Task<QList<Project>> projects = db.listProjects(true);
    QCoro::Task<QList<MemoryScene>> scenes = MemoryStore::listMemoryScenes(db);
    QCoro::Task<LiveNoteCounts> counts = db.liveNoteCounts();
    QCoro::Task<QList<Note>> notes = db.list(read.options);
    QCoro::Task<QMap<QString, int>> proposalCounts = ProposalStore::pendingProposalCountsByProject(db);
    QCoro::Task<std::optional<qint64>> lastSyncAt = TrustedDevices::latestSyncAt(db);
    try {
        read.projects = co_await projects;
        read.scenes = co_await scenes;
        read.counts = co_await counts;
        read.notes = co_await notes;
        read.proposalCounts = co_await proposalCounts;
        read.lastSyncAt = co_await lastSyncAt;
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<> DesktopHomeState::_finishReload(QCoro::Task<bool> reading, ReloadResult &read, bool keepSelection)
{
    QPointer<DesktopHomeState> self(this);
    NotesDb &db = *m_db;
    NoteListOptions &options = read.options;
    try {
        if (!co_await reading)
            co_return; // the screen keeps the lists it has
        if (!self)
            co_return;
        if (options.projectUuid && !hasProject(read.projects, *options.projectUuid)) {
            // The Space went away elsewhere: the list is every live note.
            read.goneProject = options.projectUuid;
            options.projectUuid.reset();
            read.notes = co_await db.list(options);
        }
    } catch (...) {
        co_return;
    }
    if (!self || !m_alive)
        co_return;
    if (m_activeMemorySceneUuid && !hasScene(read.scenes, *m_activeMemorySceneUuid))
        read.goneScene = m_activeMemorySceneUuid;

    const bool complete = !options.limit || read.notes.size() < *options.limit;
    _applyReload(std::move(read), keepSelection, complete);
    if (complete)
        co_return;
    if (m_restWaitsForPaint) {
        m_restPending = true;
        m_restTimer->start(restOfListLatestMs, [this] { _releaseRestOfList(); });
        co_return;
    }
    co_await _readRestOfList();
}

QCoro::Task<> DesktopHomeState::_readRestOfList()
{
    QPointer<DesktopHomeState> self(this);
    NotesDb &db = *m_db;
    QList<Note> all;
    try {
        all = co_await db.list();
    } catch (...) {
        co_return;
    }
    // Another reload may have shown a whole list since, or the list may
    // be filtered now: then this one is out of date.
    if (!self || !m_alive || m_notesComplete || m_query || m_activeProjectUuid)
        co_return;
    _applyWholeList(std::move(all));
}

void DesktopHomeState::firstScreenPainted()
{
    if (m_loadedOnce)
        _releaseRestOfList();
}

void DesktopHomeState::_releaseRestOfList()
{
    m_restWaitsForPaint = false;
    m_restTimer->cancel();
    if (!std::exchange(m_restPending, false))
        return;
    // Not awaited: the read finishes on its own, and checks again then
    // whether it is still wanted.
    _readRestOfList();
}

void DesktopHomeState::_applyReload(ReloadResult &&read, bool keepSelection, bool complete)
{
    if (read.goneProject && m_activeProjectUuid == read.goneProject)
        m_activeProjectUuid.reset();
    if (read.goneScene && m_activeMemorySceneUuid == read.goneScene)
        m_activeMemorySceneUuid.reset();
    m_projects = std::move(read.projects);
    m_memoryScenes = std::move(read.scenes);
    m_pendingProposalCounts = std::move(read.proposalCounts);
    m_notes = std::move(read.notes);
    m_notesComplete = complete;
    m_lastSyncAt = read.lastSyncAt;

    m_allCount = read.counts.all;
    m_memoCount = read.counts.memos;
    m_articleCount = read.counts.standaloneDocs;
    m_mindMapCount = read.counts.mindMaps;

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
    m_loadedOnce = true;
    _notify();
}

void DesktopHomeState::_applyWholeList(QList<Note> notes)
{
    m_notes = std::move(notes);
    m_notesComplete = true;
    m_visibleNotes = narrowByKind(m_notes, m_kindFilter, false);
    if (m_selectedNote)
        m_selectedNote = findNote(m_visibleNotes, m_selectedNote->uuid);
    if (!m_selectedNote)
        m_fullscreen = false;
    _notify();
}

int DesktopHomeState::visibleCount() const
{
    if (m_notesComplete)
        return int(m_visibleNotes.size());
    // Only the unfiltered list is read in two steps.
    if (!m_kindFilter)
        return m_allCount;
    switch (*m_kindFilter) {
    case NoteKind::Memo:
        return m_memoCount;
    case NoteKind::Doc:
        return m_articleCount;
    case NoteKind::Mindmap:
        return m_mindMapCount;
    }
    return int(m_visibleNotes.size());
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
    // The reload's reads go out first and are shown as soon as they are in:
    // the reconcile reads every linked document's file, and the screen need
    // not wait for that. When the reconcile writes anything (a stamp moves
    // the store's revision) the lists are read once more.
    const qint64 revision = m_db->revision().value();
    ReloadResult read;
    read.options = _reloadOptions();
    QCoro::Task<bool> reading = _readForReload(read);
    QCoro::Task<> reconcile = _syncLocalFiles();
    co_await _finishReload(std::move(reading), read, keepSelection);
    co_await reconcile;
    if (self && m_alive && m_db->revision().value() != revision)
        co_await reload(true);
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
