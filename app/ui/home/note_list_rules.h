#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The small marks at the start of a row's first line, in the order shown.
enum class NoteRowMark { MainDoc, Pinned, LinkedFile, MindMap, Paper, Document };

// What one row of the note list shows.
struct NoteRowInfo {
    QString uuid;
    QString title;       // "（未命名）"/"(Untitled)" for an empty title
    QString excerpt;     // may be empty
    QStringList tags;    // shown as "#" + tag
    QString dateText;    // the creation time, see NoteListRules::shortDate
    QString projectName; // the note's own Space; only while no Space is selected
    QList<NoteRowMark> marks;
    bool selected = false;
    bool draggable = false;  // documents
    bool canUpgrade = false; // memos: "转成文章"/"Convert to Article"
};

// What the rows of one list share.
struct NoteRowContext {
    std::optional<QString> selectedUuid;
    std::optional<Project> activeProject; // the selected Space
    QHash<QString, QString> projectNames; // every Space's uuid -> name
    qint64 nowMs = 0;
};

// One entry of the Space actions menu.
struct SpaceMenuItem {
    QString value; // "new_sub", "edit", "copy_path", "archive", "delete"
    QString text;
};

// How roomy the tiles of the pane's button row are drawn.
struct ButtonTileLook {
    int padding = 7; // inside a tile, left and right
    int iconGap = 4; // between a tile's icon and its label
    int fontPx = 12; // label size
    int spacing = 5; // between tiles

    friend bool operator==(const ButtonTileLook &, const ButtonTileLook &) = default;
};

// The display rules of the note list pane: what each row, the empty list,
// the counters and the menus say. Texts follow the interface language.
namespace NoteListRules {

// A creation time in local time: "HH:mm" when it falls on today's date,
// else month and day unpadded ("3/7"); the year is never shown.
QString shortDate(qint64 millis, qint64 nowMs);

// The name of the note's own Space for its row's Space line; empty while a
// Space is selected, for a note in no Space and for an unknown Space.
QString projectName(const Note &note, const NoteRowContext &context);

NoteRowInfo rowInfo(const Note &note, const NoteRowContext &context);

// The centred text of an empty list.
QString emptyText(bool hasQuery, bool spaceSelected);
// The count at the end of the button row.
QString countText(int count, bool spaceSelected);
QString searchHint(bool spaceSelected);

// The pending proposals the banner announces: the selected Space's own
// entry (sub-Spaces not added), or the total without a Space.
int bannerProposalCount(const QMap<QString, int> &counts, const std::optional<QString> &activeProjectUuid);
QString proposalBannerText(int count);

// The body of the delete confirmation for note.
QString deleteConfirmBody(const Note &note);

// The Space actions menu of project among projects, in order.
QList<SpaceMenuItem> spaceMenu(const QList<Project> &projects, const Project &project);
// The looks the button row may take, roomiest first. Every one keeps the
// icons, so the row looks the same in both languages.
QList<ButtonTileLook> buttonTileLooks();
// The roomiest look whose row (as rowWidth measures it: tiles, spacing and
// count) fits in available; the tightest when none does.
ButtonTileLook fitButtonRow(const std::function<int(const ButtonTileLook &)> &rowWidth, int available);

// The workspace folder's tooltip.
QString folderTooltip(const QString &path);

} // namespace NoteListRules
