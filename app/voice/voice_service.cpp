/*
 * Runs read-aloud, playback of single files and speech recognition on top of the voice engine and
 * the audio players. A read-aloud run cuts the text into chunks, plays one while the next is being
 * synthesised, and publishes the chunk and word being spoken through m_progress. A run takes its
 * number from m_generation, and stop() raises that counter, so code that resumes after an await
 * must compare numbers before it touches shared state. Model loads start on first need and are
 * shared by callers that ask meanwhile. Synthesised audio files belong to the run and are deleted
 * by it.
 */
#include "app/voice/voice_service.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/common/shared_load.h"
#include "app/common/tr.h"
#include "app/engine/dictation_decoder.h"
#include "app/engine/voice_engine.h"
#include "app/voice/audio_playback.h"
#include "app/voice/engine_wav_file.h"
#include "app/voice/media_library.h"
#include "app/voice/oversized_chunks.h"
#include "app/voice/play_watch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <cmath>
#include <qcoro/qcorosignal.h>

namespace {

// Not owned. While it is set, instance() returns it; setting it back to null brings back the
// ordinary service.
VoiceService *g_override = nullptr;

// Slightly longer than a chunk's audio: a player that never reports the end
// of a file does not hold the run up for longer.
constexpr qint64 endGraceMs = 800;
// A player that has not begun a chunk by then, or whose chunk stands still
// that long short of its end, is taken as broken: the output makes no sound.
constexpr qint64 playStartLimitMs = 5000;
// About 30 looks at the current word per second.
constexpr int wordTickMs = 33;
// About 10.67 ms per frame, used when a synthesis reply carries no frameSec.
constexpr double defaultFrameSec = 256.0 / 24000.0;

// A reply without an "ok" entry counts as a failure, because an invalid QVariant converts to
// false.
bool replyOk(const QVariantMap &reply)
{
    return reply.value(QStringLiteral("ok")).toBool();
}

QString replyError(const QVariantMap &reply)
{
    return reply.value(QStringLiteral("error")).toString();
}

// Lets a pending synthesis finish and deletes the audio it made: the run
// that asked for it has ended.
QCoro::Task<> discardWhenDone(QCoro::Task<std::optional<QString>> synthesis)
{
    // speak() starts this task without awaiting it, so an error has to be dealt with here; no
    // caller would see it.
    try {
        const std::optional<QString> wav = co_await std::move(synthesis);
        if (wav)
            removeEngineWav(*wav);
    } catch (const std::exception &error) {
        qCWarning(lcVoice) << "a synthesis left behind by an ended run failed:" << error.what();
    }
}

} // namespace

// Whoever receives a result also takes over the file at wavPath and has to remove it.
struct VoiceService::SynthResult {
    QString wavPath;
    double durationSec = 0;
    QList<SpeechWordTiming> timings;
};

// With empty Parts, the models folder and the players come from ModelPaths::resolve() and
// MediaLibrary when they are first needed.
VoiceService::VoiceService()
    : VoiceService(Parts{})
{
}

VoiceService::VoiceService(Parts parts)
    : m_parts(std::move(parts))
{
    // Quitting releases every output here, on this thread, while all they
    // use still exists: left to the end of the process, the streams and the
    // sound server's client would be torn down in whatever order its exit
    // runs, beside a client thread still at work.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &VoiceService::releaseOutputs);
}

VoiceService::~VoiceService()
{
    // After a quit this is the second call; the players are already reset then, and resetting them
    // again does nothing.
    releaseOutputs();
}

VoiceService &VoiceService::instance()
{
    if (g_override)
        return *g_override;
    // Never deleted, so its destructor does not run at process exit; the aboutToQuit connection
    // releases the outputs instead.
    static VoiceService *service = new VoiceService();
    return *service;
}

void VoiceService::setInstanceForTesting(VoiceService *service)
{
    g_override = service;
}

