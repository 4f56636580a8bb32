// Markdown into a memo document and back, its title and plain text.
#include "app/data/markdown/markdown_convert.h"
#include "app/data/notes/note_doc.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown = FuzzInput::text(data, size);
    const NoteDoc doc = markdownToDoc(markdown);
    FUZZ_CHECK(!doc.blocks().isEmpty());
    markdownToDoc(docToMarkdown(doc));
    markdownTitle(markdown);
    markdownPlainText(markdown);
    if (const std::optional<NoteDoc> stored = NoteDoc::decode(markdown))
        docToMarkdown(*stored);
    return 0;
}
