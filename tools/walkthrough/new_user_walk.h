#pragma once

// The new-user walk: on an empty library it presses the real buttons of
// every area of the interface in turn, checks that each leads to its
// feature and that the screen it leads to draws right (DrawnChecks), and
// saves a numbered screenshot of every step.
//
// The step machinery and the finders live in new_user_walk.cpp; the steps of
// each area in new_user_walk_<area>.cpp.
#include "app/common/credential_store.h"
#include "app/data/notes/note.h"
#include "app/data/notes/project.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/settings/desktop_settings_tab.h"
#include "app/ui/document/doc_mode.h"
#include "tools/screenshots/screenshot_host.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DesktopHome;
class DesktopSettingsDialog;
class HomeLists;
class MemorySceneNavRow;
class NoteListView;
class QDialog;
class QMenu;
class SidebarToggleButton;
class SpaceRow;

// The files the import steps choose, in the folder the import dialog opens.
struct SampleFiles {
    QString markdown;
    QString pdf;
};

SampleFiles writeSampleFiles();

// One step of the walk. Steps are kept in locals while they are awaited:
// GCC 12 destroys temporaries of a co_await expression too early.
struct Step {
    QString name;                      // the screenshot's name after its number
    QString control;                   // what the user acts on, for the report
    QPointer<QWidget> widget;          // that control on screen; nullptr when missing
    QString feature;                   // what must come up
    std::function<bool()> arrived;     // it has come up
    std::function<void(QWidget *)> act; // default: a left click on the control's centre
    bool observeOnly = false;          // nothing to press: the screen as it is
    // Looks the control up once the screen has settled, right before it is
    // pressed, in place of widget: for a control its screen builds anew (the
    // settings tiles after a theme or language change).
    std::function<QWidget *()> find;
};

Step press(QString name, QString control, QWidget *widget, QString feature, std::function<bool()> arrived,
           std::function<void(QWidget *)> act = {});
Step pressFound(QString name, QString control, std::function<QWidget *()> find, QString feature,
                std::function<bool()> arrived);

class NewUserWalk {
public:
    NewUserWalk(QString folder, ThemeMode theme, AppLanguage language);
    ~NewUserWalk();

    // Starts the application, walks every area and yields the exit code:
    // 0 when every step reached its feature, 1 otherwise.
    QCoro::Task<int> run();

private:
    // The step machinery (new_user_walk.cpp).
    const HomeLists &lists() const;
    bool isListed(const std::function<bool(const Note &)> &match) const;
    std::optional<Note> listed(const std::function<bool(const Note &)> &match) const;
    std::optional<Note> listedKind(NoteKind kind) const;
    bool selectedKind(NoteKind kind) const;
    // Acts on the step's control, waits until its feature came up and the
    // screen settled, then checks and saves the screen. A step whose control
    // is missing or whose feature never comes up is reported, and whatever
    // it opened is closed.
    QCoro::Task<bool> perform(const Step &step);
    // Presses the control find() shows once the screen has settled, and
    // waits until done() holds. A control its screen rebuilt before the
    // press landed is looked up and pressed again. False when there was no
    // control or done() never held.
    // The functions must outlive the wait: callers pass locals.
    QCoro::Task<bool> pressUntil(const std::function<QWidget *()> &find, const std::function<bool()> &done,
                                 const std::function<void(QWidget *)> &act);
    // Checks what the screen draws (DrawnChecks) and reports each fault once,
    // under the step that first showed it.
    void checkDrawn(const QString &name);
    // Closes a confirmation (or the model download prompt) with its cancel
    // button.
    QCoro::Task<> cancelConfirm();
    // The model download prompt: the confirmation titled for the offline
    // voice model.
    static bool downloadPromptShown();
    QCoro::Task<> closeDialog(QDialog *dialog);
    // Checks what the screen draws (checkDrawn), then saves it as the
    // step's numbered screenshot.
    void save(const QString &name);
    bool fail(const QString &name, const QString &why);

    // Finders of the widgets on screen (new_user_walk.cpp).
    static QWidget *named(const char *objectName);
    static QMenu *modeMenu();
    std::optional<Project> spaceNamed(const QString &name) const;
    static SpaceRow *spaceRow(const QString &uuid);
    static NoteListView *listView();
    static std::optional<QPoint> rowCentre(const QString &uuid);
    static QMenu *openMenu();
    static MemorySceneNavRow *sceneRow(const QString &name);
    static DesktopSettingsDialog *settingsDialog();
    static QWidget *railItem(DesktopSettingsTab tab);
    static QWidget *tile(const char *objectName, int index);
    static SidebarToggleButton *listSidebarToggle();

    // Notes and documents (new_user_walk_notes.cpp).
    // A memo: created, typed into, read aloud (the voice model prompt),
    // shown full screen.
    QCoro::Task<> memo();
    QCoro::Task<> chooseMode(DocMode mode);
    // A document: created, its view menu, typed into in the source view,
    // its outline, export, read-aloud and "Add to Memory Scene".
    QCoro::Task<> article();
    // The mind map's own header buttons: its view menu and the restore of
    // the version before an agent's merge (none yet: a toast says so).
    QCoro::Task<> mindMapHeader();
    // The memo opened from its row and turned into an article from its
    // header.
    QCoro::Task<> convertMemo();

