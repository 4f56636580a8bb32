#pragma once

#include "app/ui/settings/desktop_settings_state.h"
#include "app/ui/theme/rebuildable.h"

#include <QDialog>
#include <functional>
#include <qcoro/qcorotask.h>

class NotesDb;
class QToolButton;
class QVBoxLayout;

// What the home screen gives the settings dialog.
struct DesktopSettingsInputs {
    NotesDb *db = nullptr; // for the trash page
    DesktopSettingsTab initialTab = DesktopSettingsTab::General;
    AgentPanelTab initialAgentTab = AgentPanelTab::Rules;
    // Yields the Markdown of the agent rules note, creating the note first
    // when it does not exist.
    std::function<QCoro::Task<QString>()> loadRules;
    // Opens the memory bootstrap dialog (tests may leave it empty).
    std::function<QCoro::Task<>()> bootstrapMemory;
    // Opens the rules note in the home screen's editor.
    std::function<void()> editRules;
    // The sync page changed the trusted devices: reload keeping the selection.
    std::function<void()> syncChanged;
    // The trash page changed the library: reload dropping the selection.
    std::function<void()> trashChanged;
};

// Every preference in one modal dialog: a navigation rail on the left
// (General, AI Settings, Agent & MCP, Web Clipper, Sync & Devices and, apart
// at the bottom, Trash) and the page of the chosen tab on the right, with a
// close button over the top right corner. Its size follows the window
// (DesktopSettingsState::dialogSize). It re-reads colours and texts as soon
// as the theme or the language changes, so both switch while it is open.
//
// The page of a tab exists only while its tab is shown. The agent page needs
// the rules text, loaded once per opening when the agent tab is first shown
// (a failed load gives an empty text); until then a progress ring stands in.
class DesktopSettingsDialog : public QDialog, public Rebuildable {
    Q_OBJECT
public:
    DesktopSettingsDialog(DesktopSettingsInputs inputs, QWidget *parent = nullptr);
    ~DesktopSettingsDialog() override;

    const DesktopSettingsState &state() const { return m_state; }
    void selectTab(DesktopSettingsTab tab);
    // The page shown now.
    QWidget *page() const { return m_page; }
    QToolButton *closeButton() const { return m_close; }

    // Sizes the dialog for a window's content of that size.
    void fitTo(QSize view);

    void rebuild() override;

    static QString tabLabel(DesktopSettingsTab tab);

Q_SIGNALS:
    // The page of the current tab was replaced.
    void pageChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Rail;

    void buildFrame();
    void showPage();
    void styleFrame();
    void scheduleRebuild();
    QCoro::Task<> ensureRulesLoaded();

    DesktopSettingsInputs m_inputs;
    DesktopSettingsState m_state;
    std::unique_ptr<Rail> m_rail;
    QVBoxLayout *m_pageHolder = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_railRule = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_window = nullptr;
    bool m_rebuildPending = false;
};

// Shows the settings dialog over host's window; completes when it closes
// (close button, Esc or a click beside it).
QCoro::Task<> showDesktopSettingsDialog(QWidget *host, DesktopSettingsInputs inputs);
