#pragma once

#include "channel/method_channel.h"

#include <QVariantMap>
#include <memory>

class VoiceEngineCore;

// Connects the engine channel to the voice engine. Every call is handed to
// the engine with its arguments and answered when the engine completes it;
// the replies reach the channel on the UI thread in the order the engine
// gives them. A method the engine does not know is answered "not
// implemented". The bridge and its engine are created by the first message
// and live until the process ends.
class VoiceEngineBridge {
public:
    static void registerWith(const MethodChannel &channel);
    static VoiceEngineBridge &shared();
    static bool exists();

    void handle(const MethodCall &call, const MethodResult &result);

    VoiceEngineCore &core() { return *m_core; }

    // The arguments as the engine reads them: typed number lists given
    // directly as values (QList of qint32, qint64, float or double) become
    // their raw little-endian bytes; everything else, including lists nested
    // deeper, is passed on unchanged.
    static QVariantMap engineArguments(const QVariantMap &arguments);

private:
    VoiceEngineBridge();
    std::unique_ptr<VoiceEngineCore> m_core;
};
