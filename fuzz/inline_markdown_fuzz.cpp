// A line of Markdown into inline runs (bold, italic, code, links, ...).
#include "app/data/markdown/inline_markdown.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    parseInline(FuzzInput::text(data, size));
    return 0;
}
