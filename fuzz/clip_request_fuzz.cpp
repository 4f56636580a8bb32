// A web clipper's request body, read and turned into the note's Markdown.
#include "app/sync/clip/clip_request.h"
#include "fuzz/fuzz_input.h"

namespace {

const QDateTime clippedAt(QDate(2026, 3, 7), QTime(9, 5));

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ClipRequest clip;
    try {
        clip = ClipRequest::parse(FuzzInput::bytes(data, size));
    } catch (const ClipRequest::Refused &) {
        return 0; // answered 400: what the route must do
    } catch (const ClipRequest::WrongType &) {
        return 0; // answered 500 with the key's name
    }
    const QString markdown = clip.toMarkdown(clippedAt);
    // Every accepted clip has content, and the note always ends with the
    // clip's time.
    FUZZ_CHECK(!clip.markdown.trimmed().isEmpty() || !clip.excerpt.trimmed().isEmpty());
    FUZZ_CHECK(markdown.endsWith(QStringLiteral("剪藏于 2026-03-07 09:05\n")));
    FUZZ_CHECK(markdown.contains(QStringLiteral("\n---\n")));
    if (!clip.title.trimmed().isEmpty())
        FUZZ_CHECK(markdown.startsWith(QStringLiteral("# ") + clip.title.trimmed() + QStringLiteral("\n\n")));
    return 0;
}
