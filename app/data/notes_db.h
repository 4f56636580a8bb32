#pragma once

#include "app/common/value_notifier.h"
#include "app/data/database_worker.h"
#include "app/data/hlc.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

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

    // Runs job(connection) on the database worker and yields its value;
    // the job's exception is rethrown here. For the store's operations.
    template <typename F>
    auto run(F job)
    {
        return m_worker.run(std::move(job));
    }

    // Purges what lies in the trash for more than 30 days; returns how many
    // rows were purged.
    QCoro::Task<int> purgeExpiredTrash();

private:
    NotesDb();

    static void _migrateLegacyDbFile(const QString &root);
    QCoro::Task<> _openDb(QString path, qint64 nowMs);
    QCoro::Task<> _initClock();

    DatabaseWorker m_worker;
    bool m_isOpen = false;
    std::optional<QString> m_root;
    QString m_deviceId;
    std::optional<Hlc> m_clock;
    std::function<void(int)> m_onChange;
    ValueNotifier<qint64> m_revision{0};
};

// Starts the database worker ahead of the first open(). Called once at
// start-up; open() works without it too.
void initDesktopDatabase();
