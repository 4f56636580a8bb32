/*
 * Loads the speech libraries on first use and hands out their entry points. The accessors share
 * one static result, filled under a once_flag: the first caller loads while others wait, and a
 * load that reported an error is remembered, not tried again.
 */
#include "runner/voice_engine/inference_libraries.h"

#include <mutex>

namespace {

struct Loaded {
    SpeechLibraries libraries;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    loaded.libraries = loadSpeechLibraries(runningProgramFolder());
    loaded.error = QString::fromLocal8Bit(loaded.libraries.error);
    return loaded;
}

const Loaded &libraries()
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace

namespace InferenceLibraries {

const SherpaOnnxApi *sherpa()
{
    const Loaded &loaded = libraries();
    return loaded.error.isEmpty() ? &loaded.libraries.sherpa : nullptr;
}

const OrtApiBase *ortApiBase()
{
    const Loaded &loaded = libraries();
    return loaded.error.isEmpty() ? loaded.libraries.ortBase : nullptr;
}

QString loadError()
{
    return libraries().error;
}

} // namespace InferenceLibraries
