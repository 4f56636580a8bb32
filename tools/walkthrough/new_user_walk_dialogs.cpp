// The walk through the dialogs that need something to show: a memory scene's
// context preview, bootstrap and persona picker, an agent's proposal under
// review, the typed address of the Add Device card, the AI settings on their
// own, a Space's linked folder and the window at its smallest with a document
// open.
#include "tools/walkthrough/new_user_walk.h"

#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"
#include "app/ui/settings/ai_settings_panel.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/home/home_lists.h"
#include "app/ui/shell/link_local_docs_dialog.h"
#include "app/ui/memory/memory_bootstrap_dialog.h"
#include "app/ui/memory/memory_context_preview_dialog.h"
#include "app/ui/memory/memory_scene_nav_row.h"
#include "app/ui/memory/memory_scene_view.h"
#include "app/ui/shell/proposal_banner.h"
#include "app/ui/spaces/project_dialog.h"
#include "app/ui/proposals/proposal_review_dialog.h"
#include "app/ui/export/export_dialog.h"
#include "app/ui/persona/mbti_picker_dialog.h"
#include "app/ui/mind_map/mind_map_view.h"
#include "app/ui/sync/pair_dialog.h"
#include "app/ui/persona/persona_showcase_stage.h"
#include "tools/walkthrough/ui_probe.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using namespace UiProbe;

namespace {

// The sidebar row of the scene with this slug.
MemorySceneNavRow *sceneRowOf(const QString &slug)
{
    // Slugs are compared exactly and the first match wins. With no matching row in view the result
    // is nullptr, which the caller hands to press as the step's widget.
    for (MemorySceneNavRow *row : allVisible<MemorySceneNavRow>()) {
        if (row->scene().slug == slug)
            return row;
    }
    return nullptr;
}

// An agent's proposal that grows the mind map, left the way the agents'
// script leaves one: a pending row beside the notes.
void proposeForMap(const QString &root, const Note &map)
{
    // The row is written through a connection of its own, past the store the home screen works
    // with. The screen learns of it from the reload that proposalReview runs afterwards.
    SqliteConnection file;
    file.openFile(QDir(root).filePath(u"tessaline.db"_s));
    // The three placeholders are bound in order to the map's uuid, its title and the proposed
    // content. That content is the whole map with the new branch at its end, not the addition
    // alone: "- Garden" becomes "- Garden", "- Autumn" and, two spaces deeper, "- Compost" and "-
    // Order seeds". The leading line break keeps "- Autumn" off the map's last line. The uuid is a
    // fixed text, so a second call on the same library would write the same uuid again.
    file.execute(u"INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, "
                 u"proposed_content, source_agent, set_as_main, status, created_at) "
                 u"VALUES ('walk-proposal', '', ?, 'mindmap', ?, 'Adds the autumn jobs', ?, 'claude', 0, "
                 u"'pending', 1)"_s,
                 {map.uuid, map.title, map.content + u"\n- Autumn\n  - Compost\n  - Order seeds\n"_s});
}

} // namespace

