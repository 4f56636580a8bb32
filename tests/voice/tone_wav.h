#pragma once

#include <QString>

// Writes a WAV file of a sine tone at half of full scale, as the synthesis
// engine writes its chunks (one channel, 16-bit, 24 kHz unless given).
// False when the file cannot be written.
bool writeToneWav(const QString &path, int frequency, int ms, int rate = 24000);
