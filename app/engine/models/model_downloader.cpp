/*
 * Downloads model packs and installs them, publishing each pack's progress through one state map
 * and the changed signal. download runs _fetch, which streams the reply into a temporary file, and
 * then _install, which puts the content in place. Archive packs are handed to an unpacker while
 * they still arrive. Since cancel and a new download can happen at any wait, each run carries an
 * attempt number and asks _stopped after waiting, before it touches state that a newer run may
 * own. Removing the temporary file and reporting the outcome are left to download.
 */
#include "app/engine/models/model_downloader.h"

#include "app/common/app_error.h"
#include "app/common/background_task.h"
#include "app/common/log_categories.h"
#include "app/common/preferences.h"
#include "app/common/tr.h"
#include "app/engine/models/models_folder_error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcorosignal.h>

const QString ModelDownloader::serverSettingKey = QStringLiteral("model_pack_server");
const QString ModelDownloader::defaultServer = QStringLiteral("https://models.tessaline.app");

namespace {

// Wakes a coroutine that waits for any of the reply's signals.
class ReplyWake {
public:
    explicit ReplyWake(QNetworkReply *reply)
    {
        m_latch.setSingleShot(true);
        // The zero timer folds a burst of signals into one wake. It fires from the event loop, so
        // a signal that arrives while the coroutine is still working is kept until next() waits
        // for it.
        auto wake = [this] { m_latch.start(0); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_latch, wake);
        QObject::connect(reply, &QIODevice::readyRead, &m_latch, wake);
        QObject::connect(reply, &QNetworkReply::finished, &m_latch, wake);
    }
    Q_DISABLE_COPY_MOVE(ReplyWake)

    QCoro::Task<> next() { co_await qCoro(&m_latch, &QTimer::timeout); }

private:
    QTimer m_latch;
};

[[noreturn]] void failWith(const QString &zh, const QString &en)
{
    throw AppError(trPair(zh, en));
}

[[noreturn]] void failWriting(const QFile &file)
{
    // A type of its own, so that download can mark the failure as a folder problem instead of a
    // network one.
    throw ModelsFolderError(trPair(QStringLiteral("无法写入下载文件：") + file.errorString(),
                                   QStringLiteral("Cannot write the download: ") + file.errorString()));
}

} // namespace

ModelDownloader::ModelDownloader()
    : ModelDownloader(Options{})
{
}

ModelDownloader::ModelDownloader(Options options)
    : m_options(std::move(options))
{
}

ModelDownloader::~ModelDownloader()
{
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies)) {
        if (reply)
            reply->abort();
    }
    // Each flag is shared with its background job, which holds its own reference and can read it
    // for as long as it runs.
    for (const auto &flag : std::as_const(m_unpacking))
        flag->store(true);
}

ModelDownloader &ModelDownloader::instance()
{
    // Created on first use and never deleted, so it is not torn down with the static objects at
    // exit.
    static auto *downloader = new ModelDownloader();
    return *downloader;
}

QUrl ModelDownloader::serverBase()
{
    const std::optional<QString> stored = Preferences::getString(serverSettingKey);
    // A stored value that is empty or just spaces counts as unset.
    const QString base = stored && !stored->trimmed().isEmpty() ? stored->trimmed() : defaultServer;
    return QUrl(base);
}

QUrl ModelDownloader::packUrl(ModelPack pack, const QUrl &server)
{
    QString base = server.toString();
    // A base with two trailing slashes gives the same result as one with none.
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + modelPackInfo(pack).serverPath);
}

PackDownloadState ModelDownloader::stateOf(ModelPack pack) const
{
    // A pack that has had no download yet gives a default state.
    return m_states.value(pack);
}

void ModelDownloader::_set(ModelPack pack, PackDownloadState state)
{
    // Stored before the signal, so listeners that call stateOf see the new state. A listener may
    // also call cancel from here, so callers have to expect the pack to be stopped when this
    // returns.
    m_states.insert(pack, std::move(state));
    Q_EMIT changed();
}

