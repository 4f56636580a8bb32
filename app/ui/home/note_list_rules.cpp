/*
 * Turns notes, Spaces and counts into the texts, marks and menu entries of the note list pane. The
 * functions keep no state and work from their arguments, the local time zone and the interface
 * language. rowInfo gathers what one row shows, using shortDate and projectName, and NoteListModel
 * caches its result. Several others choose their wording by whether a Space is selected, and
 * fitButtonRow picks from the looks that buttonTileLooks lists.
 */
#include "app/ui/home/note_list_rules.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/notes/project_tree.h"

#include <QDateTime>

namespace NoteListRules {

QString shortDate(qint64 millis, qint64 nowMs)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(millis).toLocalTime();
    // Compares calendar days, not elapsed time: at 00:10 on 8 March, a note created twenty minutes
    // earlier already reads "3/7".
    if (time.date() == QDateTime::fromMSecsSinceEpoch(nowMs).toLocalTime().date())
        return time.toString(QStringLiteral("HH:mm"));
    return QStringLiteral("%1/%2").arg(time.date().month()).arg(time.date().day());
}

// NoteListModel::hasProjectLine calls this directly when a row has no info yet, so layout and
// painting agree only while rowInfo takes the name from here too.
QString projectName(const Note &note, const NoteRowContext &context)
{
    if (context.activeProject || note.projectUuid.isEmpty())
        return QString();
    return context.projectNames.value(note.projectUuid);
}

NoteRowInfo rowInfo(const Note &note, const NoteRowContext &context)
{
    const bool spaceSelected = context.activeProject.has_value();
    NoteRowInfo info;
    info.uuid = note.uuid;
    info.title = note.title.isEmpty() ? trPair(QStringLiteral("（未命名）"), QStringLiteral("(Untitled)")) : note.title;
    info.excerpt = note.excerpt;
    info.tags = note.tags;
    info.dateText = shortDate(note.createdAt, context.nowMs);
    info.projectName = projectName(note, context);
    info.selected = context.selectedUuid && *context.selectedUuid == note.uuid;
    info.draggable = note.kind == NoteKind::Doc;
    info.canUpgrade = note.kind == NoteKind::Memo;

    // Marks are appended in display order, so the order of these tests matters. A pinned, linked
    // document that is no paper gets Pinned, LinkedFile and Document without a Space, but only
    // Pinned and LinkedFile inside a Space whose main document is another note.
    if (spaceSelected && !context.activeProject->mainDocUuid.isEmpty() &&
        context.activeProject->mainDocUuid == note.uuid)
        info.marks << NoteRowMark::MainDoc;
    if (note.pinned)
        info.marks << NoteRowMark::Pinned;
    if (note.isLinkedLocal())
        info.marks << NoteRowMark::LinkedFile;
    if (note.kind == NoteKind::Mindmap)
        info.marks << NoteRowMark::MindMap;
    // Paper replaces the Document mark and, unlike it, also appears while a Space is selected.
    if (note.isPaper())
        info.marks << NoteRowMark::Paper;
    else if (note.kind == NoteKind::Doc && !spaceSelected)
        info.marks << NoteRowMark::Document;
    return info;
}

QString emptyText(bool hasQuery, bool spaceSelected)
{
    // A query takes precedence over the Space, so an empty search result never shows the hint for
    // writing a first note.
    if (hasQuery) {
        return spaceSelected ? trPair(QStringLiteral("没有匹配的文档"), QStringLiteral("No matching articles"))
                             : trPair(QStringLiteral("没有匹配的笔记"), QStringLiteral("No matching notes"));
    }
    return spaceSelected ? trPair(QStringLiteral("空间里还没有文档\n点上方「新建文档」或按 Ctrl+N"),
                                  QStringLiteral("No articles in this Space yet\nClick Doc above or press Ctrl+N"))
                         : trPair(QStringLiteral("这里还没有笔记\n按 Ctrl+N 写一条"),
                                  QStringLiteral("No notes yet\nPress Ctrl+N to start writing"));
}

QString countText(int count, bool spaceSelected)
{
    const QString number = QString::number(count);
    // Only the Chinese text carries a unit: 12 gives "12 篇" or "12 条", but plain "12" in English.
    return trPair(number + (spaceSelected ? QStringLiteral(" 篇") : QStringLiteral(" 条")), number);
}

QString searchHint(bool spaceSelected)
{
    return spaceSelected ? trPair(QStringLiteral("在空间内搜索"), QStringLiteral("Search in Space"))
                         : trPair(QStringLiteral("搜索正文"), QStringLiteral("Search notes"));
}

