#pragma once

#include "app/common/value_notifier.h"
#include "app/engine/asr_result.h"
#include "app/engine/g2p/lexicon_g2p.h"
#include "app/engine/models/model_paths.h"
#include "app/engine/models/model_status.h"
#include "app/voice/speech_chunker.h"
#include "app/voice/speech_progress.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AudioPlayback;
class ChannelMessenger;
class SharedLoad;

// The one speech service of the process: reads text aloud through the host's
// synthesis engine with sentence and word progress, plays recorded audio
// files, and hands dictated audio to recognition. Every call runs on the UI
// thread; failures are AppError whose message is written for the user.
//
// A read-aloud run cuts the text into chunks, synthesises the next chunk
// while the current one plays, and publishes a SpeechProgress per word.
// speak() and playFile() first stop whatever the service is playing.
class VoiceService : public QObject {
    Q_OBJECT
public:
    // What the service talks to; empty members take the defaults (the host's
    // engine channel, players of the media library, ModelPaths::resolve()).
    struct Parts {
        ChannelMessenger *messenger = nullptr;
        std::function<std::unique_ptr<AudioPlayback>()> makeChunkPlayer{};
        std::function<AudioPlayback &()> filePlayer{};
        std::function<ModelPaths()> resolvePaths{};
    };

    VoiceService();
    explicit VoiceService(Parts parts);
    ~VoiceService() override;

    // The process-wide service, created on first use.
    static VoiceService &instance();
    // Tests only: installs service (not owned); nullptr restores the default.
    static void setInstanceForTesting(VoiceService *service);

    // Finds the model folder once; a failure is thrown and tried again by
    // the next call.
    virtual QCoro::Task<> init();
    // What is installed; calls init() first. No usable folder: nothing is,
    // and folderProblem says why.
    virtual QCoro::Task<ModelStatus> status();
    // Loads the recognition model once; concurrent callers share the load,
    // and a failed load is tried again by the next call.
    virtual QCoro::Task<> ensureAsr();
    // Recognises pcm (16-bit signed little-endian samples, 16,000 Hz, one
    // channel) after ensureAsr(); the text may be empty.
    virtual QCoro::Task<AsrResult> transcribe(QByteArray pcm);

    // Loads the phonemizer data and the synthesis model once, shared like
    // ensureAsr(). The phonemizer data is never loaded twice.
    QCoro::Task<> ensureTts();
    // Reads text aloud, tagging progress with noteUuid; ends when the run
    // has finished, was cancelled by stop() or another speak(), or failed.
    QCoro::Task<> speak(QString text, QString noteUuid);
    // Ends any run and stops every player. Listeners see the idle state
    // before this returns.
    QCoro::Task<> stop();
    // Stops everything and lets go of every player, and with the last of
    // them of the sound server, on this thread: the application quits. A
    // later call plays through new players.
    void releaseOutputs();

    // Plays a recorded audio file; ends with the file, with stopPlayback(),
    // or at the latest 800 ms after the file's estimated length.
    QCoro::Task<> playFile(QString path);
    QCoro::Task<> stopPlayback();

    bool speaking() const { return m_speaking; }
    // The note of the current progress while speaking, else none.
    std::optional<QString> speakingNoteUuid() const;
    // Whether noteUuid is being read: a run for it is under way or its
    // progress is still shown. A read-aloud button shows Stop exactly then,
    // and pressing it then stops.
    bool isReading(const QString &noteUuid) const;
    // The progress of the current run; none when idle. Notifies only when
    // the value changes.
    ValueNotifier<std::optional<SpeechProgress>> &progress() { return m_progress; }

    // The chunks of a run: the chunker's, with those too long for one
    // synthesis request halved (tokenizing with the loaded phonemizer).
    QList<SpeechChunk> runChunks(const QString &text);

Q_SIGNALS:
    // The file player's position (ms into the file) while playFile plays.
    void playbackPosition(qint64 ms);

private:
    struct SynthResult;
    class Run;

    QCoro::Task<> _loadTts();
    QCoro::Task<> _loadAsr();
    QCoro::Task<std::optional<SynthResult>> _synthChunk(SpeechChunk chunk, int generation);
    QCoro::Task<> _playChunk(SpeechChunk chunk, QString noteUuid, int index, int generation, SynthResult result,
                             int count);
    AudioPlayback &_chunkPlayer(int index);
    AudioPlayback &_filePlayer();
    void _stopFilePlayer();
    bool _current(int generation) const { return m_generation == generation && m_speaking; }

    Parts m_parts;
    LexiconG2P m_g2p;
    std::unique_ptr<AudioPlayback> m_filePlayer;
    std::array<std::unique_ptr<AudioPlayback>, 2> m_chunkPlayers;
    int m_nextPlayer = 0;
    std::optional<ModelPaths> m_paths;
    std::shared_ptr<SharedLoad> m_asrLoad;
    std::shared_ptr<SharedLoad> m_ttsLoad;
    bool m_lexiconLoaded = false;
    QString m_asrLanguage = QStringLiteral("Chinese");
    bool m_speaking = false;
    int m_generation = 0;
    ValueNotifier<std::optional<SpeechProgress>> m_progress;
};
