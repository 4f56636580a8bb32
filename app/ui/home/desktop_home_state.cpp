#include "app/ui/home/desktop_home_state.h"

#include "app/common/log_categories.h"
#include "app/data/workspace/local_doc_linker.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/notes_db.h"
#include "app/data/memory/proposal_store.h"
#include "app/data/sync/trusted_devices.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/voice/voice_service.h"

#include <algorithm>
#include <utility>

namespace {

bool hasProject(const QList<Project> &projects, const QString &uuid)
{
    return std::any_of(projects.begin(), projects.end(), [&](const Project &p) { return p.uuid == uuid; });
}

} // namespace

DesktopHomeState::DesktopHomeState(NotesDb *db, QObject *parent)
    : QObject(parent)
    , m_db(db ? db : &NotesDb::instance())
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

void DesktopHomeState::setCreatedNoteList(std::optional<NoteKind> kind)
{
    m_lists.setCreatedNoteList(kind);
    _notify();
}

void DesktopHomeState::openCreatedNote(Note note)
{
    m_lists.openCreatedNote(std::move(note));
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
    const bool spaceBefore = m_lists.activeProjectUuid().has_value();
    m_lists.setKindFilter(kind);
    _notify();
    co_await _reload(spaceBefore ? ListSelection::First : ListSelection::KeepOrFirst);
}

QCoro::Task<> DesktopHomeState::reload(bool keepSelection)
{
    return _reload(keepSelection ? ListSelection::Keep : ListSelection::First);
}

QCoro::Task<> DesktopHomeState::_reload(ListSelection selection)
{
    const int generation = m_generations.begin();
    QCoro::Task<Result<HomeListRead>> reading = _readForReload(m_db, m_lists.reloadOptions(), _selectedUuid());
    co_await _finishReload(std::move(reading), selection, generation);
}

std::optional<QString> DesktopHomeState::_selectedUuid() const
{
    if (const std::optional<Note> &selected = m_lists.selectedNote())
        return selected->uuid;
    return std::nullopt;
}

namespace {

struct ListedRows {
    QList<Note> firstRows;
    std::optional<Note> selected;
    std::optional<Note> selectedUnlisted;
};

// What a reload reads of the note list with the other lists, sent at once.
// Not its count: the rows are shown first (DesktopHomeState::_readListCount).
QCoro::Task<ListedRows> readListed(NotesDb *db, NoteListOptions options, std::optional<QString> selectedUuid)
{
    NoteListOptions first = options;
    first.limit = HomeLists::firstRowsRead;
    QCoro::Task<QList<Note>> rows = db->list(first);
    std::optional<QCoro::Task<std::optional<Note>>> selected;
    if (selectedUuid)
        selected.emplace(db->findListed(options, *selectedUuid));
    ListedRows listed;
    listed.firstRows = co_await rows;
    if (selected)
        listed.selected = co_await std::move(*selected);
    if (selectedUuid && !listed.selected) {
        // Not in this list (a mind map under a Space, a note the search
        // does not find): it stays open while it is live.
        std::optional<Note> open = co_await db->findByUuid(*selectedUuid);
        if (open && !open->deletedAt)
            listed.selectedUnlisted = std::move(open);
    }
    co_return listed;
}

} // namespace

QCoro::Task<Result<HomeListRead>> DesktopHomeState::_readForReload(NotesDb *db, NoteListOptions options,
                                                                   std::optional<QString> selectedUuid)
{
    // Every read is sent at once: the store's worker runs them back to back
    // while this thread waits for the first.
    QCoro::Task<QList<Project>> projects = db->listProjects(true);
    QCoro::Task<QList<MemoryScene>> scenes = MemoryStore::listMemoryScenes(*db);
    QCoro::Task<LiveNoteCounts> counts = db->liveNoteCounts();
    QCoro::Task<ListedRows> listed = readListed(db, options, selectedUuid);
    QCoro::Task<QMap<QString, int>> proposalCounts = ProposalStore::pendingProposalCountsByProject(*db);
    QCoro::Task<std::optional<qint64>> lastSyncAt = TrustedDevices::latestSyncAt(*db);
    HomeListRead read;
    read.options = std::move(options);
    read.selectedUuid = selectedUuid;
    try {
        read.projects = co_await projects;
        read.scenes = co_await scenes;
        read.counts = co_await counts;
        ListedRows rows = co_await listed;
        read.proposalCounts = co_await proposalCounts;
        read.lastSyncAt = co_await lastSyncAt;
        if (read.options.projectUuid && !hasProject(read.projects, *read.options.projectUuid)) {
            // The Space went away elsewhere: the list is every live note.
            read.goneProject = std::exchange(read.options.projectUuid, std::nullopt);
            read.options.mainDocFirst = false;
            rows = co_await readListed(db, read.options, selectedUuid);
        }
        read.firstRows = std::move(rows.firstRows);
        read.selectedListed = std::move(rows.selected);
        read.selectedUnlisted = std::move(rows.selectedUnlisted);
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "reading the home lists failed:" << error.what();
        co_return Error{QStringLiteral("read"), QString::fromUtf8(error.what())};
    }
    co_return std::move(read);
}

QCoro::Task<> DesktopHomeState::_finishReload(QCoro::Task<Result<HomeListRead>> reading, ListSelection selection,
                                              int generation)
{
    ScreenGuard guard(this);
    Result<HomeListRead> read = co_await reading;
    DesktopHomeState *self = guard.get();
    if (!self)
        co_return;
    if (!read) {
        // The screen keeps the lists it has; with none yet, it would stay
        // loading for ever.
        if (self->m_lists.loading())
            Q_EMIT self->libraryUnreadable(read.error().message);
        co_return;
    }
    if (!self->m_generations.tryApply(generation))
        co_return;
    self->m_status.setLastSyncAt(read->lastSyncAt);
    self->m_lists.apply(std::move(read).value(), selection);
    self->_notify();
    if (self->m_lists.countPending())
        co_await self->_readListCount();
}

QCoro::Task<> DesktopHomeState::_readListCount()
{
    ScreenGuard guard(this);
    const quint64 listRead = m_lists.listRead();
    int count = 0;
    try {
        count = co_await m_db->countListed(m_lists.listOptions());
    } catch (const std::exception &error) {
        // The list goes on showing its first rows, without a count.
        qCWarning(lcUi) << "counting the note list failed:" << error.what();
        co_return;
    }
    DesktopHomeState *self = guard.get();
    if (self && self->m_lists.applyListCount(listRead, count))
        self->_notify();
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
    QCoro::Task<Result<HomeListRead>> reading = _readForReload(db, m_lists.reloadOptions(), _selectedUuid());
    // The documents linked to local Markdown files of the selected Space (of
    // every Space when none is selected) are brought in step with their
    // files. Files it has to leave alone are reported by the linker itself.
    QCoro::Task<LocalLinkSyncResult> reconcile =
        LocalDocLinker::syncLinkedDocs(*db, m_lists.activeProjectUuid().value_or(QString()));
    co_await _finishReload(std::move(reading), keepSelection ? ListSelection::Keep : ListSelection::First, generation);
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
        // A models folder that cannot be had arrives as the status's
        // folderProblem, which the banner shows.
        status = co_await VoiceService::instance().status();
    } catch (const std::exception &error) {
        // The banner keeps what it showed.
        qCWarning(lcUi) << "reading the speech model status failed:" << error.what();
        co_return;
    }
    if (DesktopHomeState *self = guard.get())
        self->setModelStatus(status);
}
