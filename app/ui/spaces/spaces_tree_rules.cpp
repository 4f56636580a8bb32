/*
 * Works out what the Spaces section lists, how it is labelled and what may be done with a Space,
 * purely from the arguments of each call. Most answers start by splitting the Spaces by status,
 * after which ProjectTree does the work on one group alone. mayAddChild() also feeds
 * contextMenu(), so a row's "+" and its menu agree. Nothing is changed here; callers get new lists
 * and sets back.
 */
#include "app/ui/spaces/spaces_tree_rules.h"

#include "app/common/tr.h"
#include "app/ui/theme/l10n.h"

#include <algorithm>

QList<Project> SpacesTreeRules::activeSpaces(const QList<Project> &projects)
{
    QList<Project> active;
    for (const Project &project : projects) {
        if (project.status != ProjectStatus::Archived)
            active.append(project);
    }
    return active;
}

QList<Project> SpacesTreeRules::archivedSpaces(const QList<Project> &projects)
{
    QList<Project> archived;
    for (const Project &project : projects) {
        if (project.status == ProjectStatus::Archived)
            archived.append(project);
    }
    return archived;
}

SpacesTreeRules::Rows SpacesTreeRules::rows(const QList<Project> &projects, const QSet<QString> &expanded,
                                            bool archivedOpen)
{
    Rows rows;
    // Each group is flattened by itself, so flatten() does not get to see a parent that is in the
    // other group.
    rows.active = ProjectTree::flatten(activeSpaces(projects), expanded);
    const QList<Project> archived = archivedSpaces(projects);
    // Counted even while the group is closed, since its row shows the number either way. Archived
    // Spaces of every level count.
    rows.archivedCount = int(archived.size());
    if (archivedOpen)
        rows.archived = ProjectTree::flatten(archived, expanded);
    return rows;
}

QString SpacesTreeRules::headerLabel(const QList<Project> &projects, bool collapsed)
{
    // With three active Spaces and one archived, the collapsed header ends in " (3)".
    const qsizetype active = activeSpaces(projects).size();
    if (!collapsed || active == 0)
        return L10n::spaces();
    return L10n::spaces() + QStringLiteral(" (") + QString::number(active) + QLatin1Char(')');
}

QString SpacesTreeRules::archivedLabel(int count)
{
    return trPair(QStringLiteral("已归档 ("), QStringLiteral("Archived (")) + QString::number(count) + QLatin1Char(')');
}

bool SpacesTreeRules::mayAddChild(const ProjectTreeNode &node)
{
    // depth starts at 0 while maxDepth counts levels: with three levels, depths 0 and 1 may get a
    // child and depth 2 may not.
    return node.project.status != ProjectStatus::Archived && node.depth < ProjectTree::maxDepth - 1;
}

QString SpacesTreeRules::addChildTip(const QString &name)
{
    return trPair(QStringLiteral("在「") + name + QStringLiteral("」下新建子空间"),
                  QStringLiteral("New Sub-Space under \"") + name + QLatin1Char('"'));
}

bool SpacesTreeRules::canDropProject(const QList<Project> &projects, const QString &dragged,
                                     const std::optional<QString> &target)
{
    const QList<Project> active = activeSpaces(projects);
    // Points into active, which therefore has to stay unchanged for the rest of the method. An
    // archived or unknown dragged Space leaves it null.
    const Project *moving = nullptr;
    for (const Project &project : active) {
        if (project.uuid == dragged) {
            moving = &project;
            break;
        }
    }
    if (!moving)
        return false;
    // An empty parentUuid becomes none, the form target uses for the top level. A top-level Space
    // dropped on the header thus compares equal and is refused.
    const std::optional<QString> parent =
        moving->parentUuid.isEmpty() ? std::nullopt : std::optional<QString>(moving->parentUuid);
    if (parent == target)
        return false;
    // At the top level the subtree cannot end up deeper than it was, so no further check is
    // needed.
    if (!target)
        return true;
    // An archived or unknown Space takes nothing.
    const bool targetActive =
        std::any_of(active.cbegin(), active.cend(), [&](const Project &project) { return project.uuid == *target; });
    // Under one of its own descendants the Space would form a loop cut off from the top level.
    if (!targetActive || ProjectTree::descendantUuids(active, dragged).contains(*target))
        return false;
    // With three levels, a Space that has children (height 2) fits under a first-level target, 1 +
    // 2 = 3, but not under a second-level one, 2 + 2 = 4.
    return ProjectTree::depthOf(active, *target) + ProjectTree::subtreeHeight(active, dragged) <= ProjectTree::maxDepth;
}

bool SpacesTreeRules::canDropNoteToProject(const Note &note, const QString &uuid)
{
    return note.kind == NoteKind::Doc && note.projectUuid != uuid;
}

// Items appear in the order they are appended. An active top-level Space gets new_sub, edit,
// archive, delete; an active one on the third level edit, to_root, archive, delete; an archived
// one edit, archive, delete.
QList<SpacesTreeRules::MenuItem> SpacesTreeRules::contextMenu(const ProjectTreeNode &node)
{
    const bool archived = node.project.status == ProjectStatus::Archived;
    QList<MenuItem> items;
    if (mayAddChild(node))
        items.append(
            {QStringLiteral("new_sub"), trPair(QStringLiteral("新建子空间"), QStringLiteral("New Sub-Space"))});
    items.append({QStringLiteral("edit"), trPair(QStringLiteral("编辑空间"), QStringLiteral("Edit Space"))});
    if (!archived && !node.project.parentUuid.isEmpty())
        items.append(
            {QStringLiteral("to_root"), trPair(QStringLiteral("移回顶层"), QStringLiteral("Move to Top Level"))});
    items.append(
        {QStringLiteral("archive"), archived ? trPair(QStringLiteral("恢复进行中"), QStringLiteral("Unarchive Space"))
                                             : trPair(QStringLiteral("归档空间"), QStringLiteral("Archive Space"))});
    items.append({QStringLiteral("delete"), trPair(QStringLiteral("删除空间"), QStringLiteral("Delete Space")), true});
    return items;
}

// Walks from uuid up to the top level. For c under b under a, it adds c, b and a. expanded is
// taken by value, so the caller's set stays as it was.
QSet<QString> SpacesTreeRules::withAncestors(const QList<Project> &projects, QSet<QString> expanded,
                                             const std::optional<QString> &uuid)
{
    QSet<QString> met;
    QString current = uuid.value_or(QString());
    // met ends the walk if the parents form a loop: a under b under a stops after two steps.
    while (!current.isEmpty() && !met.contains(current)) {
        met.insert(current);
        expanded.insert(current);
        // Stays empty for a uuid not in the list, which ends the walk; that uuid itself has been
        // added by then.
        QString parent;
        for (const Project &project : projects) {
            if (project.uuid == current) {
                parent = project.parentUuid;
                break;
            }
        }
        current = parent;
    }
    return expanded;
}
