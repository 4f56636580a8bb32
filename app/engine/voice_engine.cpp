/*
 * Carries the application's speech requests over one method channel. Each public method packs its
 * parameters into a named argument map and hands it to invoke, which awaits the reply and passes
 * it to _asMap. There a channel failure becomes an exception, while a failure reported by the
 * engine stays in the returned map, so callers have to handle both.
 */
#include "app/engine/voice_engine.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"

namespace {

const QString kEngineChannel = QStringLiteral("tessaline/engine");

// Read only while a VoiceEngine is constructed: a later change does not reach clients that already
// exist. It is not owned here.
ChannelMessenger *g_hostMessenger = nullptr;

// Shapes a reply; channel failures are thrown, not turned into maps.
QVariantMap _asMap(const QString &method, const MethodReply &reply)
{
    if (reply.isNotImplemented())
        throw AppError(
            QStringLiteral("No implementation found for method %1 on channel %2").arg(method, kEngineChannel));
    if (reply.isError())
        throw AppError(reply.error().code + QStringLiteral(": ") + reply.error().message);
    // The type must match exactly; a reply without a value or of another type gets the error map
    // below, so callers find "ok" in that case too.
    if (reply.value().typeId() == QMetaType::QVariantMap)
        return reply.value().toMap();
    QVariantMap empty;
    empty.insert(QStringLiteral("ok"), false);
    empty.insert(QStringLiteral("error"), trPair(QStringLiteral("空返回"), QStringLiteral("Empty response")));
    return empty;
}

QVariantMap loadAsrArguments(const QString &folder)
{
    return {{QStringLiteral("dir"), folder}, {QStringLiteral("threads"), 4}};
}

QVariantMap transcribeArguments(const QByteArray &pcm, int rate, const std::optional<QString> &language)
{
    // The "language" key is present even when no language is given; its value is then an invalid
    // QVariant.
    return {{QStringLiteral("pcm"), pcm},
            {QStringLiteral("rate"), rate},
            {QStringLiteral("language"), language ? QVariant(*language) : QVariant()}};
}

QVariantMap loadTtsArguments(const QString &modelPath)
{
    return {{QStringLiteral("modelPath"), modelPath}};
}

// The ids and stress values travel as typed 32-bit lists; the host turns them
// into raw bytes before the engine reads them.
QVariantMap synthArguments(const QList<qint32> &ids, const QList<qint32> &stress)
{
    return {{QStringLiteral("ids"), QVariant::fromValue(ids)},
            {QStringLiteral("stress"), QVariant::fromValue(stress)},
            {QStringLiteral("voice"), 0}};
}

} // namespace

VoiceEngine::VoiceEngine(ChannelMessenger *messenger)
    : m_channel(messenger ? messenger : g_hostMessenger, kEngineChannel, ChannelSide::App)
{
}

void VoiceEngine::setHostMessenger(ChannelMessenger *messenger)
{
    g_hostMessenger = messenger;
}

// The parameters are taken by value because the coroutine outlives the caller's expression: method
// is read again after the await, when a reference could dangle. The object itself must also live
// until the call has been sent.
QCoro::Task<QVariantMap> VoiceEngine::invoke(QString method, QVariantMap arguments) const
{
    const MethodReply reply = co_await m_channel.call(method, arguments);
    co_return _asMap(method, reply);
}

QCoro::Task<QVariantMap> VoiceEngine::loadAsr(QString folder) const
{
    return invoke(QStringLiteral("loadAsr"), loadAsrArguments(folder));
}

QCoro::Task<QVariantMap> VoiceEngine::transcribe(QByteArray pcm, int rate, std::optional<QString> language) const
{
    return invoke(QStringLiteral("transcribe"), transcribeArguments(pcm, rate, language));
}

QCoro::Task<QVariantMap> VoiceEngine::loadTts(QString modelPath) const
{
    return invoke(QStringLiteral("loadTts"), loadTtsArguments(modelPath));
}

QCoro::Task<QVariantMap> VoiceEngine::synth(QList<qint32> ids, QList<qint32> stress) const
{
    return invoke(QStringLiteral("synth"), synthArguments(ids, stress));
}