QCoro::Task<> VoiceService::init()
{
    // When resolving throws, m_paths stays empty, so the next call tries again.
    if (!m_paths)
        m_paths = m_parts.resolvePaths ? m_parts.resolvePaths() : ModelPaths::resolve();
    co_return;
}

QCoro::Task<ModelStatus> VoiceService::status()
{
    // A folder that cannot be used is an answer here, not an error: the caller gets a status with
    // folderProblem set. Exceptions other than AppError still reach the caller.
    try {
        QCoro::Task<> resolving = init();
        co_await std::move(resolving);
    } catch (const AppError &error) {
        qCWarning(lcVoice) << "no usable models folder:" << error.what();
        ModelStatus none;
        none.folderProblem = error.message();
        co_return none;
    }
    co_return m_paths->status();
}

namespace {

// Waits for the shared load in slot, starting it with work when there is
// none. A failed load is dropped, so the next call loads again: a missing
// folder or file may be fixed by a download meanwhile.
QCoro::Task<> awaitShared(std::shared_ptr<SharedLoad> *slot, SharedLoad::Work work)
{
    if (!*slot)
        *slot = SharedLoad::start(std::move(work));
    // This copy keeps the load alive during the wait even if another waiter empties the slot.
    const std::shared_ptr<SharedLoad> load = *slot;
    std::exception_ptr failure;
    try {
        QCoro::Task<> waiting = load->wait();
        co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Several callers may wait for the same failed load. The first to resume empties the slot,
        // and a new load may be in it before the next one resumes; the comparison keeps that one
        // from being dropped.
        if (*slot == load)
            slot->reset();
        std::rethrow_exception(failure);
    }
}

} // namespace

// A load that succeeded stays in m_ttsLoad, so later calls do not run _loadTts() again.
QCoro::Task<> VoiceService::ensureTts()
{
    QCoro::Task<> loading = awaitShared(&m_ttsLoad, [this] { return _loadTts(); });
    co_await std::move(loading);
}

QCoro::Task<> VoiceService::ensureAsr()
{
    QCoro::Task<> loading = awaitShared(&m_asrLoad, [this] { return _loadAsr(); });
    co_await std::move(loading);
}

QCoro::Task<> VoiceService::_loadTts()
{
    QCoro::Task<> resolving = init();
    co_await std::move(resolving);
    // Has its own flag because the engine's load below may fail and be tried again; the lexicon is
    // then not read a second time.
    if (!m_lexiconLoaded) {
        m_g2p.load(m_paths->lexicon());
        m_lexiconLoaded = true;
    }
    const VoiceEngine engine(m_parts.messenger);
    QCoro::Task<QVariantMap> call = engine.loadTts(m_paths->ttsModel());
    const QVariantMap reply = co_await std::move(call);
    if (!replyOk(reply)) {
        const QString cause = replyError(reply);
        throw AppError(trPair(QStringLiteral("TTS 加载失败：") + cause, QStringLiteral("Failed to load TTS: ") + cause));
    }
}

QCoro::Task<> VoiceService::_loadAsr()
{
    QCoro::Task<> resolving = init();
    co_await std::move(resolving);
    const VoiceEngine engine(m_parts.messenger);
    QCoro::Task<QVariantMap> call = engine.loadAsr(m_paths->asrDir());
    const QVariantMap reply = co_await std::move(call);
    if (!replyOk(reply)) {
        const QString cause = replyError(reply);
        throw AppError(trPair(QStringLiteral("ASR 加载失败：") + cause, QStringLiteral("Failed to load ASR: ") + cause));
    }
}

