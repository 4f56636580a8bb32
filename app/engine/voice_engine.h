#pragma once

#include "channel/method_channel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// The application's client of the host's speech engine on the channel
// "tessaline/engine". Each call sends one argument map and returns the
// engine's reply map: "ok" true with the method's values, or "ok" false with
// "error". A reply that is not a map becomes "ok" false with "error"
// "空返回"/"Empty response". Failures of the channel itself (the host does
// not implement the method, the channel is gone) are thrown as AppError.
//
// No state of its own; call from the UI thread.
class VoiceEngine {
public:
    // The host's messenger unless another is given (tests).
    explicit VoiceEngine(ChannelMessenger *messenger = nullptr);
    // The start-up code hands over the host's messenger before any client
    // is made.
    static void setHostMessenger(ChannelMessenger *messenger);

    QCoro::Task<QVariantMap> loadAsr(QString folder) const;
    // pcm: 16-bit signed little-endian mono samples.
    QCoro::Task<QVariantMap> transcribe(QByteArray pcm, int rate = 16000,
                                        std::optional<QString> language = std::nullopt) const;
    QCoro::Task<QVariantMap> loadTts(QString modelPath) const;
    QCoro::Task<QVariantMap> synth(QList<qint32> ids, QList<qint32> stress) const;

private:
    QCoro::Task<QVariantMap> invoke(QString method, QVariantMap arguments) const;

    MethodChannel m_channel;
};
