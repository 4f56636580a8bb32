/*
 * Captures raw PCM from the default input device and passes it on as chunk signals. start() checks
 * the device and the format, opens a source and hooks its stream's readyRead, which drives
 * everything from then on. stop() drops the source, and the stream goes with it.
 */
#include "app/voice/media/microphone_recorder.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

MicrophoneRecorder::MicrophoneRecorder() = default;

MicrophoneRecorder::~MicrophoneRecorder()
{
    stop();
}

void MicrophoneRecorder::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw AppError(trPair(QStringLiteral("没有可用的麦克风"), QStringLiteral("no microphone available")));
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // The chunk signal carries no format, so a device without this one is refused, not opened with
    // another.
    if (!device.isFormatSupported(format))
        throw AppError(trPair(QStringLiteral("麦克风不支持 16 kHz 单声道 16 位录音："),
                              QStringLiteral("16 kHz mono 16-bit capture is not supported by ")) +
                       device.description());
    m_source = std::make_unique<QAudioSource>(device, format);
    QIODevice *stream = m_source->start();
    if (!stream || m_source->error() != QAudio::NoError) {
        // Read before reset() destroys the source that holds it.
        const int code = int(m_source->error());
        m_source.reset();
        throw AppError(trPair(QStringLiteral("录音出错（%1）"), QStringLiteral("audio input error %1")).arg(code));
    }
    connect(stream, &QIODevice::readyRead, this, [this, stream] {
        const QByteArray bytes = stream->readAll();
        if (!bytes.isEmpty())
            Q_EMIT chunk(bytes);
    });
}

void MicrophoneRecorder::stop()
{
    // Covers a recorder never started, a start that failed, and a second stop, such as the
    // destructor's.
    if (!m_source)
        return;
    m_source->stop();
    m_source.reset();
}
