#include "runner/voice_engine_bridge.h"

namespace {
VoiceEngineBridge *g_shared = nullptr;
}

void VoiceEngineBridge::registerWith(const MethodChannel &channel)
{
    channel.setMethodCallHandler(
        [](const MethodCall &call, const MethodResult &result) { shared().handle(call, result); });
}

VoiceEngineBridge &VoiceEngineBridge::shared()
{
    if (!g_shared)
        g_shared = new VoiceEngineBridge();
    return *g_shared;
}

bool VoiceEngineBridge::exists()
{
    return g_shared != nullptr;
}

void VoiceEngineBridge::handle(const MethodCall &, const MethodResult &result)
{
    result.notImplemented();
}
