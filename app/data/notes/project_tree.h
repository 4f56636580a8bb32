#pragma once

#include "app/data/notes/project.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// One visible row of the Spaces tree.
struct ProjectTreeNode {
    Project project{};
    int depth = 0;            // 0 for a top-level row
    bool hasChildren = false; // the Space has a child in the list
    QString path{};           // names from the top-level Space down, joined by " / "
    int noteCount = 0;        // documents in the Space and all its descendants

    friend bool operator==(const ProjectTreeNode &, const ProjectTreeNode &) = default;
};

// Tree functions over a list of Spaces (never over the database). A Space's
// parent is its parentUuid; an empty one, or one equal to the Space's own
// uuid, counts as none. Every function visits each Space at most once, so
// cycles written by a peer or an old version terminate.
namespace ProjectTree {

// Spaces nest at most this many levels (a top-level Space is level 1).
inline constexpr int maxDepth = 3;

// The names from the top-level Space down to uuid, joined by " / "; empty
// when uuid is not in the list.
QString pathOf(const QList<Project> &projects, const QString &uuid);

// uuid itself and every Space below it.
QSet<QString> descendantUuids(const QList<Project> &projects, const QString &uuid);

// Per uuid: its own noteCount plus those of all its descendants in the list.
QHash<QString, int> aggregatedNoteCounts(const QList<Project> &projects);

// The tree as rows in display order: each root (a Space whose parent is not
// in the list), then its children depth first, in list order. Children of a
// Space missing from expandedUuids get no rows; without expandedUuids every
// Space is expanded. Members of a cycle come last, as roots.
QList<ProjectTreeNode> flatten(const QList<Project> &projects,
                               const std::optional<QSet<QString>> &expandedUuids = std::nullopt);

// The level of uuid: 1 for a top-level Space (or one whose parent is not in
// the list), 2 for its child, and so on; 1 for a uuid not in the list.
int depthOf(const QList<Project> &projects, const QString &uuid);

// Levels in the subtree of uuid, itself included: 1 for a leaf or a uuid not
// in the list.
int subtreeHeight(const QList<Project> &projects, const QString &uuid);

// The rows a Space may be placed under: Spaces that are not archived, outside
// the subtree of editing, deep enough to leave room for editing's subtree
// within the nesting limit. Without editing, rows for a new Space.
QList<ProjectTreeNode> validParentsFor(const QList<Project> &projects,
                                       const std::optional<Project> &editing = std::nullopt);

} // namespace ProjectTree
