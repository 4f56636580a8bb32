#pragma once

#include "app/engine/models/model_pack.h"
#include "app/engine/models/model_paths.h"
#include "app/engine/models/pack_download_state.h"
#include "app/engine/models/pack_extractor.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkReply;

// Downloads the offline model packs from the download server into the
// models folder, one download at a time per pack, and tells its listeners
// (changed()) at every change of a pack's state. The body streams to a
// temporary file in the models folder; a zip pack is unpacked on a worker
// thread as it arrives and installed whole once the download is complete
// (see pack_extractor.h), a single-file pack renamed into place. States live in memory only: every start begins
// with all packs idle. UI thread only.
class ModelDownloader : public QObject {
    Q_OBJECT
public:
    // The preferences key of the download server's base address.
    static const QString serverSettingKey;
    static const QString defaultServer;

    struct Options {
        // Ends a download that receives nothing for this long, connecting
        // included.
        int idleTimeoutMs = 30000;
        // Progress is published at most this often per download.
        int progressIntervalMs = 150;
        PackLimits limits{};
        // Where the packs go; ModelPaths::resolve() when empty.
        std::function<ModelPaths()> resolvePaths{};
        // The download server; serverBase() when empty.
        QUrl server{};
    };

    ModelDownloader();
    explicit ModelDownloader(Options options);
    ~ModelDownloader() override;

    static ModelDownloader &instance();

    // The server's base address: the preference, else defaultServer.
    static QUrl serverBase();
    static QUrl packUrl(ModelPack pack, const QUrl &base = serverBase());

    PackDownloadState stateOf(ModelPack pack) const;
    // True once the pack is installed; false when refused (already under
    // way), cancelled or failed (the state then says why).
    QCoro::Task<bool> download(ModelPack pack);
    // Breaks the pack's download off, or its unpacking; the pack goes idle
    // at once and nothing of it is installed. Cancelled while unpacking, the
    // idle state says so (unpackingCancelled) until the pack starts again
    // or clearCancelledNote() is called: unlike a download, a finished
    // download thrown away is worth telling the user about.
    void cancel(ModelPack pack);
    void clearCancelledNote(ModelPack pack);
    // Forgets the entries a done pack left out, once the user has seen them.
    void clearSkippedNote(ModelPack pack);
    // Downloads packs one after another; any cancel stops the queue.
    QCoro::Task<> downloadQueue(QList<ModelPack> packs);

Q_SIGNALS:
    void changed();

private:
    void _set(ModelPack pack, PackDownloadState state);
    // The download numbered attempt was cancelled or replaced by a newer one.
    bool _stopped(ModelPack pack, int attempt) const;
    // With ahead set, a zip pack starts unpacking into it as it arrives
    // (stopped by stop).
    QCoro::Task<> _fetch(ModelPack pack, int attempt, QString url, QString tempPath,
                         std::unique_ptr<ZipStreamUnpacker> *ahead, std::shared_ptr<std::atomic_bool> stop);
    // installed: the pack was put in place (false: its unpacking was
    // cancelled, by stop); with the entries left out.
    QCoro::Task<ArchiveInstall> _install(ModelPack pack, QString tempPath, QString modelsDir, ZipStreamUnpacker *ahead,
                                         std::shared_ptr<std::atomic_bool> stop);

    Options m_options;
    QMap<ModelPack, PackDownloadState> m_states;
    QMap<ModelPack, QPointer<QNetworkReply>> m_replies;
    QMap<ModelPack, std::shared_ptr<std::atomic_bool>> m_unpacking;
    QSet<ModelPack> m_cancelled;
    QMap<ModelPack, int> m_attempts;
    bool m_queueCancelled = false;
};
