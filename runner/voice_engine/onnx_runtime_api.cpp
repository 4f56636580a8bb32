#include "runner/voice_engine/onnx_runtime_api.h"

OrtApiTable OrtApiTable::fetch()
{
    // The table is a plain array of function pointers owned by the runtime.
    const OrtApi *table = OrtGetApiBase()->GetApi(kOrtApiVersion);
    return OrtApiTable(reinterpret_cast<const void *const *>(table));
}
