#include "app/ui/desktop/desktop_home_state.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/data/local_doc_linker.h"
#include "app/data/memory_store.h"
#include "app/data/notes_db.h"
#include "app/data/proposal_store.h"
#include "app/data/trusted_devices.h"
#include "app/ui/screen_guard.h"
#include "app/voice/voice_service.h"

#include <algorithm>
#include <utility>

namespace {

bool hasProject(const QList<Project> &projects, const QString &uuid)
{
    return std::any_of(projects.begin(), projects.end(), [&](const Project &p) { return p.uuid == uuid; });
}

// How many rows the first load of an unfiltered list reads before it shows
// them: more than a tall window holds (rows are at least 42 px high, so 60
// fill 2,500 px), few enough to read and lay out at once whatever the size
// of the library.
constexpr int kFirstScreenRows = 60;

} // namespace

DesktopHomeState::DesktopHomeState(NotesDb *db, QObject *parent)
    : QObject(parent)
    , m_db(db ? db : &NotesDb::instance())
    , m_restTimer(Clock::instance().createTimer())
{
}

DesktopHomeState::~DesktopHomeState() = default;

void DesktopHomeState::_notify()
{
    if (!m_lists.selectedNote())
        m_modes.exitFullscreen();
    Q_EMIT changed();
}

void DesktopHomeState::selectNote(std::optional<Note> note)
{
    m_lists.selectNote(std::move(note));
    _notify();
}

void DesktopHomeState::setKindFilter(std::optional<NoteKind> kind)
{
    m_lists.setKindFilter(kind);
    _notify();
}

void DesktopHomeState::setActiveProject(std::optional<QString> uuid)
{
    m_lists.setActiveProject(std::move(uuid));
    _notify();
}

void DesktopHomeState::setActiveMemoryScene(std::optional<QString> uuid)
{
    m_lists.setActiveMemoryScene(std::move(uuid));
    _notify();
}

void DesktopHomeState::clearListFilters()
{
    m_lists.clearListFilters();
    _notify();
}

void DesktopHomeState::setQuery(const QString &text)
{
    if (m_lists.setQuery(text))
        _notify();
}

void DesktopHomeState::setLoading(bool loading)
{
    if (m_lists.setLoading(loading))
        _notify();
}

void DesktopHomeState::toggleFullscreen()
{
    if (m_modes.toggleFullscreen(m_lists.selectedNote().has_value()))
        _notify();
}

void DesktopHomeState::toggleSidebar()
{
    m_modes.toggleSidebar();
    _notify();
}

void DesktopHomeState::exitFullscreen()
{
    if (m_modes.exitFullscreen())
        _notify();
}

void DesktopHomeState::setModelStatus(std::optional<ModelStatus> status)
{
    m_status.setModelStatus(status);
    _notify();
}

void DesktopHomeState::setLastSyncAt(std::optional<qint64> ms)
{
    m_status.setLastSyncAt(ms);
    _notify();
}

void DesktopHomeState::setDetectedAgents(QStringList names)
{
    if (m_status.setDetectedAgents(std::move(names)))
        _notify();
}

void DesktopHomeState::toast(const QString &message, bool sticky)
{
    Q_EMIT toastRequested(message, sticky);
}

QCoro::Task<> DesktopHomeState::filterByKind(std::optional<NoteKind> kind)
{
    if (m_lists.activeProjectUuid()) {
        // The notes were read for that Space only: read them again.
        m_lists.setKindFilter(kind);
        _notify();
        co_await reload(false);
        co_return;
    }
    m_lists.narrowToKind(kind);
    _notify();
}

QCoro::Task<> DesktopHomeState::reload(bool keepSelection)
{
    const int generation = m_generations.begin();
    QCoro::Task<std::optional<HomeListRead>> reading = _readForReload(m_db, m_lists.reloadOptions(kFirstScreenRows));
    co_await _finishReload(std::move(reading), keepSelection, generation);
}

