#include "app/voice/pcm_recorder.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/voice/media_library.h"

namespace {

// Stands in when the media library cannot be loaded: starting says why.
class UnavailableRecorder final : public PcmRecorder {
public:
    explicit UnavailableRecorder(QString reason)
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
    QString m_reason;
};

PcmRecorder::Factory &_factory()
{
    static PcmRecorder::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<PcmRecorder> PcmRecorder::create()
{
    if (_factory())
        return _factory()();
    MediaLibrary &media = MediaLibrary::shared();
    if (std::unique_ptr<PcmRecorder> recorder = media.createRecorder())
        return recorder;
    return std::make_unique<UnavailableRecorder>(media.error());
}

void PcmRecorder::setFactoryForTesting(Factory factory)
{
    _factory() = std::move(factory);
}
