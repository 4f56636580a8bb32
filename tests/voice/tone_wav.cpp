/*
 * Builds the samples first, so that the header can state their length, then writes header and
 * samples in one call.
 */
#include "tests/voice/tone_wav.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <cmath>

bool writeToneWav(const QString &path, int frequency, int ms, int rate)
{
    // Widened before the product, which could pass 32 bits; a part sample is dropped. 24000 Hz for
    // 1500 ms gives 36000 samples.
    const qint64 samples = qint64(rate) * ms / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < samples; ++i) {
        const auto value = qint16(std::lround(16000 * std::sin(2 * M_PI * frequency * double(i) / rate)));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    QByteArray header("RIFF");
    auto append32 = [&header](quint32 value) { header.append(reinterpret_cast<const char *>(&value), 4); };
    auto append16 = [&header](quint16 value) { header.append(reinterpret_cast<const char *>(&value), 2); };
    // The RIFF size leaves out the first eight bytes, so the 44-byte header counts as 36.
    append32(quint32(36 + pcm.size()));
    header.append("WAVEfmt ");
    append32(16);
    append16(1);
    append16(1);
    append32(quint32(rate));
    append32(quint32(rate * 2));
    append16(2);
    append16(16);
    header.append("data");
    append32(quint32(pcm.size()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + pcm) == header.size() + pcm.size();
}
