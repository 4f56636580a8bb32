/*
 * Answers questions about the tree of Spaces from a flat list: paths, descendants, note totals,
 * display rows and the parents a Space may get. Lookup tables are built anew from the list in each
 * call, so nothing is kept between calls. Upward questions follow parentUuid through _ancestry;
 * downward ones walk the child lists. Parents may be missing or form loops, so each walk remembers
 * the uuids it has met and comes to an end. validParentsFor builds on descendantUuids,
 * subtreeHeight and flatten.
 */
#include "app/data/notes/project_tree.h"

#include <functional>

namespace {

using ChildLists = QHash<QString, QStringList>;

// The parent by the shared rule, or empty.
QString _parentOf(const Project &project)
{
    // A Space naming itself as parent counts as top-level, so it is not listed among its own
    // children.
    return project.parentUuid == project.uuid ? QString() : project.parentUuid;
}

// The first Space of each uuid.
QHash<QString, const Project *> _byUuid(const QList<Project> &projects)
{
    // The pointers lead into projects, so the index is usable only while that list lives
    // unchanged.
    QHash<QString, const Project *> index;
    index.reserve(projects.size());
    for (const Project &project : projects) {
        if (!index.contains(project.uuid))
            index.insert(project.uuid, &project);
    }
    return index;
}

// Children in list order. With onlyPresentParents, a Space whose parent is
// missing from the list is nobody's child.
ChildLists _childLists(const QList<Project> &projects, bool onlyPresentParents)
{
    QSet<QString> present;
    if (onlyPresentParents) {
        for (const Project &project : projects)
            present.insert(project.uuid);
    }
    ChildLists children;
    for (const Project &project : projects) {
        const QString parent = _parentOf(project);
        if (parent.isEmpty() || (onlyPresentParents && !present.contains(parent)))
            continue;
        children[parent].append(project.uuid);
    }
    return children;
}

// The Spaces on the way up from uuid, uuid first.
QList<const Project *> _ancestry(const QList<Project> &projects, const QString &uuid)
{
    const QHash<QString, const Project *> index = _byUuid(projects);
    QList<const Project *> chain;
    QSet<QString> seen;
    QString current = uuid;
    // seen ends the climb when parents form a loop; a parent missing from the list ends it too,
    // leaving the chain found so far.
    while (!current.isEmpty() && !seen.contains(current)) {
        const Project *project = index.value(current);
        if (!project)
            break;
        seen.insert(current);
        chain.append(project);
        current = project->parentUuid;
    }
    return chain;
}

} // namespace

