/*
 * Makes the starting title and content of a memory card from a note.
 */
#include "app/ui/editors/note_memory_preset.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"

namespace {

constexpr qsizetype _contentLimit = 1200;

} // namespace

NoteMemoryPreset noteMemoryPreset(const Note &note)
{
    const bool markdown = note.kind != NoteKind::Memo && !note.content.isEmpty();
    QString content = trimText(markdown ? note.content : note.text);
    // The mark comes on top of the limit: 1,300 units left after trimming become 1,200 plus the
    // ellipsis, 1,201 in all.
    if (content.size() > _contentLimit)
        content = content.left(_contentLimit) + QStringLiteral("…");
    QString title = trimText(note.title);
    if (title.isEmpty())
        title = trPair(QStringLiteral("摘自笔记"), QStringLiteral("Excerpt from Note"));
    return {title, content};
}
