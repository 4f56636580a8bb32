/*
 * Reads a small WAV file whole and walks its chunks until the sample data turns up. The format
 * chunk has to come before the data, since it decides whether the samples are usable and how many
 * bytes make a frame. Anything that does not fit gives an empty result.
 */
#include "app/voice/media/pcm_wav.h"

#include <QFile>
#include <QtEndian>

namespace {

// Larger files (recordings of a quarter of an hour and more) are left to
// the media player, which streams them instead of holding them whole.
constexpr qint64 maxBytes = qint64(32) << 20;

quint32 u32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

quint16 u16(const char *at)
{
    return qFromLittleEndian<quint16>(at);
}

} // namespace

std::optional<PcmWav> PcmWav::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    PcmWav wav;
    bool format = false;
    qint64 at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = u32(bytes.constData() + at + 4);
        const qint64 body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size())
                return std::nullopt;
            const char *fmt = bytes.constData() + body;
            if (u16(fmt) != 1 || u16(fmt + 14) != 16)
                return std::nullopt;
            wav.channels = u16(fmt + 2);
            wav.sampleRate = int(u32(fmt + 4));
            // Stays false for zero channels, so the data branch returns before its modulo by the
            // channel count.
            format = wav.channels > 0 && wav.sampleRate > 0;
        } else if (id == "data") {
            if (!format)
                return std::nullopt;
            const qint64 length = std::min(size, bytes.size() - body);
            // Only whole frames are kept: of 403 stereo bytes, 403 % 4 = 3 are dropped.
            wav.samples = bytes.mid(body, length - length % (2 * wav.channels));
            return wav;
        }
        // An odd chunk is followed by a pad byte: size 5 moves on by 6.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}
