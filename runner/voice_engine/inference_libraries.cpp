#include "runner/voice_engine/inference_libraries.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <mutex>

namespace {

struct Loaded {
    SherpaOnnxApi sherpa;
    const OrtApiBase *ortBase = nullptr;
    QString error;
};

// The folder of the running program, whichever program links the engine.
QString programFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

void *open(const QString &folder, const char *name, QString &error)
{
    const QByteArray path = (folder + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit();
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = QString::fromLocal8Bit(dlerror());
    return handle;
}

template <typename F>
bool resolve(void *handle, const char *symbol, F &target, QString &error)
{
    target = reinterpret_cast<F>(dlsym(handle, symbol));
    if (!target && error.isEmpty())
        error = QStringLiteral("missing symbol ") + QLatin1String(symbol);
    return target != nullptr;
}

Loaded load()
{
    Loaded loaded;
    const QString folder = programFolder();
    // The runtime first: sherpa-onnx needs it, and finds it loaded.
    void *runtime = open(folder, "libonnxruntime.so", loaded.error);
    void *sherpa = runtime ? open(folder, "libsherpa-onnx-c-api.so", loaded.error) : nullptr;
    if (!sherpa)
        return loaded;
    using OrtGetApiBaseFn = const OrtApiBase *(*)();
    OrtGetApiBaseFn getApiBase = nullptr;
    SherpaOnnxApi api;
    bool ok = resolve(runtime, "OrtGetApiBase", getApiBase, loaded.error);
    ok = resolve(sherpa, "SherpaOnnxCreateOfflineRecognizer", api.CreateOfflineRecognizer, loaded.error) && ok;
    ok = resolve(sherpa, "SherpaOnnxDestroyOfflineRecognizer", api.DestroyOfflineRecognizer, loaded.error) && ok;
    ok = resolve(sherpa, "SherpaOnnxCreateOfflineStream", api.CreateOfflineStream, loaded.error) && ok;
    ok = resolve(sherpa, "SherpaOnnxDestroyOfflineStream", api.DestroyOfflineStream, loaded.error) && ok;
    ok = resolve(sherpa, "SherpaOnnxOfflineStreamSetOption", api.OfflineStreamSetOption, loaded.error) && ok;
    ok = resolve(sherpa, "SherpaOnnxAcceptWaveformOffline", api.AcceptWaveformOffline, loaded.error) && ok;
    ok = resolve(sherpa, "SherpaOnnxDecodeOfflineStream", api.DecodeOfflineStream, loaded.error) && ok;
    ok = resolve(sherpa, "SherpaOnnxGetOfflineStreamResult", api.GetOfflineStreamResult, loaded.error) && ok;
    ok =
        resolve(sherpa, "SherpaOnnxDestroyOfflineRecognizerResult", api.DestroyOfflineRecognizerResult, loaded.error) &&
        ok;
    if (!ok)
        return loaded;
    loaded.sherpa = api;
    loaded.ortBase = getApiBase();
    if (!loaded.ortBase)
        loaded.error = QStringLiteral("the runtime offers no API");
    return loaded;
}

const Loaded &libraries()
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace

namespace InferenceLibraries {

const SherpaOnnxApi *sherpa()
{
    const Loaded &loaded = libraries();
    return loaded.error.isEmpty() ? &loaded.sherpa : nullptr;
}

const OrtApiBase *ortApiBase()
{
    const Loaded &loaded = libraries();
    return loaded.error.isEmpty() ? loaded.ortBase : nullptr;
}

QString loadError()
{
    return libraries().error;
}

} // namespace InferenceLibraries
