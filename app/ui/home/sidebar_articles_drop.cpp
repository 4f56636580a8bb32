/*
 * Carries a note's uuid through a drag and moves the dropped note out of its Space. setNoteUuid
 * and noteUuid write and read the uuid, draggedNote turns the drag's data back into a note, and
 * dropNoteToStandalone has the given callback make the move.
 */
#include "app/ui/home/sidebar_articles_drop.h"

#include "app/common/tr.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/home/note_list_model.h"
#include "app/ui/home/sidebar_rules.h"
#include "app/ui/widgets/screen_guard.h"

// NoteListModel::mimeTypes announces this same name.
const QString SidebarArticlesDrop::mimeType = QStringLiteral("application/x-tessaline-note-uuid");

std::optional<QString> SidebarArticlesDrop::noteUuid(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(mimeType))
        return std::nullopt;
    const QString uuid = QString::fromUtf8(mime->data(mimeType));
    // An empty uuid counts as no note at all.
    if (uuid.isEmpty())
        return std::nullopt;
    return uuid;
}

void SidebarArticlesDrop::setNoteUuid(QMimeData *mime, const QString &uuid)
{
    mime->setData(mimeType, uuid.toUtf8());
}

std::optional<Note> SidebarArticlesDrop::draggedNote(const HomeLists &lists, const QMimeData *mime)
{
    // A drag out of the note list carries the note itself.
    if (std::optional<Note> note = NoteMimeData::noteOf(mime))
        return note;
    const std::optional<QString> uuid = noteUuid(mime);
    if (!uuid)
        return std::nullopt;
    return lists.visibleNote(*uuid);
}

// note and assign are taken by value because they must outlast the wait; state is only a
// reference, hence the guard.
QCoro::Task<> SidebarArticlesDrop::dropNoteToStandalone(DesktopHomeState &state, Note note, Assign assign)
{
    if (!SidebarRules::canDropNoteToStandalone(note) || !assign)
        co_return;
    ScreenGuard screen(&state);
    // The nullopt stands for no Space as the target.
    const bool moved = co_await assign(note, std::nullopt);
    // A move that reports false shows no toast.
    if (DesktopHomeState *shown = screen.get(); shown && moved)
        shown->toast(trPair(QString::fromUtf8("已移出空间，回到「文章」"),
                            QString::fromUtf8("Removed from Space, back to Articles")));
}