// Short recordings are padded and long ones cut at quiet points before they
// reach the recogniser.
QCoro::Task<AsrResult> VoiceService::transcribe(QByteArray pcm)
{
    QCoro::Task<> loading = ensureAsr();
    co_await std::move(loading);
    ChannelMessenger *messenger = m_parts.messenger;
    // Captures the messenger pointer rather than this, so sending a piece does not reach back into
    // the service.
    TranscribeFunction send = [messenger](QByteArray piece, int rate,
                                          std::optional<QString> language) -> QCoro::Task<QVariantMap> {
        const VoiceEngine engine(messenger);
        QCoro::Task<QVariantMap> call = engine.transcribe(std::move(piece), rate, std::move(language));
        co_return co_await std::move(call);
    };
    // For "auto" no language is passed on.
    const std::optional<QString> language =
        m_asrLanguage == QLatin1String("auto") ? std::nullopt : std::optional<QString>(m_asrLanguage);
    QCoro::Task<AsrResult> prepared = transcribePrepared(std::move(send), std::move(pcm), language);
    co_return co_await std::move(prepared);
}

std::optional<QString> VoiceService::speakingNoteUuid() const
{
    // speak() sets m_speaking shortly before it publishes the first progress, so the flag alone
    // does not yet give a note.
    if (m_speaking && m_progress.value())
        return m_progress.value()->noteUuid;
    return std::nullopt;
}

bool VoiceService::isReading(const QString &noteUuid) const
{
    const std::optional<SpeechProgress> &progress = m_progress.value();
    // An empty optional is unequal to any uuid, so the first test fails when nothing is being
    // spoken.
    return speakingNoteUuid() == noteUuid || (progress && progress->noteUuid == noteUuid);
}

QList<SpeechChunk> VoiceService::runChunks(const QString &text)
{
    // Chunk size is measured in phone ids, which is what _synthChunk() sends to the engine. This
    // needs m_g2p with its lexicon, so speak() calls it after ensureTts().
    return expandOversizedChunks(splitSpeechChunks(text),
                                 [this](const QString &chunk) { return int(m_g2p.tokenize(chunk).ids.size()); });
}

AudioPlayback &VoiceService::_chunkPlayer(int index)
{
    // Players are made on first use and kept for later chunks; index is 0 or 1.
    std::unique_ptr<AudioPlayback> &player = m_chunkPlayers[size_t(index)];
    if (!player)
        player = m_parts.makeChunkPlayer ? m_parts.makeChunkPlayer() : MediaLibrary::shared().playbackOrSilence();
    return *player;
}

AudioPlayback &VoiceService::_filePlayer()
{
    // A file player supplied through Parts stays with its supplier, so releaseOutputs() stops it
    // but does not delete it.
    if (m_parts.filePlayer)
        return m_parts.filePlayer();
    if (!m_filePlayer)
        m_filePlayer = MediaLibrary::shared().playbackOrSilence();
    return *m_filePlayer;
}

void VoiceService::releaseOutputs()
{
    // The returned task can be dropped: stop() awaits nothing, so its work is done when the call
    // returns.
    stop();
    // The players end their streams as they go; the sound server's client
    // goes with the last of them.
    for (std::unique_ptr<AudioPlayback> &player : m_chunkPlayers)
        player.reset();
    m_filePlayer.reset();
}

QCoro::Task<> VoiceService::stop()
{
    // Raised before the players are stopped, so that whatever runs as a result already finds its
    // run out of date.
    ++m_generation;
    m_speaking = false;
    m_progress.setValue(std::nullopt);
    _stopFilePlayer();
    for (const std::unique_ptr<AudioPlayback> &player : m_chunkPlayers) {
        if (player)
            player->stop(this);
    }
    co_return;
}

// Leaves m_generation alone, so a read-aloud run goes on.
QCoro::Task<> VoiceService::stopPlayback()
{
    _stopFilePlayer();
    co_return;
}

// A file player that was never made has nothing to stop.
void VoiceService::_stopFilePlayer()
{
    if (m_parts.filePlayer)
        m_parts.filePlayer().stop(this);
    else if (m_filePlayer)
        m_filePlayer->stop(this);
}