void ModelDownloader::cancel(ModelPack pack)
{
    // Cancelling one pack also ends the queue it may belong to.
    m_queueCancelled = true;
    // Marked before the abort, which can signal the reply's end at once; the download has to find
    // the mark when it wakes.
    m_cancelled.insert(pack);
    if (QPointer<QNetworkReply> reply = m_replies.take(pack))
        reply->abort();
    PackDownloadState idle;
    // A flag is registered just while an archive is being installed. The job ends on its own time,
    // so the idle state carries a note of it.
    if (const auto flag = m_unpacking.value(pack)) {
        flag->store(true);
        idle.unpackingCancelled = true;
    }
    _set(pack, idle);
}

void ModelDownloader::clearCancelledNote(ModelPack pack)
{
    if (stateOf(pack).unpackingCancelled)
        _set(pack, PackDownloadState());
}

void ModelDownloader::clearSkippedNote(ModelPack pack)
{
    PackDownloadState state = stateOf(pack);
    // Leaves without a changed signal when there is nothing to clear.
    if (state.skipped.isEmpty())
        return;
    state.skipped.clear();
    _set(pack, state);
}

// The list is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> ModelDownloader::downloadQueue(QList<ModelPack> packs)
{
    m_queueCancelled = false;
    for (const ModelPack pack : packs) {
        // A pack that fails does not end the queue; a cancel does. The flag is reset at the start,
        // so an earlier cancel has no effect on this run.
        if (m_queueCancelled)
            break;
        if (stateOf(pack).isBusy())
            continue;
        QCoro::Task<bool> downloading = download(pack);
        const bool installed = co_await std::move(downloading);
        if (!installed && m_queueCancelled)
            break;
    }
}

