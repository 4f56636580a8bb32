/*
 * Turns loosely typed channel values into plain C++ ones and builds the reply maps sent back. The
 * argument readers go by the exact variant type and do not let QVariant convert, so the text "5"
 * is no integer and a string is no byte data.
 */
#include "runner/voice_engine/engine_values.h"

#include <QMetaType>
#include <cmath>

Q_LOGGING_CATEGORY(lcVoiceEngine, "host.voice_engine")

QVariantMap Err(const QString &message)
{
    QVariantMap reply;
    reply.insert(QStringLiteral("ok"), false);
    reply.insert(QStringLiteral("error"), message.isNull() ? QStringLiteral("unknown") : message);
    return reply;
}

QVariantMap okReply(QVariantMap values)
{
    values.insert(QStringLiteral("ok"), true);
    return values;
}

std::optional<int32_t> intArgument(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Like a C cast of the wider integer: the low 32 bits.
        return int32_t(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The upper bound is 2^31, which a double holds exactly: 2147483647.9 passes and truncates
        // to 2147483647, while 2147483648.0 answers 0. NaN and the infinities also answer 0, not
        // nothing.
        if (!std::isfinite(d) || d >= 2147483648.0 || d < -2147483648.0)
            return 0;
        return int32_t(std::trunc(d));
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> bytesArgument(const QVariant &value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<QString> textArgument(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

qint64 elapsedMs(EngineClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(EngineClock::now() - start).count();
}