namespace ProjectTree {

QString pathOf(const QList<Project> &projects, const QString &uuid)
{
    QStringList names;
    for (const Project *project : _ancestry(projects, uuid))
        names.prepend(project->name);
    return names.join(QStringLiteral(" / "));
}

QSet<QString> descendantUuids(const QList<Project> &projects, const QString &uuid)
{
    const ChildLists children = _childLists(projects, false);
    QSet<QString> result;
    // The result holds uuid itself, even when no Space in the list has it.
    QStringList stack{uuid};
    while (!stack.isEmpty()) {
        const QString current = stack.takeLast();
        if (result.contains(current))
            continue;
        result.insert(current);
        for (const QString &child : children.value(current)) {
            if (!result.contains(child))
                stack.append(child);
        }
    }
    return result;
}

QHash<QString, int> aggregatedNoteCounts(const QList<Project> &projects)
{
    const ChildLists children = _childLists(projects, true);
    const QHash<QString, const Project *> index = _byUuid(projects);
    QHash<QString, int> totals;
    QSet<QString> inProgress;
    const std::function<int(const QString &)> total = [&](const QString &uuid) -> int {
        if (const auto known = totals.constFind(uuid); known != totals.constEnd())
            return *known;
        // A uuid met again while its own sum is being built means a loop; it adds 0 there instead
        // of recursing forever. For A with 2 notes and its child B with 3, B totals 3 and A totals
        // 5, and totals keeps both so that a finished subtree is not summed again.
        if (inProgress.contains(uuid))
            return 0;
        inProgress.insert(uuid);
        const Project *project = index.value(uuid);
        int sum = project ? project->noteCount : 0;
        for (const QString &child : children.value(uuid))
            sum += total(child);
        inProgress.remove(uuid);
        totals.insert(uuid, sum);
        return sum;
    };
    for (const Project &project : projects)
        total(project.uuid);
    return totals;
}

QList<ProjectTreeNode> flatten(const QList<Project> &projects, const std::optional<QSet<QString>> &expandedUuids)
{
    QList<ProjectTreeNode> rows;
    if (projects.isEmpty())
        return rows;
    const ChildLists children = _childLists(projects, true);
    const QHash<QString, const Project *> index = _byUuid(projects);
    const QHash<QString, int> counts = aggregatedNoteCounts(projects);
    QSet<QString> visited;

    const std::function<void(const Project &, int, const QString &, bool)> visit =
        [&](const Project &project, int depth, const QString &prefix, bool visible) {
            if (visited.contains(project.uuid))
                return;
            visited.insert(project.uuid);
            const QString path = prefix.isEmpty() ? project.name : prefix + QStringLiteral(" / ") + project.name;
            const QStringList kids = children.value(project.uuid);
            if (visible) {
                rows.append(ProjectTreeNode{project, depth, !kids.isEmpty(), path,
                                            counts.value(project.uuid, project.noteCount)});
            }
            const bool expanded = !expandedUuids || expandedUuids->contains(project.uuid);
            // Children of a collapsed Space are visited too, only without a row. That marks them
            // as visited; otherwise the last loop of flatten would list them as top-level rows.
            for (const QString &child : kids)
                visit(*index.value(child), depth + 1, path, visible && expanded);
        };

    QSet<QString> present;
    for (const Project &project : projects)
        present.insert(project.uuid);
    for (const Project &project : projects) {
        const QString parent = _parentOf(project);
        if (parent.isEmpty() || !present.contains(parent))
            visit(project, 0, QString(), true);
    }
    // Spaces still unvisited here sit in a parent loop or below one. The first in list order
    // becomes a row at depth 0, with the children reachable from it below.
    for (const Project &project : projects)
        visit(project, 0, QString(), true);
    return rows;
}

int depthOf(const QList<Project> &projects, const QString &uuid)
{
    // Counts from 1, while the depth in rows of flatten starts at 0. An unknown uuid has an empty
    // chain and is given 1.
    return std::max<int>(1, int(_ancestry(projects, uuid).size()));
}

int subtreeHeight(const QList<Project> &projects, const QString &uuid)
{
    const ChildLists children = _childLists(projects, false);
    QSet<QString> visited;
    const std::function<int(const QString &)> height = [&](const QString &current) -> int {
        if (visited.contains(current))
            return 0;
        visited.insert(current);
        int tallest = 0;
        for (const QString &child : children.value(current))
            tallest = std::max(tallest, height(child));
        return 1 + tallest;
    };
    return height(uuid);
}

QList<ProjectTreeNode> validParentsFor(const QList<Project> &projects, const std::optional<Project> &editing)
{
    QList<Project> candidates;
    for (const Project &project : projects) {
        if (project.status != ProjectStatus::Archived)
            candidates.append(project);
    }
    // The Space itself and everything below it are ruled out, since choosing one of them as parent
    // would close a loop.
    const QSet<QString> excluded = editing ? descendantUuids(candidates, editing->uuid) : QSet<QString>();
    const int height = editing ? subtreeHeight(candidates, editing->uuid) : 1;
    // room is the number of levels left above the edited subtree. With a maxDepth of 3, a Space
    // that has children but no grandchildren has height 2, so room is 1 and only rows at depth 0
    // qualify; a new Space has height 1, so depths 0 and 1 do.
    const int room = maxDepth - height;
    QList<ProjectTreeNode> rows;
    if (room <= 0)
        return rows;
    for (const ProjectTreeNode &row : flatten(candidates)) {
        if (!excluded.contains(row.project.uuid) && row.depth + 1 <= room)
            rows.append(row);
    }
    return rows;
}

} // namespace ProjectTree