QCoro::Task<bool> ModelDownloader::download(ModelPack pack)
{
    if (stateOf(pack).isBusy())
        co_return false;
    m_cancelled.remove(pack);
    // Tells this run from later ones. If run 1 is cancelled and the pack is started again, the
    // count becomes 2 and the mark is cleared, yet run 1 still sees that it was stopped.
    const int attempt = ++m_attempts[pack];
    const ModelPackInfo &info = modelPackInfo(pack);

    QString modelsDir;
    try {
        modelsDir = (m_options.resolvePaths ? m_options.resolvePaths() : ModelPaths::resolve()).modelsDir;
    } catch (const AppError &error) {
        // No folder to download into: the banner shows a folder problem,
        // which a new download will not mend.
        qCWarning(lcEngine) << "no models folder for" << info.id << ":" << error.message();
        _set(pack, {DownloadPhase::Error, 0, 0, error.message(), true});
        co_return false;
    }
    const QString tempPath = QDir(modelsDir).filePath(QStringLiteral(".") + info.id + QStringLiteral(".zip.tmp"));

    _set(pack, {DownloadPhase::Downloading, 0, 0, std::nullopt});
    // The exception is kept instead of handled at once, so success, failure and cancel all pass
    // through the same cleanup below.
    std::exception_ptr failure;
    ArchiveInstall install;
    // One flag serves both stages: the unpacker gets it when _fetch creates it, and _install
    // registers it where cancel finds it.
    auto stop = std::make_shared<std::atomic_bool>(false);
    std::unique_ptr<ZipStreamUnpacker> ahead;
    try {
        // A server given in the options goes before the stored setting. Packs with a target are a
        // single file, so they get no unpacker.
        QCoro::Task<> fetching = _fetch(pack, attempt,
                                          packUrl(pack, m_options.server.isEmpty() ? serverBase() : m_options.server).toString(),
                                          tempPath, info.target.isEmpty() ? &ahead : nullptr, stop);
        co_await std::move(fetching);
        // _fetch returns normally when it is stopped, so this test keeps a partial file from being
        // installed.
        if (!_stopped(pack, attempt)) {
            QCoro::Task<ArchiveInstall> installing = _install(pack, tempPath, modelsDir, ahead.get(), stop);
            install = co_await std::move(installing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Removes what was unpacked ahead and not installed.
    ahead.reset();
    if (QFileInfo::exists(tempPath) && !QFile::remove(tempPath))
        qCWarning(lcEngine) << "could not remove the downloaded pack" << tempPath;
    if (_stopped(pack, attempt)) {
        // cancel() has set the pack idle already, and a newer download may
        // own its state now.
        const bool latest = m_attempts.value(pack) == attempt;
        if ((failure || install.installed) && latest)
            m_cancelled.remove(pack);
        // The cancel came after the unpacked pack had begun to move into
        // place: it is installed whole, and the state says so.
        if (install.installed && latest) {
            const PackDownloadState last = stateOf(pack);
            _set(pack, {DownloadPhase::Done, last.received, last.total, std::nullopt, false, false, install.refused});
            co_return true;
        }
        co_return false;
    }
    // Done after the stopped case has left: there cancel has already taken the reply, and the
    // entry may belong to a newer run.
    m_replies.remove(pack);
    if (failure) {
        QString text;
        bool folderProblem = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ModelsFolderError &error) {
            text = error.message();
            folderProblem = true;
        } catch (const AppError &error) {
            text = error.message();
        } catch (const std::exception &error) {
            text = QString::fromUtf8(error.what());
        }
        qCWarning(lcEngine) << "downloading" << info.id << "failed:" << text;
        _set(pack, {DownloadPhase::Error, 0, 0, text, folderProblem});
        co_return false;
    }
    const PackDownloadState last = stateOf(pack);
    _set(pack, {DownloadPhase::Done, last.received, last.total, std::nullopt, false, false, install.refused});
    co_return true;
}

bool ModelDownloader::_stopped(ModelPack pack, int attempt) const
{
    // Either the pack was cancelled, or a newer run has replaced this one.
    return m_cancelled.contains(pack) || m_attempts.value(pack) != attempt;
}

QCoro::Task<> ModelDownloader::_fetch(ModelPack pack, int attempt, QString url, QString tempPath,
                                      std::unique_ptr<ZipStreamUnpacker> *ahead, std::shared_ptr<std::atomic_bool> stop)
{
    // The manager owns the reply, so both go when the coroutine ends, and the QPointer in
    // m_replies then reads as null.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(m_options.idleTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    // Bounds what Qt holds in memory between two reads. Room for a few
    // reads keeps its network thread taking data while this thread is busy;
    // a full buffer stalls the connection until the next read.
    reply->setReadBufferSize(qint64(16) << 20);
    // Registered before the first wait, so cancel can abort the request from then on.
    m_replies.insert(pack, reply);
    ReplyWake wake(reply);

    QFile file(tempPath);
    qint64 received = 0;
    qint64 total = 0;
    bool headRead = false;
    QElapsedTimer sinceProgress;
    while (true) {
        if (_stopped(pack, attempt))
            co_return; // file closes and the caller removes it
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The head is handled once, as soon as a status is known. A reply that finished without
        // one failed before any answer came.
        if (!headRead && (status.isValid() || reply->isFinished())) {
            if (!status.isValid())
                break; // no answer at all: the error below says why
            if (status.toInt() != 200)
                throw AppError(QStringLiteral("HTTP ") + QString::number(status.toInt()));
            // Without a length header total is 0, which stands for unknown and turns off the
            // completeness check at the end.
            total = std::max<qint64>(0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
            if (total > m_options.limits.maxBytes)
                failWith(QStringLiteral("模型包过大"), QStringLiteral("The model pack is larger than allowed"));
            QFile::remove(tempPath);
            QDir().mkpath(QFileInfo(tempPath).path());
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                failWriting(file);
            // Created after the file is open, so the path it is given already exists.
            if (ahead)
                *ahead = std::make_unique<ZipStreamUnpacker>(tempPath, QFileInfo(tempPath).path(),
                                                             m_options.limits.maxBytes, stop);
            headRead = true;
        }
        if (headRead) {
            while (reply->bytesAvailable() > 0) {
                const QByteArray chunk = reply->read(reply->bytesAvailable());
                if (file.write(chunk) != chunk.size())
                    failWriting(file);
                received += chunk.size();
            }
            // The unpacker reads the file by its path and would not see bytes still in this
            // QFile's buffer, so they are flushed before the new length is announced.
            if (ahead && *ahead && received > 0) {
                if (!file.flush())
                    failWriting(file);
                (*ahead)->grown(received);
            }
            // The header may be absent or too low, so the limit is also held against the bytes
            // that really came.
            if (received > m_options.limits.maxBytes)
                failWith(QStringLiteral("模型包过大"), QStringLiteral("The model pack is larger than allowed"));
            // The first data is reported at once, later data no more often than the interval, so
            // that listeners are not flooded.
            if (received > 0 && (!sinceProgress.isValid() || sinceProgress.elapsed() >= m_options.progressIntervalMs)) {
                sinceProgress.start();
                _set(pack, {DownloadPhase::Downloading, received, total, std::nullopt});
            }
        }
        // A finished reply can still hold unread data, so both conditions are needed to leave.
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
        QCoro::Task<> waiting = wake.next();
        co_await std::move(waiting);
    }
    // A listener of the progress report may have cancelled since the test at the top of the loop.
    if (_stopped(pack, attempt))
        co_return;
    // With a cancel ruled out just above, an aborted reply means the transfer timeout ran out.
    // Dividing by 1000.0 keeps fractions: 1500 ms reads as 1.5.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        failWith(QStringLiteral("下载超时：%1 秒没有收到数据").arg(m_options.idleTimeoutMs / 1000.0),
                 QStringLiteral("The download stalled: no data for %1 s").arg(m_options.idleTimeoutMs / 1000.0));
    if (reply->error() != QNetworkReply::NoError)
        throw AppError(reply->errorString());
    // With 100 bytes announced and 90 received, the run fails here, before the unpacker is told
    // that the file is complete.
    if (total > 0 && received != total)
        failWith(QStringLiteral("下载不完整"), QStringLiteral("The download is incomplete"));
    if (!file.flush())
        failWriting(file);
    file.close();
    if (ahead && *ahead)
        (*ahead)->finish();
    // The interval may have held back the last figures, and _install carries them over into its
    // own state.
    _set(pack, {DownloadPhase::Downloading, received, total, std::nullopt});
}

QCoro::Task<ArchiveInstall> ModelDownloader::_install(ModelPack pack, QString tempPath, QString modelsDir,
                                                      ZipStreamUnpacker *ahead, std::shared_ptr<std::atomic_bool> stop)
{
    const ModelPackInfo &info = modelPackInfo(pack);
    const PackDownloadState downloaded = stateOf(pack);
    // A single file is installed right here, without a background job or an extracting phase, so a
    // cancel cannot interrupt it.
    if (!info.target.isEmpty()) {
        installSingleFilePack(tempPath, modelsDir, info.target);
        co_return ArchiveInstall{true};
    }
    // Registered before the phase is published, so a cancel from a
    // listener of that change already stops the unpacking.
    const std::shared_ptr<std::atomic_bool> cancelled = std::move(stop);
    m_unpacking.insert(pack, cancelled);
    _set(pack, {DownloadPhase::Extracting, downloaded.received, downloaded.total, std::nullopt});
    // ahead lives in download()'s frame, which awaits this job.
    auto job = [id = info.id, tempPath, modelsDir, limits = m_options.limits, cancelled, ahead] {
        return installArchivePack(id, tempPath, modelsDir, limits, cancelled.get(), ahead);
    };
    std::exception_ptr failure;
    ArchiveInstall install;
    try {
        QCoro::Task<ArchiveInstall> unpacking = runInBackground(std::move(job));
        install = co_await std::move(unpacking);
        for (const RefusedEntry &entry : std::as_const(install.refused))
            qCWarning(lcEngine) << "left out of" << info.id << ":" << entry.name << "-" << entry.reason;
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer run may have registered its own flag by now, and removing that one would leave it
    // beyond the reach of cancel.
    if (m_unpacking.value(pack) == cancelled)
        m_unpacking.remove(pack);
    if (failure)
        std::rethrow_exception(failure);
    co_return install;
}
