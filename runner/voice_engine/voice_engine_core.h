#pragma once

#include "runner/voice_engine/engine_queue.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class NimbrelTts;
class TolvinAsr;

// The host's speech engine: recognition (TolvinAsr) and synthesis
// (NimbrelTts) behind the engine channel's six methods, "loadAsr",
// "transcribe", "releaseAsr", "loadTts", "synth" and "releaseTts".
//
// Every call runs on one worker thread ("tessaline.engine"), one at a time,
// in arrival order; the models are touched nowhere else. Replies are maps
// with "ok" true and the method's values, or "ok" false and "error"; the two
// release methods answer true. A message that fails in any way, running out
// of memory included, is answered with a failure; the engine lives on.
class VoiceEngineCore {
public:
    // Receives the reply on the worker thread. A null reply means the method
    // is not one of the engine's.
    using Completion = std::function<void(const QVariant &reply)>;

    struct Options {
        // The helper that builds a recognition model set the engine has not
        // seen build, and serves it (see asr_build_check.h). Empty: the one
        // beside the program.
        QString asrCheckProgram;
        // Where the sets the helper built are remembered (asr_check_memory.h).
        // Empty: the application's data folder.
        QString asrCheckMemoryFile;
    };

    VoiceEngineCore();
    explicit VoiceEngineCore(Options options);
    // Lets the calls already made finish, then unloads both models.
    ~VoiceEngineCore();
    VoiceEngineCore(const VoiceEngineCore &) = delete;
    VoiceEngineCore &operator=(const VoiceEngineCore &) = delete;

    // Returns at once; `completion` is called exactly once, later, on the
    // worker thread. Arguments that are not a map count as an empty map.
    void handleMethod(const QString &method, const QVariant &arguments, Completion completion);

    QThread *workerThread() const { return m_queue->thread(); }

private:
    // perform, with every exception turned into a failure reply.
    QVariant performGuarded(const QString &method, const QVariantMap &arguments);
    QVariant perform(const QString &method, const QVariantMap &arguments);

    std::unique_ptr<TolvinAsr> m_asr;
    std::unique_ptr<NimbrelTts> m_tts;
    std::unique_ptr<EngineQueue> m_queue;
};
