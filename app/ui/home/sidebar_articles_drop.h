#pragma once

#include "app/data/notes/note.h"

#include <QMimeData>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DesktopHomeState;
class HomeLists;

// Dropping a document of a Space on the sidebar's "Articles" entry takes it
// out of its Space. The note list puts the dragged note's uuid (UTF-8) on
// the drag under mimeType.
class SidebarArticlesDrop {
public:
    SidebarArticlesDrop() = delete;

    static const QString mimeType;

    // The dragged note's uuid, or none when the drag carries no note.
    static std::optional<QString> noteUuid(const QMimeData *mime);
    static void setNoteUuid(QMimeData *mime, const QString &uuid);
    // The dragged note as the home lists hold it (the visible rows first),
    // or none.
    static std::optional<Note> draggedNote(const HomeLists &lists, const QMimeData *mime);

    // Moves a note to a Space (none = out of every Space), clears that note
    // as its old Space's main document and reloads keeping the selection;
    // true when the note moved. A refused move has shown its own reason.
    using Assign = std::function<QCoro::Task<bool>(Note note, std::optional<QString> projectUuid)>;

    // Checks the drop rule again, takes the note out of its Space through
    // assign and, when that moved it while the screen is still shown,
    // confirms with a toast.
    static QCoro::Task<> dropNoteToStandalone(DesktopHomeState &state, Note note, Assign assign);
};
