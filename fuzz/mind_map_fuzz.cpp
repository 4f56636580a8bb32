// A mind-map outline, its linked notes, and links added to it. Input: the
// outline, "@@", then one entry a line as uuid TAB title [TAB group].
#include "app/common/trim_text.h"
#include "app/data/notes/mind_map.h"
#include "fuzz/fuzz_input.h"

namespace {

void visit(const MindMapNode &node)
{
    node.noteUuid();
    node.filePath();
    for (const MindMapNode &child : node.children) {
        FUZZ_CHECK(child.depth == node.depth + 1);
        visit(child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = FuzzInput::parts(data, size, 2);
    const QString markdown = QString::fromUtf8(parts[0]);
    visit(parseMindMapMarkdown(markdown));
    extractMindMapNoteUuids(markdown);

    QList<MindMapLinkEntry> entries;
    for (const QString &line : QString::fromUtf8(parts[1]).split(u'\n')) {
        const QStringList cells = line.split(u'\t');
        entries.append(
            {cells.value(0), cells.value(1), cells.size() > 2 ? std::optional<QString>(cells[2]) : std::nullopt});
    }
    const QString linked = appendLinksToMindMap(markdown, entries, QStringLiteral("Map"));
    visit(parseMindMapMarkdown(linked));
    // Every entry's note reads back as linked, so adding the same entries
    // again changes nothing.
    const QStringList uuids = extractMindMapNoteUuids(linked);
    for (const MindMapLinkEntry &entry : entries) {
        const QString uuid = trimText(entry.noteUuid);
        FUZZ_CHECK(uuid.isEmpty() || uuids.contains(uuid));
    }
    FUZZ_CHECK(appendLinksToMindMap(linked, entries, QStringLiteral("Map")) == linked);
    return 0;
}
