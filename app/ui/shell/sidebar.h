#pragma once

#include "app/data/notes/note.h"
#include "app/ui/settings/desktop_settings_tab.h"
#include "app/ui/home/sidebar_rules.h"
#include "app/ui/theme/rebuildable.h"

#include <QWidget>
#include <memory>
#include <optional>

class DesktopHomeState;

// The left column of the home screen, top to bottom: the brand row (name,
// hide-sidebar button, theme switch), the navigation by note kind with its
// counts, the scrolling middle area that holds the Spaces and Memory
// sections, the agent-connection hint, the sync row and the settings row.
//
// It reads the home state and follows its changed() signal; it never
// changes data itself but announces what the user asked for. Two things are
// done on the spot: the theme switch (AppTheme) and dismissing the agent
// hint (SidebarAgentHint).
class Sidebar : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 196;

    explicit Sidebar(DesktopHomeState &state, QWidget *parent = nullptr);
    ~Sidebar() override;

    // Re-reads counts, selection, the sync label and the hint from the state
    // (also the 30-second refresh of the relative sync time).
    void refresh();
    // Theme or language changed: colours and texts again, then refresh().
    void rebuild() override;

    // The sections of the middle area, each given once it exists; the
    // sidebar takes ownership. Until then their places stay empty.
    void setSpacesSection(QWidget *section);
    void setMemorySection(QWidget *section);
    // The middle area's visible height, which the sections' row lists are
    // limited by (SidebarRules::sectionRowsMaxHeight).
    int middleAreaHeight() const;

    // The navigation entries as shown now.
    QList<SidebarRules::NavEntry> navEntries() const;
    QString syncLabelText() const;
    // Empty while the hint is hidden.
    QString agentHintText() const;

Q_SIGNALS:
    // A navigation entry was clicked; none = All.
    void kindChosen(std::optional<NoteKind> kind);
    void sidebarToggleRequested();
    // The sync row was clicked outside its menu button.
    void syncRequested();
    void settingsRequested(DesktopSettingsTab tab, AgentPanelTab agentTab);
    // A document of a Space was dropped on "Articles" (the rule is already
    // checked; SidebarArticlesDrop::dropNoteToStandalone does the move).
    void noteDroppedOnArticles(const Note &note);
    // The middle area's visible height changed (the sections' lists follow).
    void middleAreaResized(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Private;

    void buildBrandRow();
    void buildNavigation();
    void buildMiddleArea();
    void buildAgentHint();
    void buildFooter();
    bool acceptsArticlesDrop(const QMimeData *mime) const;
    std::optional<Note> draggedNote(const QMimeData *mime) const;

    DesktopHomeState &m_state;
    std::unique_ptr<Private> d;
};