// The name is taken by value because the coroutine is suspended many times: a reference could
// outlive the caller's string, while a value is kept in the coroutine's own frame. The scene must
// already have its row in the sidebar; sidebarRows creates it before it calls this.
QCoro::Task<> NewUserWalk::sceneDialogs(QString sceneName)
{
    // The page counts as shown once its Preview button is visible too, because the next step looks
    // that button up at the moment it is built.
    const Step page = press(QStringLiteral("scene-page-again"), QStringLiteral("the scene's row"),
                            sceneRow(sceneName), QStringLiteral("the scene's page"),
                            [] { return visible<MemorySceneView>() && visible<QPushButton>(u"scenePreview"_s); });
    // Both dialogs below are opened from this page, so without it the walk leaves, and the profile
    // part is skipped as well.
    if (!co_await perform(page))
        co_return;
    const Step preview = press(QStringLiteral("scene-context-preview"), QStringLiteral("the scene's Preview Context button"),
                               visible<QPushButton>(u"scenePreview"_s), QStringLiteral("the context preview"),
                               [] { return visible<MemoryContextPreviewDialog>() != nullptr; });
    // The preview is closed before the Bootstrap button is pressed, so that the two dialogs do not
    // overlap. If the preview did not open there is nothing to close, and the walk still goes on
    // to the bootstrap.
    if (co_await perform(preview))
        co_await closeDialog(visible<MemoryContextPreviewDialog>());
    const Step bootstrap = press(QStringLiteral("scene-bootstrap"), QStringLiteral("the scene's Bootstrap button"),
                                 visible<QPushButton>(u"sceneBootstrap"_s), QStringLiteral("the memory bootstrap"),
                                 [] { return visible<MemoryBootstrapDialog>() != nullptr; });
    if (co_await perform(bootstrap))
        co_await closeDialog(visible<MemoryBootstrapDialog>());

    // This row is found by its slug, whereas the scene above was found by the name the walk gave
    // it.
    const Step profile = press(QStringLiteral("profile-page"), QStringLiteral("the profile scene's row"),
                               sceneRowOf(u"profile"_s), QStringLiteral("the persona stage"),
                               [] { return visible<PersonaShowcaseStage>() != nullptr; });
    if (!co_await perform(profile))
        co_return;
    QWidget *stage = visible<PersonaShowcaseStage>();
    // The pick button is no widget of its own but an area the stage reports, so the step gets the
    // stage as its widget and an action that clicks inside it. An area at 100, 40 that is 60 wide
    // and 20 high is clicked at 130, 50.
    const Step picker = press(QStringLiteral("persona-picker"), QStringLiteral("the persona stage's pick button"),
                              stage, QStringLiteral("the persona picker"),
                              [] { return visible<MbtiPickerDialog>() != nullptr; }, [](QWidget *shown) {
                                  // The cast holds because the widget given to this step is the
                                  // stage found just above; a step on another widget must not
                                  // reuse this action.
                                  auto *stage = static_cast<PersonaShowcaseStage *>(shown);
                                  click(stage, Qt::LeftButton, stage->pickButtonRect().center().toPoint());
                              });
    if (co_await perform(picker))
        co_await closeDialog(visible<MbtiPickerDialog>());
}

// The path runs from the Space's edit dialog through the saved folder to the Link button, and each
// part needs the one before it. A Space must be open at the start, or the step is failed at once.
QCoro::Task<> NewUserWalk::linkedFolder()
{
    const std::optional<Project> space = lists().activeProject();
    if (!space) {
        fail(QStringLiteral("space-folder"), QStringLiteral("no Space is open"));
        co_return;
    }
    // The uuid is kept so that the check after saving can tell this Space from another one that
    // might have become active meanwhile.
    const QString uuid = space->uuid;
    // Building this step is itself asynchronous, so it is awaited first to get the step, and then
    // perform runs it.
    const Step editing = co_await spaceMenuStep(QStringLiteral("space-folder-dialog"), QStringLiteral("edit"));
    // A failed step can leave the menu or a dialog open, which would get in the way of whatever
    // the walk does next, so stray windows are closed before leaving.
    if (!co_await perform(editing)) {
        closeStrayWindows();
        co_return;
    }
    // The folder the sample files are in.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The guarded pointer turns null if the dialog is destroyed during one of the waits, and the
    // check below tests it before each use.
    QPointer<ProjectDialog> dialog = visible<ProjectDialog>();
    type(dialog->folderField(), folder, true);
    const std::function<bool()> typed = [dialog, folder] { return dialog && dialog->folderField()->text() == folder; };
    // The result is not looked at here: if the text did not arrive, the step below fails, since it
    // compares the saved folder with the same text.
    co_await waitFor(typed);
    const Step saved = press(QStringLiteral("space-folder-saved"), QStringLiteral("the Space dialog's Save button"),
                             dialog->submitButton(), QStringLiteral("the Space with its folder and Link button"),
                             [this, uuid, folder] {
                                 // The Space is read afresh at each check, because the copy taken
                                 // at the start still holds the folder from before the save.
                                 // Waiting for the Link button as well lets the next step look it
                                 // up straight away.
                                 const std::optional<Project> shown = lists().activeProject();
                                 return shown && shown->uuid == uuid && shown->workspacePath == folder &&
                                        named("LinkLocalButton");
                             });
    if (!co_await perform(saved))
        co_return;
    const Step link = press(QStringLiteral("space-link-local"), QStringLiteral("the Space's Link button"),
                            named("LinkLocalButton"), QStringLiteral("the linked folder's Markdown files"),
                            [] { return visible<LinkLocalDocsDialog>() != nullptr; });
    if (co_await perform(link))
        co_await closeDialog(visible<LinkLocalDocsDialog>());
}

