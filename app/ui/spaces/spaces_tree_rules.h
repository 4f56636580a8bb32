#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"
#include "app/data/notes/project_tree.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The rules of the sidebar's Spaces section, free of widgets: which rows are
// shown, the header and group labels, where a dragged Space or note may be
// dropped, which actions a row's menu offers and which branches open so a
// Space becomes visible. Texts follow the interface language at the moment
// of the call.
class SpacesTreeRules {
public:
    SpacesTreeRules() = delete;

    // The Spaces that are not archived / that are, each in list order.
    static QList<Project> activeSpaces(const QList<Project> &projects);
    static QList<Project> archivedSpaces(const QList<Project> &projects);

    // What the section lists while it is open.
    struct Rows {
        QList<ProjectTreeNode> active;   // the tree of active Spaces, expanded branches only
        int archivedCount = 0;           // the archived group row shows when above 0
        QList<ProjectTreeNode> archived; // rows of the open archived group; empty while closed
    };
    static Rows rows(const QList<Project> &projects, const QSet<QString> &expanded, bool archivedOpen);

    // "Spaces", or "Spaces (n)" with the number of active Spaces of every
    // level while the section is collapsed and n > 0.
    static QString headerLabel(const QList<Project> &projects, bool collapsed);
    // "Archived (n)".
    static QString archivedLabel(int count);
    // Pixels from the row's left edge to its chevron.
    static int rowIndent(int depth) { return 4 + 12 * depth; }

    // A Space that is not archived and sits at the first or second level may
    // get a child: its row offers "+" on hover and "New Sub-Space".
    static bool mayAddChild(const ProjectTreeNode &node);
    // The tool tip of a row's "+".
    static QString addChildTip(const QString &name);

    // Whether the Space dragged may be dropped on the Space target (none: the
    // section header, meaning the top level). Only active Spaces count: the
    // dragged one and a target must be among them, the move must change its
    // parent, the target must lie outside the dragged subtree, and the
    // target's level plus the subtree's height stays within three.
    static bool canDropProject(const QList<Project> &projects, const QString &dragged,
                               const std::optional<QString> &target);
    // A document (papers too) not already in the Space uuid.
    static bool canDropNoteToProject(const Note &note, const QString &uuid);

    // One entry of a row's context menu.
    struct MenuItem {
        QString value; // "new_sub", "edit", "to_root", "archive", "delete"
        QString text;
        bool danger = false;

        friend bool operator==(const MenuItem &, const MenuItem &) = default;
    };
    static QList<MenuItem> contextMenu(const ProjectTreeNode &node);

    // expanded with uuid and every ancestor of it added (none or empty adds
    // nothing), so that a child of uuid is visible.
    static QSet<QString> withAncestors(const QList<Project> &projects, QSet<QString> expanded,
                                       const std::optional<QString> &uuid);
};
