// tessaline-asr-check FOLDER THREADS
// Builds the speech recognizer from FOLDER with the engine's configuration,
// then serves it to the engine over standard input and output
// (asr_helper_wire.h) until its input ends, and exits 0; exits 1 when the
// library refuses the set. A model file the library cannot use ends this
// process instead of the program's.

#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/asr_helper_serve.h"
#include "runner/voice_engine/inference_libraries.h"
#include "runner/voice_engine/tolvin_asr.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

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
    // The replies keep the real standard output to themselves: whatever the
    // libraries print there goes to standard error instead.
    const int wire = ::dup(STDOUT_FILENO);
    if (wire < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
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
    const int code = serveRecognition(*sherpa, recognizer, STDIN_FILENO, wire);
    sherpa->DestroyOfflineRecognizer(recognizer);
    return code;
}
