/*
 * Lets the engine call ONNX Runtime through its C function table without the runtime's own
 * headers. fetch() obtains the table, and each method casts one slot to the signature written
 * beside it and forwards its arguments. The compiler cannot check that a slot number and its
 * signature belong together: a wrong pair calls another function or passes it arguments it does
 * not expect. An empty table has no slots to read, so callers test it with operator bool before
 * using any other method.
 */
#pragma once

// Our own declarations of the part of the ONNX Runtime C API (function table
// version 28, library 1.28.2) that synthesis uses. The runtime exports one
// function, OrtGetApiBase (found through InferenceLibraries, which loads the
// runtime on first use); everything else is reached through a table of
// function pointers whose slot numbers were checked against the binary.
// OrtApiTable below gives each slot we call its proper C type.

#include <cstddef>
#include <cstdint>

extern "C" {

struct OrtApi; // the function table, used only through OrtApiTable
// Declared but not defined: the engine only passes pointers to these objects, and having separate
// types makes the compiler refuse, say, a session where a value is due.
struct OrtEnv;
struct OrtStatus;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;
struct OrtMemoryInfo;
struct OrtAllocator;
struct OrtRunOptions;
struct OrtTensorTypeAndShapeInfo;

// The runtime fills this struct, so the order of its two pointers is part of the binary interface;
// the assertions below hold it in place.
struct OrtApiBase {
    const OrtApi *(*GetApi)(uint32_t version);
    const char *(*GetVersionString)();
};

const OrtApiBase *OrtGetApiBase();

} // extern "C"

// Two 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(OrtApiBase) == 16);
static_assert(offsetof(OrtApiBase, GetApi) == 0);
static_assert(offsetof(OrtApiBase, GetVersionString) == 8);

// fetch() asks for exactly this version. The slot numbers below were written for it, so the two
// have to be changed together.
inline constexpr uint32_t kOrtApiVersion = 28;

// The runtime's enums cross the C boundary as 4-byte ints.
enum OrtLoggingLevel : int32_t { ORT_LOGGING_LEVEL_WARNING = 2 };
// Names only the two element types that synthesis sends and reads. With a fixed underlying type
// the enum can also hold a number that has no name here, so NimbrelTts::run can compare the type
// of an unexpected output and refuse it.
enum ONNXTensorElementDataType : int32_t {
    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT = 1,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64 = 7,
};
enum OrtAllocatorType : int32_t { OrtArenaAllocator = 1 };
enum OrtMemType : int32_t { OrtMemTypeDefault = 0 };
// GetTensorElementType writes its answer through a pointer to such an enum, so a different size
// would corrupt or miss neighbouring bytes.
static_assert(sizeof(OrtLoggingLevel) == 4 && sizeof(ONNXTensorElementDataType) == 4);
static_assert(sizeof(OrtAllocatorType) == 4 && sizeof(OrtMemType) == 4);

// Typed access to the version-28 table. Functions returning OrtStatus*
// answer null on success; a non-null status must go back to ReleaseStatus.
class OrtApiTable {
public:
    OrtApiTable() = default;
    // An empty table when the loaded runtime does not offer version 28.
    static OrtApiTable fetch();
    // False for a default-constructed table and for one fetched when the libraries or the version
    // were not available.
    explicit operator bool() const { return m_slots != nullptr; }

