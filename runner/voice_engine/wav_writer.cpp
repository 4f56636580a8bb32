#include "runner/voice_engine/wav_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace {

constexpr float kPeakLimit = 0.99f;
constexpr int kHeaderBytes = 44;
// Names tried for one file before giving up.
constexpr int kNameAttempts = 1000;

// Little-endian writers over a buffer sized in advance.
char *putLE32(char *at, uint32_t value)
{
    qToLittleEndian<quint32>(value, at);
    return at + 4;
}

char *putLE16(char *at, uint16_t value)
{
    qToLittleEndian<quint16>(value, at);
    return at + 2;
}

char *putTag(char *at, const char (&tag)[5])
{
    std::memcpy(at, tag, 4);
    return at + 4;
}

} // namespace

void limitPeak(std::vector<float> &samples)
{
    float peak = 0.0f;
    for (float x : samples) {
        if (!std::isnan(x))
            peak = std::max(peak, std::fabs(x));
    }
    if (peak <= kPeakLimit)
        return;
    const float gain = kPeakLimit / peak;
    for (float &x : samples)
        x *= gain;
}

int16_t toPcm16(float sample)
{
    if (std::isnan(sample))
        return 0;
    if (sample < -1.0f)
        return -32767;
    return int16_t(std::trunc(std::min(sample, 1.0f) * 32767.0f));
}

QByteArray wavBytes(const std::vector<float> &samples)
{
    const auto dataBytes = uint32_t(samples.size() * 2);
    QByteArray out(kHeaderBytes + qsizetype(dataBytes), Qt::Uninitialized);
    char *at = out.data();
    at = putTag(at, "RIFF");
    at = putLE32(at, 36 + dataBytes);
    at = putTag(at, "WAVE");
    at = putTag(at, "fmt ");
    at = putLE32(at, 16);                 // format chunk size
    at = putLE16(at, 1);                  // integer PCM
    at = putLE16(at, 1);                  // one channel
    at = putLE32(at, kWavSampleRate);     // samples a second
    at = putLE32(at, kWavSampleRate * 2); // bytes a second
    at = putLE16(at, 2);                  // bytes a sample frame
    at = putLE16(at, 16);                 // bits a sample
    at = putTag(at, "data");
    at = putLE32(at, dataBytes);
    for (float x : samples)
        at = putLE16(at, uint16_t(toPcm16(x)));
    return out;
}

QString writeNewWavFile(const QString &folder, const QString &stem, const std::vector<float> &samples, QString *error)
{
    const QByteArray bytes = wavBytes(samples);
    const QDir dir(folder);
    // A temporary file beside the target, given its name when complete.
    // Not QSaveFile: it syncs the disk on every commit, which costs more
    // than the whole write, and a file played once and deleted need not
    // survive a power cut. Unbuffered, so a short write (full disk, file
    // size limit) shows in write()'s count instead of passing silently.
    QTemporaryFile file(dir.filePath(stem + QStringLiteral(".wav.XXXXXX")));
    if (!file.open()) {
        *error = file.errorString();
        return QString();
    }
    const qint64 written = file.write(bytes);
    const bool flushed = file.flush();
    if (written != bytes.size() || !flushed) {
        *error = written < 0 || !flushed ? file.errorString()
                                         : QStringLiteral("只写入了 %1/%2 字节").arg(written).arg(bytes.size());
        return QString(); // the temporary file goes with `file`
    }
    file.close();
    // link() gives the complete file its name only when the name is free,
    // unlike rename(), which would replace a file still being played.
    const QByteArray temporary = QFile::encodeName(file.fileName());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString path = dir.filePath((attempt == 0 ? stem : stem + QLatin1Char('_') + QString::number(attempt)) +
                                          QStringLiteral(".wav"));
        if (::link(temporary.constData(), QFile::encodeName(path).constData()) == 0)
            return path; // the temporary name goes with `file`
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }
    }
    *error = QStringLiteral("没有可用的文件名: ") + stem;
    return QString();
}
