#pragma once

#include <QLibrary>
#include <QString>
#include <memory>

class AudioPlayback;
class PcmRecorder;

// Qt Multimedia and the audio stack under it (the sound server's client,
// codecs, the network module) live in a library of their own, beside the
// application library, loaded the first time audio is played or recorded:
// linked with the application, mapping and binding them cost every start
// several milliseconds. UI thread only.
class MediaLibrary {
public:
    // The library beside the application library.
    static MediaLibrary &shared();

    explicit MediaLibrary(QString path);
    Q_DISABLE_COPY_MOVE(MediaLibrary)

    // A player or a microphone recorder of the library, or nullptr when it
    // cannot be loaded (error() says why). The first call loads it.
    std::unique_ptr<AudioPlayback> createPlayback();
    std::unique_ptr<PcmRecorder> createRecorder();
    QString error() const { return m_error; }

    // As above, with a fallback when the library cannot be loaded: a player
    // whose every playback ends at once (so no control waits for a file that
    // never plays), a recorder whose start() throws an AppError naming the
    // cause.
    std::unique_ptr<AudioPlayback> playbackOrSilence();
    std::unique_ptr<PcmRecorder> recorderOrRefusal();

private:
    template <typename Fn>
    Fn _resolve(const char *symbol);

    QLibrary m_library;
    QString m_error;
};

// The entry points the media library exports.
extern "C" {
using TessalineMediaPlaybackFn = AudioPlayback *(*)();
using TessalineMediaRecorderFn = PcmRecorder *(*)();
}
inline constexpr const char *kTessalineMediaPlaybackSymbol = "tessaline_media_create_playback";
inline constexpr const char *kTessalineMediaRecorderSymbol = "tessaline_media_create_recorder";
