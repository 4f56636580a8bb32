#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The samples of a WAV file of 16-bit PCM: what the synthesis engine writes
// and what the microphone records.
struct PcmWav {
    int sampleRate = 0;
    int channels = 0;
    QByteArray samples; // 16-bit little-endian, channels interleaved

    // The file's samples, or none when it is not a readable WAV file of
    // 16-bit PCM (another encoding, another container, a damaged header).
    // A data chunk longer than the file is cut to what the file holds.
    static std::optional<PcmWav> read(const QString &path);
};
