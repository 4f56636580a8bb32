#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/home/sidebar_articles_drop.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DesktopHomeState;

// What the Spaces section and the note list's Space menu do on the user's
// behalf: choose a Space, create, edit, move, archive and delete Spaces
// through their dialogs, and move a document into a Space. Every change goes
// through the store (which validates it), then the home lists are read again
// and a toast tells what happened; a refused change shows the store's error
// text as the toast. A folder the user chose or confirmed in the Space dialog
// joins the folders linked files may be written back to on this device
// (ConfirmedFolders). It also keeps the tree's own view state: the expanded
// branches, the collapsed section and the open archived group, which live
// only as long as the screen.
//
// Coroutines watch this object with a ScreenGuard: once it is gone (or the
// home state or the dialogs' window is) they stop silently.
class SpacesActions : public QObject {
    Q_OBJECT
public:
    // dialogParent: the widget whose window the dialogs open over. assign
    // moves a note between Spaces (it clears a lost main document and
    // reloads).
    SpacesActions(DesktopHomeState &state, QWidget *dialogParent, SidebarArticlesDrop::Assign assign,
                  QObject *parent = nullptr);

    bool isShown() const;
    DesktopHomeState &state() const { return *m_state; }

    // ---- The tree's view state ----
    const QSet<QString> &expanded() const { return m_expanded; }
    void toggleExpanded(const QString &uuid);
    bool sectionCollapsed() const { return m_sectionCollapsed; }
    void toggleSection();
    bool archivedOpen() const { return m_archivedOpen; }
    void toggleArchived();
    // Opens uuid and its ancestors, so a child of uuid shows.
    void expandAncestors(const std::optional<QString> &uuid);

    // ---- Actions ----
    // Chooses the Space, or lets it go when it is the chosen one; then the
    // linked files are reconciled and the lists read again.
    QCoro::Task<> filterByProject(QString uuid);
    QCoro::Task<> createProject(std::optional<QString> parentUuid = std::nullopt);
    QCoro::Task<> editProject(Project project);
    QCoro::Task<> toggleArchiveProject(Project project);
    // Asks first; the sub-Spaces move up a level and the notes stay.
    QCoro::Task<> deleteProject(Project project);
    // parentUuid none: to the top level.
    QCoro::Task<> moveProjectToParent(QString uuid, std::optional<QString> parentUuid);
    // Checks the rule again, moves the note and confirms with a toast.
    QCoro::Task<> dropNoteToProject(Note note, Project project);
    // A value of the row menu or the Space top bar's menu: "new_sub",
    // "edit", "to_root", "archive" or "delete".
    QCoro::Task<> runMenuAction(QString value, Project project);

Q_SIGNALS:
    // The tree's view state changed.
    void treeChanged();

private:
    std::optional<Project> _projectByUuid(const QString &uuid) const;

    QPointer<DesktopHomeState> m_state;
    QPointer<QWidget> m_dialogParent;
    SidebarArticlesDrop::Assign m_assign;
    QSet<QString> m_expanded;
    bool m_sectionCollapsed = false;
    bool m_archivedOpen = false;
};
