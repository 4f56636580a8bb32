#include "app/voice/media/media_audio_playback.h"
#include "app/voice/media/microphone_recorder.h"
#include "app/voice/media_library.h"

// What the application library resolves here; each call hands over a new
// object.
extern "C" Q_DECL_EXPORT AudioPlayback *tessaline_media_create_playback()
{
    return new MediaAudioPlayback();
}

extern "C" Q_DECL_EXPORT PcmRecorder *tessaline_media_create_recorder()
{
    return new MicrophoneRecorder();
}
