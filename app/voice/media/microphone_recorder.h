#pragma once

#include "app/voice/pcm_recorder.h"

#include <memory>

class QAudioSource;

// The default microphone through Qt Multimedia. Qt Multimedia has no switches
// for automatic gain, echo cancellation or noise suppression: the stream is
// the device's plain capture.
class MicrophoneRecorder final : public PcmRecorder {
public:
    MicrophoneRecorder();
    ~MicrophoneRecorder() override;

    void start() override;
    void stop() override;

private:
    std::unique_ptr<QAudioSource> m_source;
};
