#include "app/ui/sync/sync_lifecycle.h"

#include "app/common/log_categories.h"
#include "app/sync/sync_service.h"
#include "app/ui/sync/first_paint.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace {

// Nobody waits for the start: a failure is noted and the next resume, sync
// or pairing tries again.
QCoro::Task<> _startSync()
{
    try {
        co_await SyncService::instance().ensureUp();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "the sync service could not start:" << error.what();
    }
}

} // namespace

SyncLifecycle::SyncLifecycle(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { handleLifecycle(lifecycleFor(state, m_paused)); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { handleLifecycle(Lifecycle::Detached); });
    // Starting names the device (a helper program may be asked) and opens
    // the keyring: none of it is for the first screen.
    afterFirstPaint(this, [] { _startSync(); });
}

SyncLifecycle::Lifecycle SyncLifecycle::lifecycleFor(Qt::ApplicationState state, bool wasPaused)
{
    switch (state) {
    case Qt::ApplicationSuspended:
        return Lifecycle::Paused;
    case Qt::ApplicationHidden:
        // A window the system hides (minimised, another workspace) is still
        // running: sync goes on and its peers keep reaching it.
        return Lifecycle::Hidden;
    case Qt::ApplicationInactive:
        return Lifecycle::Inactive;
    case Qt::ApplicationActive:
        return wasPaused ? Lifecycle::Resumed : Lifecycle::Inactive;
    }
    return Lifecycle::Inactive;
}

void SyncLifecycle::handleLifecycle(Lifecycle state)
{
    switch (state) {
    case Lifecycle::Resumed:
        m_paused = false;
        _startSync();
        break;
    case Lifecycle::Paused:
    case Lifecycle::Detached:
        m_paused = true;
        SyncService::instance().shutdown();
        break;
    case Lifecycle::Inactive:
    case Lifecycle::Hidden:
        break;
    }
}
