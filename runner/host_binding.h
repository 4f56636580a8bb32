#pragma once

#include "channel/app_host.h"

#include <functional>

// The host's side of the application binding: it owns the messenger and the
// platform-view registry and shows the application's root view in the window.
class HostBinding final : public AppHost {
public:
    using RootViewSink = std::function<void(QWidget *)>;

    explicit HostBinding(RootViewSink showRoot);

    ChannelMessenger *messenger() override { return &m_messenger; }
    PlatformViewRegistry *viewRegistry() override { return &m_views; }
    void setRootView(QWidget *root) override { m_showRoot(root); }

private:
    ChannelMessenger m_messenger;
    PlatformViewRegistry m_views;
    RootViewSink m_showRoot;
};
