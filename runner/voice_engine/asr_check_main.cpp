// tessaline-asr-check FOLDER THREADS
// Builds the speech recognizer from FOLDER with the engine's configuration
// and exits 0 when it builds, 1 when the library refuses it. A model file the
// library cannot use ends this process instead of the program's.

#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/tolvin_asr.h"

#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER THREADS\n", kAsrCheckProgramName);
        return kAsrCheckUsage;
    }
    bool threadsOk = false;
    const int threads = QString::fromLocal8Bit(argv[2]).toInt(&threadsOk);
    if (!threadsOk)
        return kAsrCheckUsage;
    const TolvinAsrConfig config(QString::fromLocal8Bit(argv[1]), threads);
    const SherpaOnnxOfflineRecognizer *recognizer = SherpaOnnxCreateOfflineRecognizer(config.get());
    if (!recognizer)
        return kAsrCheckRefused;
    SherpaOnnxDestroyOfflineRecognizer(recognizer);
    return kAsrCheckBuilds;
}
