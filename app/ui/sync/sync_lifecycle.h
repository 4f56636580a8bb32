#pragma once

#include <QWidget>

// Wraps the application shell and starts or stops synchronisation with the
// application's lifecycle: up once it first paints and when resumed, down when
// paused (suspended) or detached (about to quit). Losing focus or being hidden
// by the system is not a pause. It shows its child unchanged.
class SyncLifecycle : public QWidget {
    Q_OBJECT
public:
    explicit SyncLifecycle(QWidget *child, QWidget *parent = nullptr);

    enum class Lifecycle { Resumed, Inactive, Hidden, Paused, Detached };

    // Maps a platform state change onto the lifecycle and acts on it.
    void handleLifecycle(Lifecycle state);

    // The lifecycle a change of the platform's application state means,
    // given whether the application was paused before.
    static Lifecycle lifecycleFor(Qt::ApplicationState state, bool wasPaused);

private:
    bool m_paused = false;
};