// The walk makes its own proposal instead of waiting for an agent, then goes the way a user would:
// the list, the banner, the review. It needs a mind map in the library to propose for.
QCoro::Task<> NewUserWalk::proposalReview()
{
    std::optional<Note> map;
    const QList<Note> notes = co_await m_home->state().db().list();
    // The loop does not stop at the first hit, so with several mind maps the last one in the
    // list's order is taken.
    for (const Note &note : notes) {
        if (note.kind == NoteKind::Mindmap)
            map = note;
    }
    if (!map) {
        fail(QStringLiteral("proposal-banner"), QStringLiteral("no mind map to propose for"));
        co_return;
    }
    // The row has to be in the file before the reload that follows, or the screen would read the
    // proposals without it and show no banner.
    proposeForMap(m_home->state().db().root(), *map);
    // The home screen reads the proposals again as it does after an agent
    // wrote.
    co_await m_home->state().reload(true);
    // The banner can be visible and still have no height, so its height is tested too before it
    // counts as shown.
    const Step banner = press(QStringLiteral("proposal-banner"), QStringLiteral("the sidebar's All row"),
                              named("nav_all"), QStringLiteral("the proposals banner"), [] {
                                  auto *shown = visible<ProposalBanner>();
                                  return shown && shown->height() > 0;
                              });
    if (!co_await perform(banner))
        co_return;
    // An open dialog is not enough: the proposal is of the kind "mindmap", so the step waits until
    // the dialog holds a map view and that view is visible.
    const Step review = press(QStringLiteral("proposal-review"), QStringLiteral("the proposals banner"),
                              visible<ProposalBanner>(), QStringLiteral("the proposal review with its mind map"), [] {
                                  auto *dialog = visible<ProposalReviewDialog>();
                                  auto *diff = dialog ? dialog->findChild<MindMapView *>() : nullptr;
                                  return diff && diff->isVisible();
                              });
    // The review is closed without pressing a button that decides on the proposal.
    if (co_await perform(review))
        co_await closeDialog(visible<ProposalReviewDialog>());
}

// The Add Device card must be open already; sidebarRows opens it from the sync row, and closes it
// again after this returns.
QCoro::Task<> NewUserWalk::pairManually()
{
    // The card's own state and the field's visibility are both tested, since the lines below type
    // into the field right away.
    const Step open = press(QStringLiteral("pair-manual"), QStringLiteral("the Add Device card's Enter address manually"),
                            named("pairManualToggle"), QStringLiteral("the address field"), [] {
                                auto *pairing = visible<PairDialog>();
                                return pairing && pairing->isManualOpen() && pairing->addressField()->isVisible();
                            });
    if (!co_await perform(open))
        co_return;
    QPointer<PairDialog> pairing = visible<PairDialog>();
    // Nothing listens on port 1 of this machine.
    type(pairing->addressField(), QStringLiteral("127.0.0.1:1"), true);
    // Connect waits for the look for devices on the network to end.
    const std::function<bool()> ready = [pairing] {
        // The button is looked up by its object name at each check, and the wait covers two things
        // at once: that it is enabled and that the typed address has arrived in the field.
        auto *connect = pairing ? pairing->findChild<QPushButton *>(u"pairManualConnect"_s) : nullptr;
        return connect && connect->isEnabled() && pairing->addressField()->text() == QStringLiteral("127.0.0.1:1");
    };
    co_await waitFor(ready);
    // trPair gives the text in the app's language, so the check works in Chinese and in English.
    // Only the start of the message is compared, which leaves whatever follows it free to vary.
    const QString unreachable = trPair(u"连不上 "_s, u"Cannot reach "_s);
    const Step tried = press(QStringLiteral("pair-manual-unreachable"), QStringLiteral("the card's Connect button"),
                             named("pairManualConnect"), QStringLiteral("the unreachable address's message"),
                             [pairing, unreachable] {
                                 return pairing && pairing->statusText().startsWith(unreachable);
                             });
    co_await perform(tried);
}

