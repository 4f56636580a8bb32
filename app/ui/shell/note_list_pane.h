#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"
#include "app/ui/shell/new_note_actions.h"
#include "app/ui/theme/rebuildable.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class DesktopHomeState;
class NoteListActions;
class NoteListModel;
class NoteListView;
class ProgressRing;
class ProposalBanner;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class SidebarToggleButton;

namespace NoteListPaneParts {
class SmallButton;
} // namespace NoteListPaneParts

// The middle column of the home screen, 318 px wide: the selected Space's
// top bar, the banner of pending agent proposals, the search field, the row
// of creating buttons with the number of visible notes, and the notes the
// sidebar's choice selects. It shows the home state and refreshes itself on
// every change of it; what it does goes through NoteListActions and
// NewNoteActions, which it owns. Actions that belong to other panes are
// announced as signals.
class NoteListPane : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    static constexpr int paneWidth = 318;

    // The state must outlive the pane. Timers come from Clock::instance(),
    // read once here.
    explicit NoteListPane(DesktopHomeState &state, NewNoteActions::Hooks hooks = {}, QWidget *parent = nullptr);
    ~NoteListPane() override;

    NoteListActions &listActions() const { return *m_listActions; }
    NewNoteActions &newNoteActions() const { return *m_newActions; }

    // Moves the keyboard focus into the search field.
    void focusSearch();

    // The menu of one row: "pin", then "upgrade" for memos, then "delete"
    // (each action's data() is its value). The caller owns the menu.
    static QMenu *createRowMenu(const Note &note, QWidget *parent = nullptr);
    // The Space actions menu of project (data() of each action is its value).
    QMenu *createSpaceMenu(const Project &project, QWidget *parent = nullptr) const;

    // Parts, for tests and the home screen's wiring.
    NoteListView *listView() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *countLabel() const { return m_count; }

    void rebuild() override;

Q_SIGNALS:
    // "转成文章"/"Convert to Article" in a memo's menu.
    void upgradeRequested(Note note);
    // A Space action of the top bar's menu: "new_sub", "edit", "archive" or
    // "delete" ("copy_path" is handled here).
    void spaceActionRequested(QString action, Project project);
    // The proposals banner: the selected Space, or none for all.
    void proposalsRequested(std::optional<Project> project);

private:
    void _build();
    void _buildTopBar();
    void _buildButtons();
    void _applyStyle();
    void _refresh();
    void _refreshTopBar(const std::optional<Project> &space);
    void _refreshButtons(const std::optional<Project> &space);
    void _refreshBody(bool spaceSelected);
    void _openRowMenu(int row, const QPoint &globalPos);
    void _openSpaceMenu();

    QPointer<DesktopHomeState> m_state;
    NoteListActions *m_listActions;
    NewNoteActions *m_newActions;
    NoteListModel *m_model;

    // Space top bar
    QWidget *m_topBar = nullptr;
    SidebarToggleButton *m_topToggle = nullptr;
    QLabel *m_path = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_archived = nullptr;
    QToolButton *m_folder = nullptr;
    QToolButton *m_spaceMenu = nullptr;
    QLabel *m_brief = nullptr;

    ProposalBanner *m_banner = nullptr;
    // button row
    QHBoxLayout *m_buttonRow = nullptr;

    // search row
    SidebarToggleButton *m_searchToggle = nullptr;
    QLineEdit *m_search = nullptr;

    // button row
    NoteListPaneParts::SmallButton *m_memoButton = nullptr;
    NoteListPaneParts::SmallButton *m_articleButton = nullptr;
    NoteListPaneParts::SmallButton *m_docButton = nullptr;
    NoteListPaneParts::SmallButton *m_mapButton = nullptr;
    NoteListPaneParts::SmallButton *m_linkButton = nullptr;
    NoteListPaneParts::SmallButton *m_importButton = nullptr;
    NoteListPaneParts::SmallButton *m_voiceButton = nullptr;
    QLabel *m_count = nullptr;

    QWidget *m_divider = nullptr;
    QStackedWidget *m_body = nullptr;
    ProgressRing *m_ring = nullptr;
    QLabel *m_empty = nullptr;
    NoteListView *m_list = nullptr;
};
