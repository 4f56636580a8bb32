#pragma once

#include "app/sync/media/media_files.h"

#include <QSet>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpClient;
class NotesDb;

// Fetches the media files an exchange finds missing, one GET after another
// on a lane of its own, while the exchange goes on applying rows: names
// are asked for as the notes naming them are written. A name is fetched
// at most once per exchange, and never when its file is present here
// (names are compared with the folder listing, not the content). Fetched
// files are written in batches (MediaFiles::Batch). A file that cannot be
// fetched or written is skipped: media never fail an exchange.
class MediaPull {
public:
    struct Settings {
        // The exchange's client as it stands (a retry may replace it).
        std::function<HttpClient &()> client;
        std::function<QUrl(const QString &name)> urlOf;
        int stallMs = 30000;
        qint64 capBytes = 0;
    };

    MediaPull(NotesDb &db, Settings settings);
    ~MediaPull();

    // Queues the names not asked for before that pass the media-name rule.
    void want(const QStringList &names);
    // Waits until every queued name was fetched or skipped; the number of
    // files written.
    QCoro::Task<int> finish();

private:
    QCoro::Task<> lane();
    void commit();

    NotesDb &m_db;
    Settings m_settings;
    QSet<QString> m_asked;
    QStringList m_queue;
    std::optional<QSet<QString>> m_present;
    MediaFiles::Batch m_batch;
    int m_written = 0;
    std::optional<QCoro::Task<>> m_running;
};
