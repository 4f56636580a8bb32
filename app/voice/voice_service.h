#pragma once

#include "app/engine/asr_result.h"
#include "app/engine/model_status.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

// The one speech service of the process, as far as dictation and the model
// banner use it. Every call runs on the UI thread; failures are AppError
// whose message is written for the user.
class VoiceService {
public:
    virtual ~VoiceService() = default;

    // The process-wide service, created on first use.
    static VoiceService &instance();
    // Tests only: installs service (not owned); nullptr restores the default.
    static void setInstanceForTesting(VoiceService *service);

    // Finds the model folder once; later calls return at once.
    virtual QCoro::Task<> init() = 0;
    // What is installed; calls init() first.
    virtual QCoro::Task<ModelStatus> status() = 0;
    // Starts loading the recognition model once; concurrent callers share
    // the load, and a failed load is tried again by the next call.
    virtual QCoro::Task<> ensureAsr() = 0;
    // Recognises pcm (16-bit signed little-endian samples, 16,000 Hz, one
    // channel) after ensureAsr(); the text may be empty.
    virtual QCoro::Task<AsrResult> transcribe(QByteArray pcm) = 0;
};
