#pragma once

class AppHost;
class ChannelMessenger;
class PlatformViewRegistry;
class QWidget;

// The application's one connection to the host program, installed by the
// entry point. Code reaches channels and platform views through it.
namespace HostLink {

void install(AppHost *host);
AppHost *host();
ChannelMessenger *messenger();
PlatformViewRegistry *viewRegistry();
// Shows `root` as the whole window's content.
void showRoot(QWidget *root);

} // namespace HostLink
