/*
 * Builds the root view from the inside out, whatever theme mode arrives.
 */
#include "app/ui/desktop/desktop_app.h"

#include "app/ui/desktop/desktop_home.h"
#include "app/ui/sync_lifecycle.h"
#include "app/ui/theme_host.h"

QWidget *createDesktopApp()
{
    return new ThemeHost([](ThemeMode) { return new SyncLifecycle(new DesktopHome()); });
}
