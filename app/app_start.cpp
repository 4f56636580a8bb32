#include "app/app_start.h"

#include "app/host_link.h"
#include "app/ui/app_locale.h"
#include "app/ui/app_theme.h"
#include "app/ui/desktop_app.h"

QCoro::Task<void> appMain()
{
    AppTheme::instance().load();
    AppLocale::instance().load();
    co_await bootDesktop();
}

QCoro::Task<void> bootDesktop()
{
    HostLink::showRoot(createDesktopApp());
    co_return;
}
