// tessaline-asr-check FOLDER THREADS
// Builds the speech recognizer from FOLDER with the engine's configuration,
// then serves it to the engine over standard input and output
// (asr_helper_wire.h) until its input ends, and exits 0; exits 1 when the
// library refuses the set. A model file the library cannot use ends this
// process instead of the program's.
//
// The engine waits for this program on a set's first load, so it links
// nothing but the C++ runtime: no Qt to map and initialise before the
// speech libraries, which are opened as the engine opens them.

#include "runner/voice_engine/asr_check_codes.h"
#include "runner/voice_engine/asr_helper_serve.h"
#include "runner/voice_engine/heap_preparation.h"
#include "runner/voice_engine/speech_library_loader.h"
#include "runner/voice_engine/tolvin_asr_config.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// What building a recognizer takes of the heap, whatever the set's size.
constexpr size_t kBuildHeapBytes = size_t(8) << 20;

// A whole decimal number that fits an int, or false.
bool parseThreads(const char *text, int32_t *threads)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    *threads = int32_t(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything is allocated: the build's heap is backed in one call
    // rather than a fault per page.
    prepareHeap(kBuildHeapBytes);
    int32_t threads = 0;
    if (argc != 3 || !parseThreads(argv[2], &threads)) {
        std::fprintf(stderr, "usage: %s FOLDER THREADS\n", kAsrCheckProgramName);
        return kAsrCheckUsage;
    }
    // The replies keep the real standard output to themselves: whatever the
    // libraries print there goes to standard error instead.
    const int wire = ::dup(STDOUT_FILENO);
    if (wire < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return kAsrCheckUsage;
    const SpeechLibraries libraries = loadSpeechLibraries(runningProgramFolder());
    if (!libraries.error.empty()) {
        std::fprintf(stderr, "%s\n", libraries.error.c_str());
        return kAsrCheckRefused;
    }
    const SherpaOnnxApi &sherpa = libraries.sherpa;
    const TolvinAsrConfig config(argv[1], threads);
    const SherpaOnnxOfflineRecognizer *recognizer = sherpa.CreateOfflineRecognizer(config.get());
    if (!recognizer)
        return kAsrCheckRefused;
    const int code = serveRecognition(sherpa, recognizer, STDIN_FILENO, wire);
    sherpa.DestroyOfflineRecognizer(recognizer);
    return code;
}
