#include "app/data/mirror/markdown_mirror_service.h"

#include "app/common/log_categories.h"
#include "app/common/value_notifier.h"
#include "app/data/store/notes_db.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

MarkdownMirrorService &MarkdownMirrorService::instance()
{
    static MarkdownMirrorService service(Clock::instance());
    return service;
}

MarkdownMirrorService::MarkdownMirrorService(Clock &clock)
    : m_timer(clock.createTimer())
{
}

MarkdownMirrorService::~MarkdownMirrorService()
{
    *m_alive = false;
}

void MarkdownMirrorService::attach(ValueNotifierBase &syncRevision)
{
    if (m_mirror)
        return;
    const std::optional<QString> dir = MarkdownMirror::defaultDir();
    if (!dir)
        return;
    m_mirror.emplace(*dir);
    connect(&NotesDb::instance().revision(), &ValueNotifierBase::changed, this, [this] { _schedule(); });
    connect(&syncRevision, &ValueNotifierBase::changed, this, [this] { _schedule(); });
    _schedule(firstRunMs);
}

void MarkdownMirrorService::_schedule(qint64 delayMs)
{
    m_timer->start(delayMs, [this] { _run(); });
}

QCoro::Task<> MarkdownMirrorService::_run()
{
    // Without an open store there is nothing to mirror (start-up attaches
    // only after opening it; tests drop and reopen it).
    if (!m_mirror || !NotesDb::instance().isOpen())
        co_return;
    if (m_running) {
        m_dirty = true;
        co_return;
    }
    m_running = true;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<MirrorStats> stats;
    try {
        stats = co_await m_mirror->syncChanged(NotesDb::instance());
    } catch (const std::exception &error) {
        qCWarning(lcData) << "Markdown mirror could not read the library:" << error.what();
    } catch (...) {
        qCWarning(lcData) << "Markdown mirror could not read the library: unknown exception";
    }
    if (!*alive)
        co_return;
#ifdef __GLIBC__
    // A full check's transient heap (the names of every file, a slice of
    // texts at a time) goes back to the system instead of staying with the
    // idle process. A run after an edit leaves little, and trimming a large
    // heap after each would cost more than the run.
    if (!stats || stats->full)
        malloc_trim(0);
#endif
    if (stats && !stats->failure.isEmpty())
        qCWarning(lcData) << "Markdown mirror stopped early:" << stats->failure;
    m_lastStats = stats;
    m_running = false;
    if (m_dirty) {
        m_dirty = false;
        _schedule(rerunMs);
    }
    Q_EMIT runFinished();
}