QCoro::Task<> NewUserWalk::aiSettingsAlone()
{
    // The reader asks for the AI settings on their own before its first
    // question; an empty library has no paper to ask about, so the walk
    // opens them as the reader does.
    ++m_step;
    // The task starts running when it is called and opens the dialog, but it is not awaited yet:
    // it ends with the dialog's answer, so an await here would hold the walk while the dialog
    // waits for a user.
    QCoro::Task<std::optional<bool>> opened = showAiSettingsDialog(m_home);
    const std::function<bool()> shown = [] { return visible<AiSettingsPanel>() != nullptr; };
    if (!co_await waitFor(shown)) {
        fail(QStringLiteral("ai-settings-dialog"), QStringLiteral("the AI settings did not open"));
    } else {
        // The window is left to settle before the picture is saved, so that it is not caught half
        // drawn.
        co_await settle();
        save(QStringLiteral("ai-settings-dialog"));
    }
    // The dialog has to be closed before the task is awaited, because closing it is what lets the
    // task end. This is done after a failure too, in case the dialog came up late.
    closeStrayWindows();
    // The answer is of no interest, but awaiting the task makes sure it is finished before the
    // walk moves on.
    co_await std::move(opened);
    co_await settle();
}

// A document has to be selected beforehand; the check of the first step asks for one and fails
// without it.
QCoro::Task<> NewUserWalk::smallestWindow()
{
    QWidget &window = m_host.window();
    // The size is remembered before the resize, so that the walk can put it back at the end.
    const QSize usual = window.size();
    const QSize smallest(940, 600);
    window.resize(smallest);
    // The step is written out by hand instead of with press, as there is no control to press: the
    // resize has already been done, and the step has just to check and record the result.
    const Step narrow = {QStringLiteral("smallest-window"), QString(), nullptr,
                         QStringLiteral("the document at the window's smallest size, the sidebar shown"),
                         [this, &window, smallest] {
                             // The size is compared exactly. A window does not shrink below its
                             // minimum size, so if the layout came to need a width of 1000, the
                             // window would stay at 1000 instead of 940 and the step would fail.
                             return window.size() == smallest && visible<EditorHeader>() && named("Sidebar") &&
                                    selectedKind(NoteKind::Doc);
                         },
                         {}, true, {}};
    if (co_await perform(narrow)) {
        // The Export button is taken from the editor at the small size, which shows that it can
        // still be reached there. A missing editor gives the step a null widget.
        QPointer<DocEditor> doc = visible<DocEditor>();
        const Step exporting = press(QStringLiteral("smallest-window-export"),
                                     QStringLiteral("the document's Export button"), doc ? doc->exportButton() : nullptr,
                                     QStringLiteral("the export dialog"),
                                     [] { return visible<ExportDialog>() != nullptr; });
        if (co_await perform(exporting))
            co_await closeDialog(visible<ExportDialog>());
    }
    // This stands outside the branch above, so the usual size comes back whether or not the steps
    // succeeded, and later pictures keep their size.
    window.resize(usual);
    const std::function<bool()> back = [&window, usual] { return window.size() == usual; };
    co_await waitFor(back);
    co_await settle();
}
