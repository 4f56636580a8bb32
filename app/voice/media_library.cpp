#include "app/voice/media_library.h"

#include "app/voice/audio_playback.h"
#include "app/voice/pcm_recorder.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

// The folder of the library this code is part of.
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

MediaLibrary &MediaLibrary::shared()
{
    static MediaLibrary library(QDir(ownFolder()).filePath(QStringLiteral("libAppMedia.so")));
    return library;
}

MediaLibrary::MediaLibrary(QString path)
    : m_library(std::move(path))
{
}

template<typename Fn>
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
