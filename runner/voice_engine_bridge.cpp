/*
 * Carries channel messages to the engine and its replies back. registerWith installs a handler
 * that looks up the shared bridge per message; handle converts the arguments with engineArguments
 * and gives the engine a callback that answers the channel's result object.
 */
#include "runner/voice_engine_bridge.h"

#include "runner/voice_engine/voice_engine_core.h"

#include <QtEndian>

namespace {

// Set once by shared() and not deleted afterwards.
VoiceEngineBridge *g_shared = nullptr;

// The bytes follow list order: qint32 values 1 and 256 become 01 00 00 00 00 01 00 00, whatever
// the host's byte order.
template <typename T>
QByteArray littleEndianBytes(const QList<T> &values)
{
    QByteArray bytes(values.size() * qsizetype(sizeof(T)), Qt::Uninitialized);
    qToLittleEndian<T>(values.constData(), values.size(), bytes.data());
    return bytes;
}

// Matches the exact stored type, so a QVariantList of numbers is not converted.
QVariant engineValue(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QList<qint32>>())
        return littleEndianBytes(value.value<QList<qint32>>());
    if (type == QMetaType::fromType<QList<qint64>>())
        return littleEndianBytes(value.value<QList<qint64>>());
    if (type == QMetaType::fromType<QList<float>>())
        return littleEndianBytes(value.value<QList<float>>());
    if (type == QMetaType::fromType<QList<double>>())
        return littleEndianBytes(value.value<QList<double>>());
    return value;
}

} // namespace

VoiceEngineBridge::VoiceEngineBridge()
    : m_core(std::make_unique<VoiceEngineCore>())
{
}

void VoiceEngineBridge::registerWith(const MethodChannel &channel)
{
    // Only the handler calls shared(), so registering alone creates no engine.
    channel.setMethodCallHandler(
        [](const MethodCall &call, const MethodResult &result) { shared().handle(call, result); });
}

VoiceEngineBridge &VoiceEngineBridge::shared()
{
    if (!g_shared)
        g_shared = new VoiceEngineBridge();
    return *g_shared;
}

bool VoiceEngineBridge::exists()
{
    // Lets a caller ask without creating the engine, which shared() would do.
    return g_shared != nullptr;
}

QVariantMap VoiceEngineBridge::engineArguments(const QVariantMap &arguments)
{
    QVariantMap converted;
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        converted.insert(it.key(), engineValue(it.value()));
    return converted;
}

void VoiceEngineBridge::handle(const MethodCall &call, const MethodResult &result)
{
    // Arguments that are not a map reach the engine as an empty one.
    const QVariantMap arguments =
        call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    // MethodResult may be answered from the engine's thread: it carries the
    // reply to the UI thread, in the order replies are given.
    m_core->handleMethod(call.method, engineArguments(arguments), [result](const QVariant &reply) {
        // An invalid reply is the engine's sign for an unknown method; failures arrive as valid
        // maps and go through success.
        if (reply.isValid())
            result.success(reply);
        else
            result.notImplemented();
    });
}
