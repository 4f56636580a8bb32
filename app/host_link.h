#pragma once

class AppHost;
class PlatformViewRegistry;
class QWidget;

// The application's one connection to the host program, installed by the
// entry point. Only the start-up code at app/ sees it; it hands the layers
// below what they need of the host (the engine client's messenger, say).
namespace HostLink {

void install(AppHost *host);
AppHost *host();
PlatformViewRegistry *viewRegistry();
// Shows `root` as the whole window's content.
void showRoot(QWidget *root);

} // namespace HostLink
