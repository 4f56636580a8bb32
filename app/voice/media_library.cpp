/*
 * Loads the audio library on demand and turns its exported functions into owned objects.
 * _resolve() does the loading and the lookup and leaves the cause of a failure in m_error. The
 * create functions pass its null on, while the two functions with a fallback replace it with an
 * object that works without the library, so their callers need no null check.
 */
#include "app/voice/media_library.h"

#include "app/common/app_error.h"
#include "app/common/library_folder.h"
#include "app/common/tr.h"
#include "app/voice/audio_playback.h"
#include "app/voice/pcm_recorder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

class SilentAudioPlayback final : public AudioPlayback {
protected:
    // The end is reported from startFile() itself, since nothing plays that could report it later.
    void startFile(quint64 play, const QString &) override { reportEnded(play); }
    void stopFile() override {}
};

class RefusingRecorder final : public PcmRecorder {
public:
    explicit RefusingRecorder(QString reason)
        : m_reason(std::move(reason))
    {
    }

    void start() override
    {
        throw AppError(trPair(QStringLiteral("音频组件加载失败：") + m_reason,
                              QStringLiteral("Failed to load the audio components: ") + m_reason));
    }
    void stop() override {}

private:
    // Fixed at creation, so a later failure in the library does not change what start() throws.
    QString m_reason;
};

} // namespace

MediaLibrary &MediaLibrary::shared()
{
    static MediaLibrary library(QDir(applicationLibraryFolder()).filePath(QStringLiteral("libAppMedia.so")));
    return library;
}

MediaLibrary::MediaLibrary(QString path)
    : m_library(std::move(path))
{
}

// Loading is tried again on each call until it succeeds. m_error is written on failure only, so it
// describes a null result, not the latest call.
template <typename Fn>
Fn MediaLibrary::_resolve(const char *symbol)
{
    if (!m_library.isLoaded() && !m_library.load()) {
        m_error = m_library.errorString();
        return nullptr;
    }
    const auto function = reinterpret_cast<Fn>(m_library.resolve(symbol));
    if (!function)
        m_error = m_library.errorString();
    return function;
}

std::unique_ptr<AudioPlayback> MediaLibrary::createPlayback()
{
    const auto create = _resolve<TessalineMediaPlaybackFn>(kTessalineMediaPlaybackSymbol);
    return std::unique_ptr<AudioPlayback>(create ? create() : nullptr);
}

std::unique_ptr<PcmRecorder> MediaLibrary::createRecorder()
{
    const auto create = _resolve<TessalineMediaRecorderFn>(kTessalineMediaRecorderSymbol);
    return std::unique_ptr<PcmRecorder>(create ? create() : nullptr);
}

std::unique_ptr<AudioPlayback> MediaLibrary::playbackOrSilence()
{
    if (std::unique_ptr<AudioPlayback> player = createPlayback())
        return player;
    qWarning().noquote() << "audio playback is unavailable:" << m_error;
    return std::make_unique<SilentAudioPlayback>();
}

std::unique_ptr<PcmRecorder> MediaLibrary::recorderOrRefusal()
{
    if (std::unique_ptr<PcmRecorder> recorder = createRecorder())
        return recorder;
    // Not logged here: the cause comes out as the exception from start().
    return std::make_unique<RefusingRecorder>(m_error);
}
