#include "app/ui/editors/autosave.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"

#include <QDateTime>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The cause of a failed save, in words for the log and the user.
QString _messageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        // Not one of ours: the caller logs that the cause is unknown.
    }
    return trPair(u"未知错误"_s, u"Unknown error"_s);
}

QCoro::Task<> _done()
{
    co_return;
}

// The wait before the retry after failures failed saves in a row.
qint64 _retryDelayMs(int failures)
{
    qint64 delayMs = Autosave::firstRetryMs;
    for (int n = 1; n < failures && delayMs < Autosave::lastRetryMs; ++n)
        delayMs *= 2;
    return qMin(delayMs, Autosave::lastRetryMs);
}

} // namespace

// What a save in flight needs once its editor may be gone.
struct Autosave::Shared {
    QString key;
    std::shared_ptr<SaveQueue> queue;
    // The editor's saver while it is open; null once it closed.
    Autosave *owner = nullptr;
    std::function<void(const QString &)> reportFailure;
};

Autosave::Autosave(qint64 delayMs, QString key, std::shared_ptr<SaveQueue> queue)
    : m_delayMs(delayMs)
    , m_debounce(Clock::instance().createTimer())
    , m_due(Clock::instance().createTimer())
    , m_shared(std::make_shared<Shared>())
{
    m_shared->key = std::move(key);
    m_shared->queue = queue ? std::move(queue) : std::make_shared<SaveQueue>();
    m_shared->owner = this;
}

Autosave::~Autosave()
{
    close();
}

void Autosave::setOnStatusChanged(std::function<void()> callback)
{
    m_onStatusChanged = std::move(callback);
}

void Autosave::setFailureReporter(std::function<void(const QString &)> reporter)
{
    m_shared->reportFailure = std::move(reporter);
}

void Autosave::edited(Job job)
{
    if (!m_shared->owner)
        return;
    ++m_edits;
    if (!job) {
        cancel();
        if (m_failures > 0) {
            m_failures = 0;
            _notify();
        }
        return;
    }
    const bool waited = hasPending();
    m_pending = std::move(job);
    m_pendingEdit = m_edits;
    m_debounce->start(m_delayMs, [this] { flush(); });
    _dueWithin(maxWaitMs);
    // From the first unsaved edit on, the status reads as saving.
    if (!waited)
        _notify();
}

void Autosave::_dueWithin(qint64 delayMs)
{
    const qint64 dueAtMs = Clock::instance().nowMs() + delayMs;
    if (m_due->isActive() && m_dueAtMs <= dueAtMs)
        return;
    m_dueAtMs = dueAtMs;
    m_due->start(delayMs, [this] { flush(); });
}

void Autosave::cancel()
{
    m_debounce->cancel();
    m_due->cancel();
    if (!m_pending)
        return;
    m_pending = nullptr;
    // Nothing waits any more: what is stored may be all there is.
    if (!isSaving())
        _notify();
}

QCoro::Task<> Autosave::flush()
{
    m_debounce->cancel();
    m_due->cancel();
    if (!m_pending)
        return _done();
    Job job = std::move(m_pending);
    m_pending = nullptr;
    return _run(m_shared, std::move(job), m_pendingEdit);
}

void Autosave::close()
{
    if (!m_shared->owner)
        return;
    m_shared->owner = nullptr;
    m_onStatusChanged = nullptr;
    flush();
}

SaveStatus Autosave::status() const
{
    return SaveStatus{.saving = isSaving() || hasPending(), .failed = m_failures > 0, .savedTime = m_savedTime};
}

QCoro::Task<> Autosave::_run(std::shared_ptr<Shared> shared, Job job, quint64 edit)
{
    if (Autosave *self = shared->owner) {
        ++self->m_saving;
        self->_notify();
    }
    std::exception_ptr failure;
    try {
        // A copy runs: the job is kept to be tried again.
        co_await shared->queue->run(shared->key, job);
    } catch (...) {
        failure = std::current_exception();
    }
    // The editor may have closed (and gone) during the save.
    Autosave *self = shared->owner;
    if (self)
        --self->m_saving;
    if (!failure) {
        if (self)
            self->_saved();
        co_return;
    }
    const QString cause = _messageOf(failure);
    qCWarning(lcUi) << "Saving" << shared->key << "failed:" << cause;
    if (self)
        self->_failed(edit, std::move(job));
    else if (shared->reportFailure)
        shared->reportFailure(saveFailedMessage(cause));
}

void Autosave::_saved()
{
    m_failures = 0;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs()).toLocalTime();
    m_savedTime = now.toString(u"HH:mm:ss"_s);
    _notify();
}

void Autosave::_failed(quint64 edit, Job job)
{
    ++m_failures;
    // A later edit has its own job, which holds what this one held and more.
    if (!m_pending && edit == m_edits) {
        m_pending = std::move(job);
        m_pendingEdit = edit;
    }
    if (m_pending)
        _dueWithin(_retryDelayMs(m_failures));
    _notify();
}

void Autosave::_notify() const
{
    if (m_onStatusChanged)
        m_onStatusChanged();
}
