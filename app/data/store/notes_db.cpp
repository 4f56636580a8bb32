#include "app/data/store/notes_db.h"
#include "app/data/notes/note_lineage.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/data/store/clock_mark.h"
#include "app/data/store/library_folder.h"
#include "app/data/store/notes_schema.h"
#include "app/data/sync/row_fingerprints.h"
#include "app/data/workspace/linked_doc_marks.h"
#include "app/data/store/search_index.h"
#include "app/data/store/trash_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The delay with which every local change asks the sync service to run.
constexpr int writeHookDelayMs = 2500;

std::unique_ptr<NotesDb> &instanceSlot()
{
    static std::unique_ptr<NotesDb> instance;
    return instance;
}

QString applicationSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw AppError(u"The application-support folder is unknown"_s);
    return folder;
}

// Opens the file; returns whether the search index holds every note.
bool openNotesFile(SqliteConnection &db, const QString &path, qint64 nowMs)
{
    db.open(
        path, NotesSchema::version, NotesSchema::createSchema,
        [nowMs](SqliteConnection &connection, int oldVersion) { NotesSchema::migrate(connection, oldVersion, nowMs); });
    NoteLineage::ensureTable(db);
    LinkedDocMarks::ensureTable(db);
    RowFingerprints::ensureTable(db);
    try {
        NotesSchema::ensureReadIndexes(db);
    } catch (const AppError &error) {
        // Only speed depends on them: a file another writer keeps locked
        // opens without them and gets them next time.
        qCWarning(lcData).noquote() << "Opened without the read indexes:" << error.message();
    }
    try {
        return SearchIndex::ensure(db);
    } catch (const AppError &error) {
        // Searches compare every note then; the next open tries again.
        qCWarning(lcData).noquote() << "Opened without the search index:" << error.message();
        return false;
    }
}

// Each table whose rows carry a clock, with the order that reads its newest
// rows first at no cost: the notes through their clock index, which also
// holds both columns the pass reads; the others, small, by rowid.
struct StampedTable {
    QString name;
    QString newestFirst;
};

const QList<StampedTable> &stampedTables()
{
    static const QList<StampedTable> tables = {{u"notes"_s, u"updated_at DESC"_s},
                                               {u"projects"_s, u"rowid DESC"_s},
                                               {u"memory_scenes"_s, u"rowid DESC"_s},
                                               {u"memory_items"_s, u"rowid DESC"_s}};
    return tables;
}

// What the clock restarts from: the latest updated_at of the stamped tables
// and the largest clock value they hold.
struct StoredClock {
    QString deviceId;
    qint64 latestUpdatedAt = 0;
    std::optional<Hlc> largestHlc;
    int unreadableTimes = 0;
    // Where the next start begins to read (see clock_mark.h).
    qint64 nextRescanFrom = 0;
};

