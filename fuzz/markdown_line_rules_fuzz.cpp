// Every line rule of the Markdown reader on every line of the input.
#include "app/data/markdown/markdown_line_rules.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzInput::text(data, size);
    // Empty pieces are kept, so "a\n\nb" gives "a", "" and "b", and an empty input still runs the
    // rules once, on an empty line. The views point into text, which must outlive the loop.
    for (const QStringView line : QStringView(text).split(u'\n')) {
        isRuleLine(line);
        matchHeadingLine(line);
        matchImageLine(line);
        // A line that is nothing but marker may give its full length.
        FUZZ_CHECK(quoteMarkerLength(line) <= line.size());
        isSeparatorCell(line);
        matchTodoLine(line);
        matchBulletLine(line);
        matchOrderedLine(line);
        startsHeadingMarker(line);
        startsBulletMarker(line);
        startsOrderedMarker(line);
        FUZZ_CHECK(indexOfPatternSpace(line) <= line.size());
        forEachAttributePart(line, [](QStringView) {});
        findVideoAttribute(line);
    }
    return 0;
}