QCoro::Task<> VoiceService::playFile(QString path)
{
    QCoro::Task<> stopping = stop();
    co_await std::move(stopping);
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        co_return;
    // The length of 16 kHz mono 16-bit audio after the canonical header.
    const qint64 bytes = std::clamp<qint64>(file.size() - 44, 0, qint64(1) << 40);
    // A file of 32044 bytes holds 32000 bytes of audio, which is 16000 samples or 1000 ms. A file
    // shorter than the header gives 0.
    const qint64 lengthMs = std::llround(double(bytes) / 2.0 / 16000.0 * 1000.0);
    AudioPlayback &player = _filePlayer();
    // Connected before play(), so positions reported inside that call are passed on too.
    const QMetaObject::Connection positions =
        connect(&player, &AudioPlayback::positionChanged, this, &VoiceService::playbackPosition);
    PlayWatch watch(player);
    watch.bind(player.play(this, path));
    QCoro::Task<PlayWatch::Ending> waiting = watch.untilEnded(lengthMs, endGraceMs, playStartLimitMs);
    // releaseOutputs() can delete the player during the wait, so afterwards it is reached through
    // this pointer.
    const QPointer<AudioPlayback> livePlayer(&player);
    if (co_await std::move(waiting) != PlayWatch::Ending::Over && livePlayer)
        livePlayer->stop(this); // nothing of it plays on, unheard of
    // The player may be used again for the next file; a connection left in place would then pass
    // on its positions twice.
    disconnect(positions);
}

