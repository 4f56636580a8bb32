#pragma once

#include "runner/voice_engine/little_endian.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <chrono>
#include <optional>

// Reading the engine channel's arguments and writing its replies.

// The engine's failures that do not reach a reply whole (host.voice_engine).
Q_DECLARE_LOGGING_CATEGORY(lcVoiceEngine)

// A failure reply: exactly "ok" false and "error" the message ("unknown" for
// a null message).
QVariantMap Err(const QString &message);

// A success reply: "ok" true plus `values`.
QVariantMap okReply(QVariantMap values);

// The 32-bit integer value of `value` when it is a number (fractions are
// truncated toward zero), otherwise nothing. Booleans are not numbers.
std::optional<int32_t> intArgument(const QVariant &value);

// The bytes of `value` when it is byte data, otherwise nothing.
std::optional<QByteArray> bytesArgument(const QVariant &value);

// The text of `value` when it is text, otherwise nothing.
std::optional<QString> textArgument(const QVariant &value);

using EngineClock = std::chrono::steady_clock;

// Whole milliseconds since `start`, truncated toward zero.
qint64 elapsedMs(EngineClock::time_point start);

