#pragma once

#include "app/common/clock.h"
#include "app/common/value_notifier.h"
#include "app/data/store/database_worker.h"
#include "app/data/store/hlc.h"
#include "app/data/notes/note.h"
#include "app/data/notes/note_head.h"
#include "app/data/notes/project.h"
#include "app/data/store/trash_store.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Named arguments of NotesDb::createDoc.
struct CreateDocOptions {
    NoteKind kind = NoteKind::Doc;
    DocFormat docFormat = DocFormat::Markdown; // kept for kind doc only
    std::optional<QString> projectUuid{};
    std::optional<QString> sourcePath{}; // trimmed; blank stores none
};

// Named arguments of NotesDb::list.
struct NoteListOptions {
    // Text searched in plain text, title, Markdown and tag names; ASCII
    // letters match either case, every other character (%, _ and quotes
    // included) matches only itself. Blank searches nothing.
    std::optional<QString> query{};
    // Documents of this Space and its live descendants only.
    std::optional<QString> projectUuid{};
    // Notes of this kind only (a kind stored under a name this program does
    // not know reads as memo).
    std::optional<NoteKind> kind{};
    // Notes without a Space only (no Space, an empty text or a blob).
    bool withoutSpace = false;
    // With projectUuid: that Space's main document leads the list.
    bool mainDocFirst = false;
    // Notes with these row ids only (at most a few hundred).
    std::optional<QList<qint64>> ids{};
    // The first this many notes of the list are left out.
    int offset = 0;
    // At most this many notes, the first ones in the list's order.
    std::optional<int> limit{};
    // Where the reads wait on the database worker: work in the background
    // reads in the background lane, so that the screen's reads go first.
    DatabaseWorker::Lane lane = DatabaseWorker::Lane::Foreground;

    friend bool operator==(const NoteListOptions &, const NoteListOptions &) = default;
};

// The live notes of each kind, as the home screen counts them.
struct LiveNoteCounts {
    int all = 0;
    int memos = 0;          // memos, and notes whose kind reads as memo
    int standaloneDocs = 0; // documents without a Space
    int mindMaps = 0;
};

// Named arguments of NotesDb::updateProject; what is left out stays as it is.
struct ProjectUpdate {
    std::optional<QString> name{};  // trimmed; blank keeps the name
    std::optional<QString> brief{}; // trimmed
    std::optional<ProjectStatus> status{};
    std::optional<QString> parentUuid{}; // trimmed; blank makes it top-level
    bool clearParent = false;            // wins over parentUuid
    std::optional<QString> mainDocUuid{};
    bool clearMainDoc = false;              // wins over mainDocUuid
    std::optional<QString> workspacePath{}; // trimmed; blank clears it
    bool clearWorkspacePath = false;        // wins over workspacePath
};

// The one store of the application: the SQLite file "tessaline.db" in the
// application-support folder with the media folders beside it. Opened once
// at start-up and kept open until the process ends; every statement runs on
// one database worker thread in the order sent. The agents' MCP script
// writes the same file from another process.
//
// Lives on the UI thread: call and await everything from there.
class NotesDb {
public:
    static constexpr const char *fileName = "tessaline.db";

    // The clock text and wall time of one local change. The caller writes
    // hlc and updated_at from it in the statement of its change.
    struct Stamp {
        QString hlc;
        qint64 nowMs = 0;
    };

    // The process-wide store, created on first use.
    static NotesDb &instance();
    // Tests only: drops the instance (joining its worker and closing the
    // file) so that the next instance() starts fresh.
    static void resetInstanceForTesting();

    ~NotesDb();
    Q_DISABLE_COPY_MOVE(NotesDb)

    // Opens the store in the application-support folder: makes its "audio"
    // folder, moves a legacy "pembry.db" into place, creates or upgrades the
    // file, starts the clock and purges expired trash. Returns at once when
    // already open. Every failure propagates unchanged as AppError; a failed
    // create or upgrade leaves the file as it was.
    QCoro::Task<> open();
    // The same at an explicit root folder (tests).
    QCoro::Task<> open(QString root);
    bool isOpen() const { return m_isOpen; }

