// Markdown text into blocks, headings and image attributes.
#include "app/data/markdown/markdown_blocks.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown = FuzzInput::text(data, size);
    for (const MdBlock &block : parseMarkdownBlocks(markdown)) {
        // Both ends are inclusive: in a text of 5 characters an offset of 5 passes and 6 fails.
        FUZZ_CHECK(block.srcStart >= 0 && block.srcStart <= markdown.size());
        FUZZ_CHECK(block.contentStart >= 0 && block.contentStart <= markdown.size());
    }
    for (const MdHeading &heading : markdownHeadings(markdown))
        FUZZ_CHECK(heading.offset >= 0 && heading.offset <= markdown.size());
    // The whole input goes in as one row or one attribute text, line breaks included, and the
    // results are dropped.
    splitTableRow(markdown);
    parseImageStyle(markdown);
    parseImageVideo(markdown);
    return 0;
}
