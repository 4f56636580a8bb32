/*
 * Gives ThemeHost a builder that makes a home screen, wires its error signal if a callback was
 * passed, and wraps it in SyncLifecycle. The builder holds its own copy of the callback.
 */
#include "app/ui/shell/desktop_app.h"

#include "app/ui/shell/desktop_home.h"
#include "app/ui/sync/sync_lifecycle.h"
#include "app/ui/theme/theme_host.h"

QWidget *createDesktopApp(std::function<void(const QString &message)> onLibraryUnreadable)
{
    return new ThemeHost([onLibraryUnreadable](ThemeMode) {
        auto *home = new DesktopHome();
        if (onLibraryUnreadable) {
            // Queued: the callback may replace the window the home is in.
            QObject::connect(&home->state(), &DesktopHomeState::libraryUnreadable, home, onLibraryUnreadable,
                             Qt::QueuedConnection);
        }
        return new SyncLifecycle(home);
    });
}
