#pragma once

#include <QString>

// The synthesis engine writes each chunk's audio as a WAV file into a
// private folder of its own directly under the system temporary folder
// ("tessaline-tts-" and a random suffix). The speech service deletes those
// files after playing them, and nothing else: a reply that named any other
// file (a path outside that folder, a link, a folder) must not make the
// service delete it. True when the file was removed.
bool removeEngineWav(const QString &path);

// Whether path names a regular file in the engine's WAV folder.
bool isEngineWav(const QString &path);
