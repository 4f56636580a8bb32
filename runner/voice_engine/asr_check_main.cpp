// tessaline-asr-check FOLDER THREADS
// Builds the speech recognizer from FOLDER with the engine's configuration
// and exits 0 when it builds, 1 when the library refuses it. A model file the
// library cannot use ends this process instead of the program's.

#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/inference_libraries.h"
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
    const SherpaOnnxApi *sherpa = InferenceLibraries::sherpa();
    if (!sherpa) {
        std::fprintf(stderr, "%s\n", qPrintable(InferenceLibraries::loadError()));
        return kAsrCheckRefused;
    }
    const TolvinAsrConfig config(QString::fromLocal8Bit(argv[1]), threads);
    const SherpaOnnxOfflineRecognizer *recognizer = sherpa->CreateOfflineRecognizer(config.get());
    if (!recognizer)
        return kAsrCheckRefused;
    sherpa->DestroyOfflineRecognizer(recognizer);
    return kAsrCheckBuilds;
}