    // The root folder that open() recorded before touching any file, or
    // nothing when it never got that far (the failure screen shows it).
    std::optional<QString> recordedRoot() const { return m_root; }
    // The root folder; empty before open() recorded it.
    QString root() const { return m_root.value_or(QString()); }
    QString imagesDir() const;
    // root/"audio"/name: a memo's recorded audio.
    QString audioPath(const QString &name) const;

    // This device's id (16 hex digits); empty before open.
    const QString &deviceId() const { return m_deviceId; }
    // The hybrid logical clock; none before open.
    const std::optional<Hlc> &clock() const { return m_clock; }

    // The write hook: called with a delay in ms on every stamped change. The
    // sync service installs its automatic-sync scheduler here and clears it
    // (with an empty function) when it stops.
    void setOnChange(std::function<void(int delayMs)> hook) { m_onChange = std::move(hook); }
    // Grows by one with every stamp; the Markdown mirror listens to it.
    ValueNotifier<qint64> &revision() { return m_revision; }

    // The one step of every local change of a note, Space, memory scene or
    // memory card: ticks the clock at the current time, calls the write hook
    // with 2500 ms and raises revision.
    Stamp stamp();

    // Clock moves on behalf of the sync engine: no write hook, no revision.
    // observeHlc takes a peer's clock text into the clock when it orders
    // after the clock (a text that does not parse is ignored); issueSyncHlc
    // ticks the clock and returns its text.
    void observeHlc(const QString &text);
    QString issueSyncHlc();

    // Runs job(connection) on the database worker and yields its value;
    // the job's exception is rethrown here. For the store's operations.
    template <typename F>
    auto run(F job, DatabaseWorker::Lane lane = DatabaseWorker::Lane::Foreground)
    {
        return m_worker.run(std::move(job), lane);
    }
    // How many jobs sent in lane wait for the worker, and how many it has
    // started.
    int waitingJobs(DatabaseWorker::Lane lane) { return m_worker.waiting(lane); }
    qint64 startedJobs(DatabaseWorker::Lane lane) { return m_worker.started(lane); }

    // Whether searches go through the search index: it holds every note. A
    // file that had none gets it filled in the background, from
    // searchIndexStartMs after open; until then searches compare every note.
    bool isSearchIndexed() const { return m_searchIndexed; }
    static constexpr qint64 searchIndexStartMs = 1000;
    // After a writer left new notes out of the search index
    // (SearchIndex::deferNewNotes): puts them in in the background, from
    // searchIndexStartMs after the last such write. Searches find them
    // meanwhile by comparing them.
    void indexDeferredNotesLater();

    // Purges what lies in the trash for more than 30 days; returns how many
    // rows were purged.
    QCoro::Task<int> purgeExpiredTrash();

    // Notes (notes_db_notes.cpp). Every writer stamps once and stores the
    // title, excerpt, plain text, content hash and tags derived from what it
    // is given. Writers addressed by id neither check that the note exists
    // nor that it is live: a missing id changes nothing but is still stamped.

    // A new memo. Title and excerpt come from doc when given, else from
    // text; tags from text.
    QCoro::Task<Note> insert(QString text, std::optional<NoteDoc> doc = std::nullopt,
                             std::optional<QString> projectUuid = std::nullopt);
    // A memo's edit: text (with list markers) and its block document.
    QCoro::Task<> updateContent(qint64 id, QString text, NoteDoc doc);
    // A new document or mind map from its Markdown.
    QCoro::Task<Note> createDoc(QString markdown, CreateDocOptions options = {});
    // A document's or mind map's edit. Leaves the doc column, the format,
    // the Space and the linked file alone.
    QCoro::Task<> saveMarkdown(qint64 id, QString markdown, NoteKind kind = NoteKind::Doc);
    // saveMarkdown, but only while the note still holds expected (its
    // Markdown, else its plain text), checked in the same step as the write:
    // an editor never writes over a version it has not seen. False, with
    // nothing written, when the note holds something else or is missing.
    QCoro::Task<bool> saveMarkdownIfUnchanged(qint64 id, QString expected, QString markdown,
                                              NoteKind kind = NoteKind::Doc);
    // Turns a memo into a document of the same id, uuid, Space and pin.
    QCoro::Task<> upgradeToDoc(Note note);
    QCoro::Task<> setPinned(qint64 id, bool pinned);
    // Moves a note into a Space (or out, for a blank uuid). The Space's
    // existence is not checked.
    QCoro::Task<> setNoteProject(qint64 id, QString projectUuid);
    // The note with that uuid in any state (live, trashed or purged).
    QCoro::Task<std::optional<Note>> findByUuid(QString uuid);
    // Live notes, pinned first, then newest first, then in storage order. By
    // Space: documents only. Reading the list in slices of offset and limit
    // gives the same notes in the same order as reading it whole.
    QCoro::Task<QList<Note>> list(NoteListOptions options = {});
    // The notes of list(options) in the same order, each as its head.
    QCoro::Task<QList<NoteHead>> listHeads(NoteListOptions options = {});
    // Their row ids, in the same order: a whole library's in one light read.
    QCoro::Task<QList<qint64>> listIds(NoteListOptions options = {});
    // How many notes list(options) gives without its offset and limit.
    QCoro::Task<int> countListed(NoteListOptions options);
    // The note with uuid when list(options) without offset and limit holds
    // it, as that list reads it.
    QCoro::Task<std::optional<Note>> findListed(NoteListOptions options, QString uuid);
    // The counts of list() without options, by kind, without reading the notes.
    QCoro::Task<LiveNoteCounts> liveNoteCounts();
    // Live documents linked to a local Markdown file, in storage order; of
    // one Space when projectUuid is given.
    QCoro::Task<QList<Note>> linkedLocalDocs(std::optional<QString> projectUuid);

