#pragma once

#include "channel/method_channel.h"

// Answers the engine channel. Speech recognition and synthesis come later; until then every method is not implemented.
// The bridge itself is created by the first message and lives until the
// process ends.
class VoiceEngineBridge {
public:
    static void registerWith(const MethodChannel &channel);
    static VoiceEngineBridge &shared();
    static bool exists();

    void handle(const MethodCall &call, const MethodResult &result);

private:
    VoiceEngineBridge() = default;
};
