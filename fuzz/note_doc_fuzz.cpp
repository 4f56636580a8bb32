// A memo document's stored JSON, and the plain-text memos of old.
#include "app/data/notes/note_doc.h"
#include "fuzz/fuzz_input.h"

namespace {

void checkStoredForm(const NoteDoc &doc)
{
    const QString stored = doc.encode();
    const std::optional<NoteDoc> read = NoteDoc::decode(stored);
    FUZZ_CHECK(read && read->encode() == stored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzInput::text(data, size);
    if (const std::optional<NoteDoc> doc = NoteDoc::decode(text)) {
        FUZZ_CHECK(!doc->blocks().isEmpty());
        // What is stored reads back and is stored again unchanged (values
        // that mean nothing for a block's kind are not written).
        checkStoredForm(*doc);
        doc->join(true);
        doc->join(false);
        doc->isEmpty();
    }
    // Old memos may keep empty bold ranges, which a stored document drops:
    // only their reading back is checked.
    const NoteDoc legacy = NoteDoc::fromLegacy(text);
    FUZZ_CHECK(NoteDoc::decode(legacy.encode()).has_value());
    legacy.join(true);
    return 0;
}
