/*
 * Keeps the host as an unowned global pointer; until install() sets it, the getters return null
 * and showRoot() does nothing.
 */
#include "app/host_link.h"

#include "channel/app_host.h"

namespace {
AppHost *g_host = nullptr;
}

namespace HostLink {

void install(AppHost *host)
{
    g_host = host;
}

AppHost *host()
{
    return g_host;
}

PlatformViewRegistry *viewRegistry()
{
    return g_host ? g_host->viewRegistry() : nullptr;
}

void showRoot(QWidget *root)
{
    if (g_host)
        g_host->setRootView(root);
}

} // namespace HostLink