    // Spaces (notes_db_projects.cpp). Validation failures throw
    // InvalidArgumentError with a message in the interface language; they
    // happen before anything is stamped or written.

    // Live Spaces, active before archived, each group most recently changed
    // first, with their counts of live documents.
    QCoro::Task<QList<Project>> listProjects(bool includeArchived = false);
    // The live Space with that uuid and its count of live documents.
    QCoro::Task<std::optional<Project>> projectByUuid(QString uuid);
    // A new active Space, top-level when parentUuid is blank. The parent must
    // be live (archived is fine) and leave room within three levels.
    QCoro::Task<Project> createProject(QString name, QString parentUuid, QString brief = {},
                                       std::optional<QString> workspacePath = std::nullopt);
    // Changes a Space; a new parent must be live, outside the Space's own
    // subtree and leave room for the whole subtree within three levels. A
    // uuid that matches no row changes nothing but is still stamped.
    QCoro::Task<> updateProject(QString uuid, ProjectUpdate changes);
    // Moves a Space to the trash and lifts its live children to its parent
    // (one stamp per child, then one for the Space). Its notes keep their
    // Space.
    QCoro::Task<> deleteProject(QString uuid);

private:
    NotesDb();

    static void _migrateLegacyDbFile(const QString &root);
    // Opens (creating or upgrading) the file and restarts the clock above
    // every value it holds; returns the rows whose time in the trash is up.
    QCoro::Task<TrashStore::TrashedRows> _openDb(QString path, qint64 nowMs);
    // Fills the search index slice by slice, then sets m_searchIndexed.
    QCoro::Task<> _fillSearchIndex();
    // Starts _fillSearchIndex searchIndexStartMs from now, or again then.
    void _fillSearchIndexLater();

    // The note of a notes row, with its tags read from note_tags.
    QCoro::Task<Note> _fromRow(SqlRow row);
    // Notes rows matching where (the code's own SQL, values bound from args)
    // in orderBy order, each read as by _fromRow.
    QCoro::Task<QList<Note>> _readNotes(QString where, QVariantList args, QString orderBy,
                                        std::optional<int> limit = std::nullopt, int offset = 0);

    DatabaseWorker m_worker;
    bool m_isOpen = false;
    std::optional<QString> m_root;
    QString m_deviceId;
    std::optional<Hlc> m_clock;
    // Where the next start begins to read stamped rows (clock_mark.h).
    qint64 m_rescanFrom = 0;
    std::function<void(int)> m_onChange;
    ValueNotifier<qint64> m_revision{0};
    bool m_searchIndexed = false;
    std::unique_ptr<OneShotTimer> m_searchIndexTimer;
    bool m_searchIndexFilling = false;
};

// Starts the database worker ahead of the first open() and arranges for it to
// finish when the application object goes away: the saves the closing window
// queued still reach the file, and no job runs on while the process tears down
// the statics it reads. Called once at start-up; open() works without it too.
void initDesktopDatabase();
