#pragma once

#include "app/data/notes/project.h"
#include "app/data/notes/project_tree.h"

#include <QList>
#include <QString>
#include <optional>

// What the Space dialog gives back; the texts are trimmed.
struct ProjectFormResult {
    QString name{};                      // never empty
    QString brief{};                     // may be empty
    QString workspacePath{};             // empty: no local folder
    std::optional<QString> parentUuid{}; // none: a top-level Space
    // The user chose or confirmed workspacePath in this dialog: linked files
    // may be written back into it on this device (ConfirmedFolders).
    bool confirmFolder = false;

    friend bool operator==(const ProjectFormResult &, const ProjectFormResult &) = default;
};

// The Space dialog's form without its widgets: the mode, the parents it may
// offer, the chosen parent, the title and hint that follow that choice, and
// the check on submit. It never touches the database.
class ProjectForm {
public:
    // initial present: editing it; absent: creating. initialParentUuid is
    // the parent proposed for a new Space; it (or the edited Space's own
    // parent) is chosen only when it is among the candidates.
    ProjectForm(const QList<Project> &projects, std::optional<Project> initial,
                std::optional<QString> initialParentUuid = std::nullopt);

    bool editMode() const { return m_initial.has_value(); }
    // Creating with a parent chosen.
    bool subSpaceMode() const { return !editMode() && m_parent.has_value(); }

    // The Spaces the edited or new Space may go under, in tree order with
    // their paths (ProjectTree::validParentsFor).
    const QList<ProjectTreeNode> &parentCandidates() const { return m_candidates; }
    const std::optional<QString> &selectedParent() const { return m_parent; }
    // Chooses a parent; none, or a uuid that is no candidate, chooses the
    // top level.
    void selectParent(const std::optional<QString> &uuid);
    // The chosen parent's path, when one is chosen.
    std::optional<QString> selectedParentPath() const;

    QString title() const;
    QString nameHint() const;

    // The part with parent, brief and folder: always open when editing,
    // closed at first when creating.
    bool moreOptionsOpen() const { return editMode() || m_moreOpen; }
    void toggleMoreOptions() { m_moreOpen = !m_moreOpen; }

    // The fields' first texts: the edited Space's, else empty.
    QString initialName() const;
    QString initialBrief() const;
    QString initialFolder() const;

    // Whether folder, as typed, is the edited Space's folder that the user
    // has not confirmed on this device (it came from a peer or the agents'
    // script): the dialog then offers to allow writing back to it. Any other
    // folder typed or chosen here counts as confirmed by the user.
    bool folderNeedsConfirmation(const QString &folder) const;
    QString folderNotice() const;
    QString allowWriteBackText() const;

    // Shown under the name field after a submit without a name; any edit of
    // the name clears it.
    const std::optional<QString> &error() const { return m_error; }
    void clearError() { m_error.reset(); }

    // The result of the fields as typed, or none (and the error set) when
    // the trimmed name is empty. allowWriteBack: the user ticked the offer
    // of folderNeedsConfirmation.
    std::optional<ProjectFormResult> submit(const QString &name, const QString &brief, const QString &folder,
                                            bool allowWriteBack = false);

private:
    std::optional<Project> m_initial;
    QList<ProjectTreeNode> m_candidates;
    std::optional<QString> m_parent;
    bool m_moreOpen = false;
    std::optional<QString> m_error;
    bool m_initialFolderConfirmed = false;
};
