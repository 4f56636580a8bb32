#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// Synthesised speech leaves the engine as a 24,000 Hz, mono, 16-bit PCM WAV
// file: a 44-byte header, then the samples, nothing after them.

inline constexpr int kWavSampleRate = 24000;

// Scales the waveform down so that its largest absolute value is 0.99 when it
// was above that; quieter audio is left alone. Values that are not numbers
// do not count towards the peak.
void limitPeak(std::vector<float> &samples);

// One sample in 16 bits: below -1 gives -32767, above 1 gives 32767, a value
// that is not a number gives 0, anything else x * 32767 truncated toward
// zero. -32768 never occurs.
int16_t toPcm16(float sample);

// The whole file: header and samples, little-endian.
QByteArray wavBytes(const std::vector<float> &samples);

// Writes the file as a new file in `folder`, named `stem` + ".wav", or, when
// that name is taken, `stem` + "_1.wav", "_2.wav" and so on: an existing
// file is never replaced, so two writes with the same stem (two syntheses in
// one millisecond) get two paths. The file appears whole under its name or
// not at all. Returns the path; on failure an empty text, with the cause in
// `error` (not null).
QString writeNewWavFile(const QString &folder, const QString &stem, const std::vector<float> &samples, QString *error);
