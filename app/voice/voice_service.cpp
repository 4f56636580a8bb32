#include "app/voice/voice_service.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/engine/dictation_decoder.h"
#include "app/engine/model_paths.h"
#include "app/engine/voice_engine.h"

#include <optional>

namespace {

bool replyOk(const QVariantMap &reply)
{
    return reply.value(QStringLiteral("ok")).toBool();
}

QString replyError(const QVariantMap &reply)
{
    return reply.value(QStringLiteral("error")).toString();
}

// The speech service over the host's engine channel and the models folder.
class EngineVoiceService final : public VoiceService {
public:
    QCoro::Task<> init() override
    {
        if (!m_modelsDir)
            m_modelsDir = ModelPaths::resolve().modelsDir;
        co_return;
    }

    QCoro::Task<ModelStatus> status() override
    {
        try {
            co_await init();
        } catch (const AppError &) {
            // No usable models folder: nothing is installed.
            co_return ModelStatus();
        }
        co_return ModelPaths{*m_modelsDir}.status();
    }

    QCoro::Task<> ensureAsr() override
    {
        if (m_asrLoaded)
            co_return;
        co_await init();
        const QString folder = ModelPaths{*m_modelsDir}.asrDir();
        const VoiceEngine engine;
        const QVariantMap reply = co_await engine.loadAsr(folder);
        if (!replyOk(reply)) {
            const QString cause = replyError(reply);
            throw AppError(
                trPair(QString::fromUtf8("ASR 加载失败：") + cause, QString::fromUtf8("Failed to load ASR: ") + cause));
        }
        m_asrLoaded = true;
    }

    // Short recordings are padded and long ones cut at quiet points before
    // they reach the recogniser.
    QCoro::Task<AsrResult> transcribe(QByteArray pcm) override
    {
        co_await ensureAsr();
        TranscribeFunction send = [](QByteArray piece, int rate,
                                     std::optional<QString> language) -> QCoro::Task<QVariantMap> {
            const VoiceEngine engine;
            QCoro::Task<QVariantMap> call = engine.transcribe(std::move(piece), rate, std::move(language));
            co_return co_await std::move(call);
        };
        QCoro::Task<AsrResult> prepared = transcribePrepared(std::move(send), std::move(pcm), std::nullopt);
        co_return co_await std::move(prepared);
    }

private:
    std::optional<QString> m_modelsDir;
    bool m_asrLoaded = false;
};

VoiceService *g_override = nullptr;

} // namespace

VoiceService &VoiceService::instance()
{
    if (g_override)
        return *g_override;
    static EngineVoiceService *service = new EngineVoiceService();
    return *service;
}

void VoiceService::setInstanceForTesting(VoiceService *service)
{
    g_override = service;
}
