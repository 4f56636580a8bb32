#pragma once

#include "channel/channel_messenger.h"
#include "channel/platform_view_registry.h"

class QWidget;

// What the host program hands the application library at start: the messenger
// for named channels, the platform-view registry, and the place where the
// application shows its root view.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual ChannelMessenger *messenger() = 0;
    virtual PlatformViewRegistry *viewRegistry() = 0;
    // Replaces the window's content with `root`; the window takes ownership.
    virtual void setRootView(QWidget *root) = 0;
};

// The entry point the host resolves in the application library.
extern "C" {
using TessalineAppMainFn = void (*)(AppHost *host);
}
inline constexpr const char *kTessalineAppMainSymbol = "tessaline_app_main";

// The files the application library loads at run time, for the host's install
// check: one "what<TAB>path" line each, UTF-8. The text lives as long as the
// library.
using TessalineAppLoadedFilesFn = const char *(*)();
inline constexpr const char *kTessalineAppLoadedFilesSymbol = "tessaline_app_loaded_files";