    // The returned text lives inside the status, so copy it before calling ReleaseStatus.
    const char *GetErrorMessage(const OrtStatus *status) const
    {
        return slot<const char *(*)(const OrtStatus *)>(2)(status);
    }
    // The environment must outlive the sessions created from it.
    OrtStatus *CreateEnv(OrtLoggingLevel level, const char *logId, OrtEnv **out) const
    {
        return slot<OrtStatus *(*)(OrtLoggingLevel, const char *, OrtEnv **)>(3)(level, logId, out);
    }
    // The path is a narrow string, as the runtime takes it on Linux.
    OrtStatus *CreateSession(const OrtEnv *env, const char *path, const OrtSessionOptions *options,
                             OrtSession **out) const
    {
        return slot<OrtStatus *(*)(const OrtEnv *, const char *, const OrtSessionOptions *, OrtSession **)>(7)(
            env, path, options, out);
    }
    // Null run options mean the defaults. The names and values of the inputs are matched by
    // position, as are those of the outputs. An output entry that is null on entry is allocated by
    // the runtime and then belongs to the caller, who hands it to ReleaseValue.
    OrtStatus *Run(OrtSession *session, const OrtRunOptions *runOptions, const char *const *inputNames,
                   const OrtValue *const *inputs, size_t inputCount, const char *const *outputNames, size_t outputCount,
                   OrtValue **outputs) const
    {
        return slot<OrtStatus *(*)(OrtSession *, const OrtRunOptions *, const char *const *, const OrtValue *const *,
                                   size_t, const char *const *, size_t, OrtValue **)>(9)(
            session, runOptions, inputNames, inputs, inputCount, outputNames, outputCount, outputs);
    }
    // The caller owns the options and gives them back through ReleaseSessionOptions.
    OrtStatus *CreateSessionOptions(OrtSessionOptions **out) const
    {
        return slot<OrtStatus *(*)(OrtSessionOptions **)>(10)(out);
    }
    OrtStatus *SetIntraOpNumThreads(OrtSessionOptions *options, int threads) const
    {
        return slot<OrtStatus *(*)(OrtSessionOptions *, int)>(24)(options, threads);
    }
    OrtStatus *SessionGetInputCount(const OrtSession *session, size_t *out) const
    {
        return slot<OrtStatus *(*)(const OrtSession *, size_t *)>(30)(session, out);
    }
    OrtStatus *SessionGetOutputCount(const OrtSession *session, size_t *out) const
    {
        return slot<OrtStatus *(*)(const OrtSession *, size_t *)>(31)(session, out);
    }
    // The index runs from 0 to the input count minus one. The name is allocated with `allocator`
    // and must go back to that one through AllocatorFree; the same holds for output names.
    OrtStatus *SessionGetInputName(const OrtSession *session, size_t index, OrtAllocator *allocator, char **out) const
    {
        return slot<OrtStatus *(*)(const OrtSession *, size_t, OrtAllocator *, char **)>(36)(session, index, allocator,
                                                                                             out);
    }
    OrtStatus *SessionGetOutputName(const OrtSession *session, size_t index, OrtAllocator *allocator, char **out) const
    {
        return slot<OrtStatus *(*)(const OrtSession *, size_t, OrtAllocator *, char **)>(37)(session, index, allocator,
                                                                                             out);
    }
    // `data` stays ours and must outlive the value; its length is in bytes.
    OrtStatus *CreateTensorWithDataAsOrtValue(const OrtMemoryInfo *info, void *data, size_t byteLength,
                                              const int64_t *shape, size_t rank, ONNXTensorElementDataType type,
                                              OrtValue **out) const
    {
        return slot<OrtStatus *(*)(const OrtMemoryInfo *, void *, size_t, const int64_t *, size_t,
                                   ONNXTensorElementDataType, OrtValue **)>(49)(info, data, byteLength, shape, rank,
                                                                                type, out);
    }
    // Answers a pointer into the value's own memory, so the data must be copied out before
    // ReleaseValue.
    OrtStatus *GetTensorMutableData(OrtValue *value, void **out) const
    {
        return slot<OrtStatus *(*)(OrtValue *, void **)>(51)(value, out);
    }
    OrtStatus *GetTensorElementType(const OrtTensorTypeAndShapeInfo *info, ONNXTensorElementDataType *out) const
    {
        return slot<OrtStatus *(*)(const OrtTensorTypeAndShapeInfo *, ONNXTensorElementDataType *)>(60)(info, out);
    }
    // The product of the dimensions, in elements and not bytes: a shape of [1, 48000] gives 48000.
    OrtStatus *GetTensorShapeElementCount(const OrtTensorTypeAndShapeInfo *info, size_t *out) const
    {
        return slot<OrtStatus *(*)(const OrtTensorTypeAndShapeInfo *, size_t *)>(64)(info, out);
    }
    // Creates a separate description that the caller releases with ReleaseTensorTypeAndShapeInfo,
    // independently of the value.
    OrtStatus *GetTensorTypeAndShape(const OrtValue *value, OrtTensorTypeAndShapeInfo **out) const
    {
        return slot<OrtStatus *(*)(const OrtValue *, OrtTensorTypeAndShapeInfo **)>(65)(value, out);
    }
    OrtStatus *CreateCpuMemoryInfo(OrtAllocatorType type, OrtMemType memType, OrtMemoryInfo **out) const
    {
        return slot<OrtStatus *(*)(OrtAllocatorType, OrtMemType, OrtMemoryInfo **)>(69)(type, memType, out);
    }
    OrtStatus *AllocatorFree(OrtAllocator *allocator, void *p) const
    {
        return slot<OrtStatus *(*)(OrtAllocator *, void *)>(76)(allocator, p);
    }
    // The process-wide allocator; never released.
    OrtStatus *GetAllocatorWithDefaultOptions(OrtAllocator **out) const
    {
        return slot<OrtStatus *(*)(OrtAllocator **)>(78)(out);
    }
    // The release functions return nothing, so there is no status to look at after them.
    void ReleaseEnv(OrtEnv *env) const { slot<void (*)(OrtEnv *)>(92)(env); }
    void ReleaseStatus(OrtStatus *status) const { slot<void (*)(OrtStatus *)>(93)(status); }
    void ReleaseMemoryInfo(OrtMemoryInfo *info) const { slot<void (*)(OrtMemoryInfo *)>(94)(info); }
    void ReleaseSession(OrtSession *session) const { slot<void (*)(OrtSession *)>(95)(session); }
    void ReleaseValue(OrtValue *value) const { slot<void (*)(OrtValue *)>(96)(value); }
    void ReleaseTensorTypeAndShapeInfo(OrtTensorTypeAndShapeInfo *info) const
    {
        slot<void (*)(OrtTensorTypeAndShapeInfo *)>(99)(info);
    }
    void ReleaseSessionOptions(OrtSessionOptions *options) const { slot<void (*)(OrtSessionOptions *)>(100)(options); }

private:
    // Private, so a table with slots can only come from fetch() or from copying one that did.
    explicit OrtApiTable(const void *const *slots)
        : m_slots(slots)
    {
    }

    // Fn cannot be deduced from the argument, so each method has to spell out its signature. The
    // index is not checked against the length of the table.
    template <typename Fn>
    Fn slot(int index) const
    {
        // The index counts pointers, so slot 9 lies 72 bytes into the table. Casting a data
        // pointer to a function pointer is something POSIX platforms support.
        return reinterpret_cast<Fn>(m_slots[index]);
    }

    // Borrowed from the runtime, so there is nothing to free, and copies of this class share the
    // same table.
    const void *const *m_slots = nullptr;
};