    // Spaces and the note list (new_user_walk_spaces.cpp).
    // The home screen as a new user first sees it.
    QCoro::Task<> homeEmpty();
    // A Space: made in its dialog, the document moved into it with the
    // header's Space picker and made its main document, the Space opened
    // with its menu, and a mind map made in it.
    QCoro::Task<> space();
    // Opens the Space's actions menu; the step chooses its entry value,
    // which opens the Space dialog.
    QCoro::Task<Step> spaceMenuStep(QString name, QString value);
    // One entry of the Space's actions menu (by its value), which opens the
    // Space dialog; the dialog is cancelled.
    QCoro::Task<> spaceMenuEntry(const QString &name, const QString &value);
    // A secondary click on the row of note: its menu.
    Step rowMenu(const QString &name, const std::optional<Note> &note) const;
    // A click on the row of note, which opens it in its editor.
    static Step openRow(QString name, QString control, const std::optional<Note> &note, QString feature,
                        std::function<bool()> arrived);
    // The entry of the open menu at index (from the end when negative).
    static Step menuEntry(const QString &name, const QString &control, int index, const QString &feature,
                          std::function<bool()> arrived);
    // The note list: All, search, a row's menu with pin and delete.
    QCoro::Task<> listActions();

    // Typing from each way in (new_user_walk_typing.cpp).
    QCoro::Task<std::optional<Note>> stored(QString uuid);
    // Presses keys into the open editor's field, waits past its save and
    // checks that the store holds what it held before plus typed and that
    // the note is still open.
    QCoro::Task<> typeAndCheck(QString name, QString typed, std::function<void(QWidget *)> keys);
    // Another device's version of the open note arrives as a sync brings it
    // (a line put in before the last one); once the editor shows it, the
    // user types on where the caret was, and the store must hold the other
    // device's text with the typing right after the user's earlier words.
    QCoro::Task<> typeAfterArrival(QString name);
    // The mind map's outline view, by its view menu.
    QCoro::Task<> chooseMapOutline();
    // The mind map made in the Space, the Space's document (source and
    // inline), the memo found by search and the mind map from the Mind Maps
    // entry, each typed into and checked in the store.
    QCoro::Task<> typingEverywhere();
    // A document kept as a card of the scene named sceneName, opened from
    // the card's source note link on the scene's page and typed into there.
    QCoro::Task<> typingFromScene(QString sceneName);

    // Dialogs that need something to show (new_user_walk_dialogs.cpp).
    // The scene's page again, its context preview and bootstrap; the
    // profile scene's persona stage and its persona picker.
    QCoro::Task<> sceneDialogs(QString sceneName);
    // The open Space given the folder of the sample files in its dialog,
    // and the dialog that links the folder's Markdown files.
    QCoro::Task<> linkedFolder();
    // An agent's proposal for the mind map, reviewed from the banner.
    QCoro::Task<> proposalReview();
    // The open Add Device card: the address typed by hand, which nothing
    // answers at.
    QCoro::Task<> pairManually();
    // The AI settings on their own, as the reader opens them.
    QCoro::Task<> aiSettingsAlone();
    // The window at its smallest with a document open and the sidebar
    // shown, and the export dialog in it.
    QCoro::Task<> smallestWindow();

    // Import (new_user_walk_imports.cpp).
    // A file of the import dialog chosen the way a user does: its name typed
    // into the dialog's name field, then Return.
    static Step chooseFile(QString name, const QString &fileName, QString feature, std::function<bool()> arrived);
    static Step importButton(QString name);
    // Import: the file dialog shown and cancelled; a Markdown file imported
    // as a document; a PDF chosen, which opens the PDF import dialog (the
    // converter is missing here); then dictation, which asks for the speech
    // model.
    QCoro::Task<> imports();

    // The sidebar, the settings dialog and the shell's switches
    // (new_user_walk_shell.cpp).
    // A step that ends on a page of the settings dialog.
    static Step settingsStep(QString name, QString control, QWidget *widget, const QString &page,
                             std::function<bool(QWidget *)> isPage);
    QCoro::Task<> closeSettings();
    // The sidebar's rows: the kinds, a new memory scene and its page (a
    // document typed into from its card), the sync row and its menu, and
    // the agent hint's Connect.
    QCoro::Task<> sidebarRows();
    // The settings dialog from the sidebar, the theme and language tiles of
    // General (switched and back), and every tab by its rail entry.
    QCoro::Task<> settings();
    // The sidebar's theme switch (and back), its hide button (and the list's
    // show button), and the agent hint hidden for today.
    QCoro::Task<> shellSwitches();

    QString m_folder;
    ThemeMode m_theme;
    AppLanguage m_language;
    SampleFiles m_samples;
    MemoryCredentialStore m_secrets;
    ScreenshotHost m_host;
    DesktopHome *m_home = nullptr;
    int m_step = 0;
    int m_failures = 0;
    QSet<QString> m_drawnFaults;
};