QCoro::Task<> VoiceService::speak(QString text, QString noteUuid)
{
    QCoro::Task<> stopping = stop();
    co_await std::move(stopping);
    // If the counter was 4, stop() made it 5 and this run is number 6. Any later stop() or speak()
    // moves it on.
    const int generation = ++m_generation;
    QCoro::Task<> loading = ensureTts();
    co_await std::move(loading);
    // Loading can take a while, and a newer call may have taken over in the meantime.
    if (m_generation != generation)
        co_return;
    const QList<SpeechChunk> chunks = runChunks(text);
    if (chunks.isEmpty())
        co_return;
    const int count = int(chunks.size());
    m_speaking = true;
    // A QCoro task starts running when it is created, so synthesis is under way before anything
    // awaits it. pending holds at most one synthesis whose result has not been taken.
    std::optional<QCoro::Task<std::optional<SynthResult>>> pending(_synthChunk(chunks[0], generation));
    // preparing stays true until a chunk reaches _playChunk(), which may be a later one if the
    // first is skipped.
    m_progress.setValue(SpeechProgress{noteUuid, 0, count, chunks[0].text, chunks[0].start, chunks[0].end, QString(),
                                       0, 0, true});

    std::exception_ptr failure;
    try {
        for (int i = 0; i < count && _current(generation); ++i) {
            const std::optional<SynthResult> result = co_await std::move(*pending);
            // Emptied because the clean-up after the loop treats a filled pending as a synthesis
            // still to be discarded.
            pending.reset();
            if (!_current(generation)) {
                // The run ended during the wait, but the file was already handed over and has to
                // be removed here.
                if (result)
                    removeEngineWav(result->wavPath);
                break;
            }
            // Chunk 1 is synthesised while chunk 0 plays, which shortens or removes the gap
            // between them.
            if (i + 1 < count)
                pending.emplace(_synthChunk(chunks[i + 1], generation));
            // Must come after the next synthesis has been started: skipping ahead of that would
            // leave the next round awaiting an empty pending.
            if (!result)
                continue;
            std::exception_ptr playFailure;
            try {
                QCoro::Task<> playing = _playChunk(chunks[i], noteUuid, i, generation, *result, count);
                co_await std::move(playing);
            } catch (...) {
                // Kept for a moment so that the audio file is removed whether or not playing
                // failed.
                playFailure = std::current_exception();
            }
            removeEngineWav(result->wavPath);
            if (playFailure)
                std::rethrow_exception(playFailure);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Filled when the run was stopped or playing failed while the next chunk was in the making;
    // after a run that got through its last chunk it is empty.
    if (pending) {
        // Has no captures, because the closure is gone long before the coroutine finishes; the
        // synthesis travels as a parameter, which lives in the coroutine's own frame.
        auto leftOver = [](QCoro::Task<std::optional<SynthResult>> synthesis) -> QCoro::Task<std::optional<QString>> {
            const std::optional<SynthResult> result = co_await std::move(synthesis);
            co_return result ? std::optional<QString>(result->wavPath) : std::nullopt;
        };
        discardWhenDone(leftOver(std::move(*pending)));
        pending.reset();
    }
    // After a stop() or a newer speak(), these two no longer belong to this run, and clearing them
    // would wipe the newer run's state.
    if (m_generation == generation) {
        m_speaking = false;
        m_progress.setValue(std::nullopt);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Gives nothing when the run is over, the chunk has no phones or the engine refuses it; speak()
// then moves on to the next chunk. The chunk is taken by value since the synthesis may outlive the
// run that asked for it.
QCoro::Task<std::optional<VoiceService::SynthResult>> VoiceService::_synthChunk(SpeechChunk chunk, int generation)
{
    if (m_generation != generation)
        co_return std::nullopt;
    const TokenizedText tokens = m_g2p.tokenize(chunk.text);
    if (tokens.isEmpty())
        co_return std::nullopt;
    const VoiceEngine engine(m_parts.messenger);
    QCoro::Task<QVariantMap> call = engine.synth(QList<qint32>(tokens.ids.cbegin(), tokens.ids.cend()),
                                                 QList<qint32>(tokens.stress.cbegin(), tokens.stress.cend()));
    const QVariantMap reply = co_await std::move(call);
    if (!replyOk(reply)) {
        qCInfo(lcVoice) << "the engine refused a chunk, skipping it:" << replyError(reply);
        co_return std::nullopt;
    }
    SynthResult result;
    result.wavPath = reply.value(QStringLiteral("wavPath")).toString();
    // The engine has already made the file, and the caller will not learn its path, so it is
    // removed here.
    if (m_generation != generation) {
        removeEngineWav(result.wavPath);
        co_return std::nullopt;
    }
    result.durationSec = reply.value(QStringLiteral("durationSec"), 0.0).toDouble();
    const double frameSec = reply.value(QStringLiteral("frameSec"), defaultFrameSec).toDouble();
    QList<int> durations;
    const QVariant durationValue = reply.value(QStringLiteral("durations"));
    // Without a list durations stays empty, and buildWordTimings() shares the time out by the
    // words' weight.
    if (durationValue.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : durationValue.toList()) {
            bool isNumber = false;
            const double value = item.toDouble(&isNumber);
            if (isNumber && item.typeId() != QMetaType::QString)
                durations.append(int(std::trunc(value)));
        }
    }
    // The spans in tokens.words index the same ids that were sent to the engine, which is what
    // lets the frame counts be matched to words.
    result.timings = buildWordTimings(chunk.text, durations, tokens.words, result.durationSec, frameSec);
    co_return result;
}

// Plays one chunk and publishes its words as they come. Throws AppError when playback does not
// start, fails or stalls. The lambdas below hold references to locals, so the ticker and the
// position connection must be shut down before this coroutine returns, also after an error.
QCoro::Task<> VoiceService::_playChunk(SpeechChunk chunk, QString noteUuid, int index, int generation,
                                       SynthResult result, int count)
{
    const QList<SpeechWordTiming> timings = result.timings;
    int lastIndex = -1;
    AudioPlayback &player = _chunkPlayer(m_nextPlayer);
    const QPointer<AudioPlayback> livePlayer(&player);
    // Alternates 0, 1, 0, so that consecutive chunks use different players.
    m_nextPlayer = 1 - m_nextPlayer;

    // Picks the first word that ends after t. With ends at 300 and 700, t = 299 gives word 0, t =
    // 300 gives word 1, and t = 900 stays on word 1. A pause before a word counts as that word.
    auto findWord = [&timings](qint64 t) {
        if (timings.isEmpty())
            return -1;
        for (int k = 0; k < timings.size(); ++k) {
            if (double(t) < timings[k].endMs)
                return k;
        }
        return int(timings.size()) - 1;
    };
    auto emitWord = [&, this](int k) {
        if (!_current(generation))
            return;
        const std::optional<SpeechProgress> &now = m_progress.value();
        // Drops repeats of the same word. The look at the published value matters for a chunk
        // without timings: k and lastIndex are both -1 there, yet its first progress must go out.
        if (k == lastIndex && now && now->sentenceIndex == index && !now->preparing)
            return;
        lastIndex = k;
        SpeechProgress value{noteUuid, index, count, chunk.text, chunk.start, chunk.end, QString(), 0, 0, false};
        if (k >= 0 && k < timings.size()) {
            value.word = timings[k].text;
            value.wordStart = timings[k].start;
            value.wordEnd = timings[k].end;
        }
        m_progress.setValue(value);
    };

    // Shows the chunk before its sound begins; -1 publishes it without a word.
    emitWord(timings.isEmpty() ? -1 : 0);
    Clock &clock = Clock::instance();
    std::optional<qint64> startedAt; // the stopwatch: running while set
    qint64 basePos = 0;
    qint64 baseElapsed = 0;
    const std::unique_ptr<OneShotTimer> ticker = clock.createTimer();
    QMetaObject::Connection positions;
    if (!timings.isEmpty()) {
        positions = connect(&player, &AudioPlayback::positionChanged, this, [&](qint64 ms) {
            if (!_current(generation))
                return;
            basePos = ms;
            // Notes the stopwatch reading that belongs to basePos; before playback has started
            // that is 0.
            baseElapsed = startedAt ? clock.nowMs() - *startedAt : 0;
            emitWord(findWord(basePos));
        });
        // The timer fires once per start, so it is set again on each tick, including those before
        // playback begins, which publish nothing.
        ticker->start(wordTickMs, [&] {
            ticker->restart();
            if (!_current(generation) || !startedAt)
                return;
            // Estimates the position between two reports: if 1000 ms was reported when the
            // stopwatch stood at 950, a tick at 983 gives 1033.
            emitWord(findWord(basePos + clock.nowMs() - *startedAt - baseElapsed));
        });
    }

    std::exception_ptr failure;
    try {
        PlayWatch watch(player);
        watch.bind(player.play(this, result.wavPath));
        QCoro::Task<bool> starting = watch.untilStarted(playStartLimitMs);
        if (!co_await std::move(starting))
            throw AppError(trPair(QStringLiteral("音频 5 秒内没有开始播放"),
                                  QStringLiteral("The audio did not start playing within 5 s")));
        // untilStarted() is also true for a playback that is over without having started, so a
        // reported failure has to be looked for separately.
        if (const std::optional<QString> &why = watch.failure())
            throw AppError(trPair(QStringLiteral("无法播放音频：") + *why, QStringLiteral("Could not play the audio: ") + *why));
        // The run may have been stopped while the player was starting; then there is no end to
        // wait for.
        if (_current(generation)) {
            startedAt = clock.nowMs();
            QCoro::Task<PlayWatch::Ending> waiting =
                watch.untilEnded(std::llround(result.durationSec * 1000.0), endGraceMs, playStartLimitMs);
            // TimedOut passes as a normal end, because a player may simply not report it, and the
            // run continues with the next chunk. Stalled ends the run with an error.
            if (co_await std::move(waiting) == PlayWatch::Ending::Stalled)
                throw AppError(trPair(QStringLiteral("音频播放停住超过 5 秒"),
                                      QStringLiteral("The audio stopped playing for more than 5 s")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever of the chunk is left is not to be heard later, beside the
    // next chunk on the other player. (The players are gone when the
    // application has quit meanwhile.)
    if (livePlayer)
        livePlayer->stop(this);
    // From here on no tick or position report may publish a word of this chunk.
    startedAt.reset();
    ticker->cancel();
    disconnect(positions);
    if (failure)
        std::rethrow_exception(failure);
}