int bannerProposalCount(const QMap<QString, int> &counts, const std::optional<QString> &activeProjectUuid)
{
    // With entries of 2 and 3, selecting the first Space gives 2, a Space without an entry gives
    // 0, and no Space gives 5.
    if (activeProjectUuid)
        return counts.value(*activeProjectUuid, 0);
    int total = 0;
    for (const int count : counts)
        total += count;
    return total;
}

QString proposalBannerText(int count)
{
    const QString number = QString::number(count);
    // Only the English text has a singular; 0 takes the plural form.
    return trPair(QStringLiteral("有 ") + number + QStringLiteral(" 条 Agent 更新建议"),
                  count == 1 ? QStringLiteral("1 Agent Proposal") : number + QStringLiteral(" Agent Proposals"));
}

QString deleteConfirmBody(const Note &note)
{
    // Tested before the kind, because a linked document must get the text about its file on disk
    // and not the general one for documents.
    if (note.isLinkedLocal()) {
        return trPair(QStringLiteral("此文档已关联本地文件，删除仅从 Tessaline 移出，不会删除硬盘上的原文件。"),
                      QStringLiteral("This document is linked to a local file. Deleting removes it from Tessaline "
                                     "only and keeps the file on disk."));
    }
    if (note.kind == NoteKind::Doc) {
        return trPair(QStringLiteral("文章删掉后两端的同步会一起删。想留个底可以先「导出 md」。"),
                      QStringLiteral("Deleting this Article also removes it on synced devices. Export first if you "
                                     "want a backup."));
    }
    // Every remaining kind ends here, mind maps as well as memos.
    return trPair(QStringLiteral("录音和插图会一起删掉，两端同步后也会一起消失。"),
                  QStringLiteral("Audio and images will also be deleted across synced devices."));
}

QList<SpaceMenuItem> spaceMenu(const QList<Project> &projects, const Project &project)
{
    const bool archived = project.status == ProjectStatus::Archived;
    QList<SpaceMenuItem> items;
    // A Space already at maxDepth, or an archived one, gets no entry for adding a child.
    if (!archived && ProjectTree::depthOf(projects, project.uuid) < ProjectTree::maxDepth)
        items.append(
            {QStringLiteral("new_sub"), trPair(QStringLiteral("新建子空间"), QStringLiteral("New Sub-Space"))});
    items.append({QStringLiteral("edit"), trPair(QStringLiteral("编辑空间"), QStringLiteral("Edit Space"))});
    // A path of nothing but blanks counts as no path.
    if (!trimText(project.workspacePath).isEmpty()) {
        items.append({QStringLiteral("copy_path"),
                      trPair(QStringLiteral("复制本地目录路径"), QStringLiteral("Copy local folder path"))});
    }
    // The value stays "archive" in both directions and only the text changes, so the handler needs
    // the project's status to know which one is meant.
    items.append(
        {QStringLiteral("archive"), archived ? trPair(QStringLiteral("恢复进行中"), QStringLiteral("Unarchive Space"))
                                             : trPair(QStringLiteral("归档空间"), QStringLiteral("Archive Space"))});
    items.append({QStringLiteral("delete"), trPair(QStringLiteral("删除空间"), QStringLiteral("Delete Space"))});
    return items;
}

// Keep the list non-empty and ordered from roomy to tight: fitButtonRow takes the first look that
// fits and falls back to the last.
QList<ButtonTileLook> buttonTileLooks()
{
    return {
        {.padding = 7, .iconGap = 4, .fontPx = 12, .spacing = 5},
        {.padding = 5, .iconGap = 4, .fontPx = 12, .spacing = 5},
        {.padding = 4, .iconGap = 3, .fontPx = 12, .spacing = 4},
        {.padding = 4, .iconGap = 3, .fontPx = 11, .spacing = 4},
    };
}

ButtonTileLook fitButtonRow(const std::function<int(const ButtonTileLook &)> &rowWidth, int available)
{
    const QList<ButtonTileLook> looks = buttonTileLooks();
    // If the four looks measure 300, 280, 262 and 250 and 265 is available, the third is taken.
    // With 240 none fits, and the last is returned although the row is then wider than the space.
    for (const ButtonTileLook &look : looks) {
        if (rowWidth(look) <= available)
            return look;
    }
    return looks.last();
}

QString folderTooltip(const QString &path)
{
    return trPair(QStringLiteral("在文件管理器中打开\n"), QStringLiteral("Open in file manager\n")) + path;
}

} // namespace NoteListRules
