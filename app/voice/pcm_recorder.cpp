/*
 * Hands out recorders from a replaceable factory, or from the media library while that factory is
 * empty.
 */
#include "app/voice/pcm_recorder.h"

#include "app/voice/media_library.h"

namespace {

PcmRecorder::Factory &_factory()
{
    // Built on first use and shared by both functions below.
    static PcmRecorder::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<PcmRecorder> PcmRecorder::create()
{
    if (_factory())
        return _factory()();
    return MediaLibrary::shared().recorderOrRefusal();
}

void PcmRecorder::setFactoryForTesting(Factory factory)
{
    _factory() = std::move(factory);
}