QCoro::Task<std::optional<HomeListRead>> DesktopHomeState::_readForReload(NotesDb *db, NoteListOptions options)
{
    // Every read is sent at once: the store's worker runs them back to back
    // while this thread waits for the first.
    QCoro::Task<QList<Project>> projects = db->listProjects(true);
    QCoro::Task<QList<MemoryScene>> scenes = MemoryStore::listMemoryScenes(*db);
    QCoro::Task<LiveNoteCounts> counts = db->liveNoteCounts();
    QCoro::Task<QList<Note>> notes = db->list(options);
    QCoro::Task<QMap<QString, int>> proposalCounts = ProposalStore::pendingProposalCountsByProject(*db);
    QCoro::Task<std::optional<qint64>> lastSyncAt = TrustedDevices::latestSyncAt(*db);
    HomeListRead read;
    read.options = std::move(options);
    try {
        read.projects = co_await projects;
        read.scenes = co_await scenes;
        read.counts = co_await counts;
        read.notes = co_await notes;
        read.proposalCounts = co_await proposalCounts;
        read.lastSyncAt = co_await lastSyncAt;
        if (read.options.projectUuid && !hasProject(read.projects, *read.options.projectUuid)) {
            // The Space went away elsewhere: the list is every live note.
            read.goneProject = std::exchange(read.options.projectUuid, std::nullopt);
            read.notes = co_await db->list(read.options);
        }
    } catch (const std::exception &error) {
        // The screen keeps the lists it has.
        qCWarning(lcUi) << "reading the home lists failed:" << error.what();
        co_return std::nullopt;
    }
    co_return read;
}

QCoro::Task<> DesktopHomeState::_finishReload(QCoro::Task<std::optional<HomeListRead>> reading, bool keepSelection,
                                              int generation)
{
    ScreenGuard guard(this);
    std::optional<HomeListRead> read = co_await reading;
    DesktopHomeState *self = guard.get();
    if (!self || !read || !self->m_generations.tryApply(generation))
        co_return;
    const std::optional<int> limit = read->options.limit;
    const bool complete = !limit || read->notes.size() < *limit;
    self->m_status.setLastSyncAt(read->lastSyncAt);
    self->m_lists.apply(std::move(*read), keepSelection, complete);
    self->_notify();
    if (complete)
        co_return;
    if (self->m_restWaitsForPaint) {
        self->m_restPending = true;
        self->m_restTimer->start(restOfListLatestMs, [self] { self->_releaseRestOfList(); });
        co_return;
    }
    co_await self->_readRestOfList();
}

QCoro::Task<> DesktopHomeState::_readRestOfList()
{
    ScreenGuard guard(this);
    NotesDb *db = m_db;
    QList<Note> all;
    try {
        all = co_await db->list();
    } catch (const std::exception &error) {
        // The first rows stay; the next reload reads the whole list.
        qCWarning(lcUi) << "reading the rest of the note list failed:" << error.what();
        co_return;
    }
    DesktopHomeState *self = guard.get();
    // Another reload may have shown a whole list since, or the list may
    // be filtered now: then this one is out of date.
    if (!self)
        co_return;
    const HomeLists &lists = self->m_lists;
    if (lists.notesComplete() || lists.query() || lists.activeProjectUuid())
        co_return;
    self->m_lists.applyWholeList(std::move(all));
    self->_notify();
}

void DesktopHomeState::firstScreenPainted()
{
    if (m_lists.loadedOnce())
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

QCoro::Task<> DesktopHomeState::syncLocalAndReload(bool keepSelection)
{
    ScreenGuard guard(this);
    // The reload's reads go out first and are shown as soon as they are in:
    // the reconcile reads every linked document's file, and the screen need
    // not wait for that. When the reconcile writes anything (a stamp moves
    // the store's revision) the lists are read once more.
    NotesDb *db = m_db;
    const qint64 revision = db->revision().value();
    const int generation = m_generations.begin();
    QCoro::Task<std::optional<HomeListRead>> reading = _readForReload(db, m_lists.reloadOptions(kFirstScreenRows));
    // The documents linked to local Markdown files of the selected Space (of
    // every Space when none is selected) are brought in step with their
    // files. Files it has to leave alone are reported by the linker itself.
    QCoro::Task<LocalLinkSyncResult> reconcile =
        LocalDocLinker::syncLinkedDocs(*db, m_lists.activeProjectUuid().value_or(QString()));
    co_await _finishReload(std::move(reading), keepSelection, generation);
    co_await reconcile;
    DesktopHomeState *self = guard.get();
    if (self && db->revision().value() != revision)
        co_await self->reload(true);
}

QCoro::Task<> DesktopHomeState::refreshModelStatus()
{
    ScreenGuard guard(this);
    std::optional<ModelStatus> status;
    try {
        VoiceService &voice = VoiceService::instance();
        co_await voice.init();
        status = co_await voice.status();
    } catch (const std::exception &error) {
        // The banner keeps what it showed.
        qCWarning(lcUi) << "reading the speech model status failed:" << error.what();
        co_return;
    }
    if (DesktopHomeState *self = guard.get())
        self->setModelStatus(status);
}
