/*
 * Opens the two speech libraries by full path, looks up each function by name and hands the
 * pointers back in one SpeechLibraries. Control runs in stages: open both files, resolve the
 * symbols, then ask the runtime for its API base, and a failure at any stage returns early with
 * `error` filled. The handles are not kept and dlclose is not called, so the pointers stay valid.
 */
#include "runner/voice_engine/speech_library_loader.h"

#include <dlfcn.h>
#include <filesystem>

namespace {

void *open(const std::string &folder, const char *name, std::string &error)
{
    // The slash in the path makes dlopen take this very file instead of searching the system's
    // library folders.
    const std::string path = folder + '/' + name;
    // RTLD_NOW binds undefined functions here, so an unmet dependency fails the open rather than a
    // later call.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = dlerror();
    return handle;
}

template <typename F>
bool resolve(void *handle, const char *symbol, F &target, std::string &error)
{
    target = reinterpret_cast<F>(dlsym(handle, symbol));
    // Only the first missing symbol is reported; later ones leave the text as it is.
    if (!target && error.empty())
        error = std::string("missing symbol ") + symbol;
    return target != nullptr;
}

} // namespace

SpeechLibraries loadSpeechLibraries(const std::string &folder)
{
    SpeechLibraries loaded;
    // The runtime first: sherpa-onnx needs it, and finds it loaded.
    void *runtime = open(folder, "libonnxruntime.so", loaded.error);
    void *sherpa = runtime ? open(folder, "libsherpa-onnx-c-api.so", loaded.error) : nullptr;
    if (!sherpa)
        return loaded;
    using OrtGetApiBaseFn = const OrtApiBase *(*)();
    OrtGetApiBaseFn getApiBase = nullptr;
    // Filled apart from `loaded`, so that one missing symbol leaves every pointer in the result
    // null.
    SherpaOnnxApi api;
    std::string &error = loaded.error;
    bool ok = resolve(runtime, "OrtGetApiBase", getApiBase, error);
    ok = resolve(sherpa, "SherpaOnnxCreateOfflineRecognizer", api.CreateOfflineRecognizer, error) && ok;
    ok = resolve(sherpa, "SherpaOnnxDestroyOfflineRecognizer", api.DestroyOfflineRecognizer, error) && ok;
    ok = resolve(sherpa, "SherpaOnnxCreateOfflineStream", api.CreateOfflineStream, error) && ok;
    ok = resolve(sherpa, "SherpaOnnxDestroyOfflineStream", api.DestroyOfflineStream, error) && ok;
    ok = resolve(sherpa, "SherpaOnnxOfflineStreamSetOption", api.OfflineStreamSetOption, error) && ok;
    ok = resolve(sherpa, "SherpaOnnxAcceptWaveformOffline", api.AcceptWaveformOffline, error) && ok;
    ok = resolve(sherpa, "SherpaOnnxDecodeOfflineStream", api.DecodeOfflineStream, error) && ok;
    ok = resolve(sherpa, "SherpaOnnxGetOfflineStreamResult", api.GetOfflineStreamResult, error) && ok;
    ok = resolve(sherpa, "SherpaOnnxDestroyOfflineRecognizerResult", api.DestroyOfflineRecognizerResult, error) && ok;
    if (!ok)
        return loaded;
    loaded.sherpa = api;
    loaded.ortBase = getApiBase();
    // `sherpa` is already filled here, so success is told by an empty `error`, not by its
    // pointers.
    if (!loaded.ortBase)
        loaded.error = "the runtime offers no API";
    return loaded;
}

std::string runningProgramFolder()
{
    // With the error code canonical reports a failure instead of throwing; /opt/app/runner gives
    // /opt/app.
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", failed);
    return failed ? std::string() : program.parent_path().string();
}