// The value of a run of at most 18 ASCII digits, or nothing for anything else.
std::optional<qint64> plainNumber(QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Whether text, written the way clocks write themselves (digits, "-",
// digits, "-", a device without "-"), is a clock below largest on millis
// and counter. Any other text is not judged here: false.
bool losesOnNumbers(QByteArrayView text, const Hlc &largest)
{
    const qsizetype first = text.indexOf('-');
    const qsizetype second = first < 0 ? -1 : text.indexOf('-', first + 1);
    if (second < 0 || text.indexOf('-', second + 1) >= 0)
        return false;
    const std::optional<qint64> millis = plainNumber(text.first(first));
    const std::optional<qint64> counter = plainNumber(text.sliced(first + 1, second - first - 1));
    if (!millis || !counter)
        return false;
    return *millis < largest.millis() || (*millis == largest.millis() && *counter < largest.counter());
}

StoredClock readStoredClock(SqliteConnection &db, qint64 nowMs)
{
    StoredClock stored;
    stored.deviceId = NotesSchema::ensureDeviceId(db);
    // After a clean close only the rows stamped since are read; the mark's
    // clock stands for all the others.
    const std::optional<ClockMark> mark = ClockMarks::take(db);
    const qint64 rescanFrom = mark ? mark->rescanFrom : 0;
    if (mark)
        stored.largestHlc = mark->clock;
    // One pass over each table: its latest updated_at, and the largest clock
    // value among the texts that parse. Clock texts do not sort as text (as
    // text "9000-…" comes after "10000-…"), so each is compared as the clock
    // it reads as; texts that do not parse are skipped. The columns are read
    // unconverted: this pass runs before the first screen can show. Newest
    // rows first: clocks mostly grow with the rows, so the largest is met
    // early and the rest lose on their leading numbers.
    for (const StampedTable &table : stampedTables()) {
        const QString query = u"SELECT updated_at, hlc FROM %1 WHERE updated_at >= %2 ORDER BY %3"_s.arg(
            table.name, QString::number(rescanFrom), table.newestFirst);
        db.scanRows(query, [&stored](const SqliteStatement &row) {
            // A time beyond any clock (written by hand or by the agents'
            // script) would pin the clock at its limit: such rows are left
            // out, like clock texts that do not parse.
            const qint64 updatedAt = row.integer(0);
            if (updatedAt > Hlc::maxPart)
                ++stored.unreadableTimes;
            else
                stored.latestUpdatedAt = std::max(stored.latestUpdatedAt, updatedAt);
            if (!row.isText(1))
                return;
            const QByteArrayView hlc = row.utf8(1);
            // Most texts lose to the largest so far on their leading
            // numbers alone; only the others are parsed in full.
            if (stored.largestHlc && losesOnNumbers(hlc, *stored.largestHlc))
                return;
            const std::optional<Hlc> value = Hlc::parse(QString::fromUtf8(hlc));
            if (value && (!stored.largestHlc || stored.largestHlc->compareTo(*value) < 0))
                stored.largestHlc = value;
        });
    }
    if (stored.unreadableTimes > 0)
        qCWarning(lcData) << stored.unreadableTimes
                          << "rows have an updated_at beyond any clock value; the clock leaves them out";
    // Rows written from now on carry a time at or above this one (local
    // changes and the agents' script write the wall time), unless a row read
    // here lies in the future.
    stored.nextRescanFrom = std::min(std::max(rescanFrom, stored.latestUpdatedAt), nowMs);
    return stored;
}

// The restarted clock never lies below a value already stored, so the next
// local change always wins over everything this file holds, including rows
// whose clock ran ahead of their updated_at.
Hlc restoredClock(const StoredClock &stored)
{
    const Hlc fromTimes(stored.latestUpdatedAt, 0, stored.deviceId);
    if (!stored.largestHlc)
        return fromTimes;
    const Hlc fromClock(stored.largestHlc->millis(), stored.largestHlc->counter(), stored.deviceId);
    return fromTimes.compareTo(fromClock) < 0 ? fromClock : fromTimes;
}

struct OpenedFile {
    bool searchIndexed = false;
    StoredClock clock;
    TrashStore::TrashedRows expiredTrash;
};

} // namespace

NotesDb &NotesDb::instance()
{
    std::unique_ptr<NotesDb> &slot = instanceSlot();
    if (!slot)
        slot.reset(new NotesDb());
    return *slot;
}

void NotesDb::resetInstanceForTesting()
{
    instanceSlot().reset();
}

NotesDb::NotesDb() = default;

NotesDb::~NotesDb()
{
    // The last job before the worker closes the file: the next start reads
    // only what is stamped after this.
    if (m_isOpen && m_clock)
        m_worker.post([mark = ClockMark{m_rescanFrom, *m_clock}](SqliteConnection &db) {
            try {
                ClockMarks::store(db, mark);
            } catch (const AppError &error) {
                // Without a mark the next start reads every row: slower, not wrong.
                qCWarning(lcData).noquote() << "The clock's mark was not stored:" << error.message();
            }
        });
}

QCoro::Task<> NotesDb::open()
{
    if (m_isOpen)
        co_return;
    const QString root = applicationSupportFolder();
    co_await open(root);
}

QCoro::Task<> NotesDb::open(QString root)
{
    if (m_isOpen)
        co_return;
    // Recorded first, so that the failure screen can name the folder even
    // when the very first file operation fails.
    m_root = root;
    // The library holds private notes and sync secrets: no other user of
    // the machine may read it (its media folders included).
    LibraryFolder::makePrivate(root);
    _migrateLegacyDbFile(root);
    // Locals rather than temporaries inside co_await: g++ 12 may destroy a
    // temporary of a co_await expression twice.
    const QString path = QDir(root).filePath(QString::fromLatin1(fileName));
    LibraryFolder::protectDatabaseFiles(path);
    const qint64 now = Clock::instance().nowMs();
    TrashStore::TrashedRows expired = co_await _openDb(path, now);
    // Usually nothing: then the store is open without another trip to the
    // worker.
    co_await TrashStore::purgeRows(*this, std::move(expired));
}

QString NotesDb::imagesDir() const
{
    return QDir(root()).filePath(u"images"_s);
}

QString NotesDb::audioPath(const QString &name) const
{
    return QDir(QDir(root()).filePath(u"audio"_s)).filePath(name);
}

NotesDb::Stamp NotesDb::stamp()
{
    const qint64 now = Clock::instance().nowMs();
    const Hlc current = m_clock.value_or(Hlc::zero(m_deviceId));
    m_clock = current.tick(now);
    // A copy: the hook may replace or clear itself.
    if (const std::function<void(int)> hook = m_onChange)
        hook(writeHookDelayMs);
    m_revision.setValue(m_revision.value() + 1);
    return Stamp{m_clock->encode(), now};
}

void NotesDb::observeHlc(const QString &text)
{
    const std::optional<Hlc> remote = Hlc::parse(text);
    if (!remote)
        return;
    const Hlc current = m_clock.value_or(Hlc::zero(m_deviceId));
    if (remote->compareTo(current) > 0)
        m_clock = current.merge(*remote, Clock::instance().nowMs());
}

QString NotesDb::issueSyncHlc()
{
    const Hlc current = m_clock.value_or(Hlc::zero(m_deviceId));
    m_clock = current.tick(Clock::instance().nowMs());
    return m_clock->encode();
}

QCoro::Task<int> NotesDb::purgeExpiredTrash()
{
    const int purged = co_await TrashStore::purgeExpiredTrash(*this);
    co_return purged;
}

void NotesDb::_migrateLegacyDbFile(const QString &root)
{
    LibraryFolder::moveLegacyDatabase(root, QString::fromLatin1(fileName));
}

QCoro::Task<TrashStore::TrashedRows> NotesDb::_openDb(QString path, qint64 nowMs)
{
    // One job for the file, the clock and the look into the trash: the
    // calling thread is free until all are done, with no return trip between
    // them. A named job: g++ 12 destroys a lambda temporary of a co_await
    // expression twice.
    auto job = [path, nowMs](SqliteConnection &db) {
        const bool searchIndexed = openNotesFile(db, path, nowMs);
        StoredClock clock = readStoredClock(db, nowMs);
        return OpenedFile{searchIndexed, std::move(clock), TrashStore::findExpiredTrash(db, nowMs)};
    };
    OpenedFile opened = co_await m_worker.run(std::move(job));
    m_isOpen = true;
    m_deviceId = opened.clock.deviceId;
    m_clock = restoredClock(opened.clock);
    m_rescanFrom = opened.clock.nextRescanFrom;
    m_searchIndexed = opened.searchIndexed;
    if (!m_searchIndexed) {
        // After the first screen has read what it shows.
        _fillSearchIndexLater();
    }
    co_return std::move(opened.expiredTrash);
}

void NotesDb::indexDeferredNotesLater()
{
    _fillSearchIndexLater();
}

void NotesDb::_fillSearchIndexLater()
{
    if (!m_searchIndexTimer)
        m_searchIndexTimer = Clock::instance().createTimer();
    m_searchIndexTimer->start(searchIndexStartMs, [this] {
        // A fill under way reaches the notes written since as well.
        if (!m_searchIndexFilling)
            _fillSearchIndex();
    });
}

QCoro::Task<> NotesDb::_fillSearchIndex()
{
    m_searchIndexFilling = true;
    // One slice per job: the jobs the screen sends meanwhile run between
    // them. Should the store go away, the reply to the last job is dropped
    // and this never resumes.
    bool whole = false;
    while (!whole) {
        auto job = [](SqliteConnection &db) { return SearchIndex::addNextNotes(db, SearchIndex::sliceNotes); };
        try {
            whole = co_await m_worker.run(std::move(job));
        } catch (const AppError &error) {
            // Searches go on comparing every note; the next open goes on
            // from the last slice stored.
            qCWarning(lcData).noquote() << "Filling the search index stopped:" << error.message();
            m_searchIndexFilling = false;
            co_return;
        }
    }
    m_searchIndexFilling = false;
    m_searchIndexed = true;
}

void initDesktopDatabase()
{
    NotesDb::instance();
    // Runs from the application object's destructor: after the window and its
    // editors are gone, before the exit handlers.
    qAddPostRoutine([] { instanceSlot().reset(); });
}
