#include "runner/voice_engine/onnx_runtime_api.h"

#include "runner/voice_engine/inference_libraries.h"

OrtApiTable OrtApiTable::fetch()
{
    const OrtApiBase *base = InferenceLibraries::ortApiBase();
    if (!base)
        return {};
    // The table is a plain array of function pointers owned by the runtime.
    const OrtApi *table = base->GetApi(kOrtApiVersion);
    return OrtApiTable(reinterpret_cast<const void *const *>(table));
}
