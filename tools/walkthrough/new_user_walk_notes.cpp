// The walk through notes and documents: a memo, an article with its view
// modes, the mind map's header and the memo turned into an article.
#include "tools/walkthrough/new_user_walk.h"

#include "app/common/tr.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/document/doc_mode_button.h"
#include "app/ui/editors/editor_icon_button.h"
#include "app/ui/home/home_lists.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/export/export_dialog.h"
#include "app/ui/memory/memory_item_dialog.h"
#include "app/ui/memo/rich_note_editor.h"
#include "tools/walkthrough/ui_probe.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace UiProbe;

// Each part after the first builds on the memo editor that the first step opens, so the walk
// leaves if that step fails. Later failures do not stop it, as the remaining buttons can be shown
// without them.
QCoro::Task<> NewUserWalk::memo()
{
    // The kind of the selected note is tested besides the pane, so that the step ends with a memo
    // selected and not just with an editor in view.
    const Step create = press(QStringLiteral("memo-new"), QStringLiteral("the Shining (new memo) button"),
                              named("NewMemoButton"), QStringLiteral("the memo editor"),
                              [this] { return visible<MemoEditorPane>() && selectedKind(NoteKind::Memo); });
    if (!co_await perform(create))
        co_return;
    QPointer<MemoEditorPane> editor = visible<MemoEditorPane>();
    // The check waits for the list, not the editor, so it passes once the text has gone through
    // saving. "Buy oat milk #errands" is typed and the title has to start with "Buy oat milk",
    // which holds whether or not the title keeps the tag.
    const Step typing = press(
        QStringLiteral("memo-typed"), QStringLiteral("typing into the memo"),
        editor->editor() ? editor->editor()->textField(0) : nullptr, QStringLiteral("the saved memo in the list"),
        [this] { return isListed([](const Note &n) { return n.title.startsWith(QStringLiteral("Buy oat milk")); }); },
        [](QWidget *field) { type(field, QStringLiteral("Buy oat milk #errands")); });
    co_await perform(typing);
    const Step readAloud = press(QStringLiteral("memo-read-aloud"), QStringLiteral("the memo's Read Aloud button"),
                                 editor ? editor->speakButton() : nullptr,
                                 QStringLiteral("the voice model download prompt"),
                                 &NewUserWalk::downloadPromptShown);
    if (co_await perform(readAloud))
        co_await cancelConfirm();
    // Both the mode and the missing sidebar are tested, so a mode that changed without the window
    // following it would not pass.
    const Step fullscreen =
        press(QStringLiteral("memo-fullscreen"), QStringLiteral("the memo's Fullscreen button"),
              editor ? editor->fullscreenButton() : nullptr, QStringLiteral("the memo alone in the window"),
              [this] { return m_home->state().modes().fullscreen() && !named("Sidebar"); });
    // The order matters: the editor is tested after the await, because it may be destroyed while
    // the step runs.
    if (co_await perform(fullscreen) && editor) {
        // The same button leaves fullscreen again. The sidebar must be back before later steps
        // press its rows.
        click(editor->fullscreenButton());
        const std::function<bool()> left = [this] { return !m_home->state().modes().fullscreen(); };
        co_await waitFor(left);
    }
}

// This changes the view mode without recording a step, and reports nothing if it does not succeed.
// A caller that depends on the mode has to test it afterwards, as article does before it types.
QCoro::Task<> NewUserWalk::chooseMode(DocMode mode)
{
    QPointer<DocEditor> doc = visible<DocEditor>();
    if (!doc)
        co_return;
    // A menu that is already open is used as it is, since another click on the button might close
    // it.
    if (!modeMenu()) {
        click(doc->modeButton());
        const std::function<bool()> open = [] { return modeMenu() != nullptr; };
        co_await waitFor(open);
    }
    // The menu is looked up again after the wait, and nothing is chosen if it did not open. The
    // mode's number serves as the position in the menu, so the entries must stand in the order of
    // DocMode; a position past the end gives a null action.
    if (QMenu *menu = modeMenu())
        choose(menu, menu->actions().value(int(mode)));
    // A destroyed editor also ends the wait, as no mode can arrive in it any more.
    const std::function<bool()> shown = [doc, mode] { return !doc || doc->mode() == mode; };
    co_await waitFor(shown);
}

// The order of the modes carries this walk: Split to show both sides, Source because the text is
// typed there, then Preview for the header's buttons. A step that fails in between is passed over
// as long as the editor still exists.
QCoro::Task<> NewUserWalk::article()
{
    const Step create = press(QStringLiteral("article-new"), QStringLiteral("the Article (new document) button"),
                              named("NewArticleButton"), QStringLiteral("the document editor"),
                              [this] { return visible<DocEditor>() && selectedKind(NoteKind::Doc); });
    if (!co_await perform(create))
        co_return;
    QPointer<DocEditor> doc = visible<DocEditor>();
    const Step viewMenu = press(QStringLiteral("article-view-menu"), QStringLiteral("the document's view button"),
                                doc->modeButton(), QStringLiteral("the view menu"),
                                [] { return modeMenu() && modeMenu()->isVisible(); });
    if (co_await perform(viewMenu)) {
        // The menu opened by the step before is itself the widget of this one, and the action
        // picks the entry by the mode's number, as chooseMode does.
        const Step split = press(QStringLiteral("article-split-view"), QStringLiteral("the view menu's Split entry"),
                                 modeMenu(), QStringLiteral("source beside the rendered document"),
                                 [doc] { return doc && doc->mode() == DocMode::Split; }, [](QWidget *widget) {
                                     auto *menu = static_cast<QMenu *>(widget);
                                     choose(menu, menu->actions().value(int(DocMode::Split)));
                                 });
        co_await perform(split);
    }
    // Asking for Source here also works if the Split step failed and left the menu open, because
    // chooseMode takes an open menu as it finds it.
    co_await chooseMode(DocMode::Source);
    // The source editor is handed over just when the mode really is Source; otherwise the step
    // gets a null widget. The title expected in the list is "Field trip", without the "# " of the
    // typed heading.
    const Step typing = press(
        QStringLiteral("article-typed"), QStringLiteral("typing into the document's source"),
        doc && doc->mode() == DocMode::Source ? doc->sourceEditor() : nullptr,
        QStringLiteral("the saved document in the list"),
        [this] { return isListed([](const Note &n) { return n.title == QStringLiteral("Field trip"); }); },
        [](QWidget *source) {
            // The empty strings become the blank lines that part headings from paragraphs in
            // Markdown. The two headings also give the outline something to list.
            const QStringList lines{QStringLiteral("# Field trip"),  QString(),
                                    QStringLiteral("Bus at nine, lunch by the river."), QString(),
                                    QStringLiteral("## Packing"),    QString(),
                                    QStringLiteral("Boots and a rain jacket.")};
            // Each line is typed by itself with Return between them, so 7 lines take 6 presses and
            // no empty line is left at the end. The flag given to type is set for the first line
            // alone, as the later ones must follow the text already there.
            for (int i = 0; i < lines.size(); ++i) {
                type(source, lines.at(i), i == 0);
                if (i + 1 < lines.size())
                    pressKey(source, Qt::Key_Return);
            }
        });
    co_await perform(typing);
    co_await chooseMode(DocMode::Preview);
    // The editor is tested again after each wait from here on, because press takes the button from
    // it at once and a destroyed editor would be a null pointer.
    if (!doc)
        co_return;
    const Step outline = press(QStringLiteral("article-outline"), QStringLiteral("the document's Outline button"),
                               doc->outlineButton(), QStringLiteral("the outline panel"),
                               [doc] { return doc && doc->isOutlineOpen() && doc->outline(); });
    // A second click on the same button closes the outline, so that the following pictures show
    // the document without it.
    if (co_await perform(outline) && doc) {
        click(doc->outlineButton());
        const std::function<bool()> closed = [doc] { return !doc || !doc->isOutlineOpen(); };
        co_await waitFor(closed);
    }
    if (!doc)
        co_return;
    const Step exporting = press(QStringLiteral("article-export"), QStringLiteral("the document's Export button"),
                                 doc->exportButton(), QStringLiteral("the export dialog"),
                                 [] { return visible<ExportDialog>() != nullptr; });
    // The dialog is closed without exporting, which frees the document's header for the next
    // button.
    if (co_await perform(exporting))
        co_await closeDialog(visible<ExportDialog>());
    if (!doc)
        co_return;
    const Step readAloud =
        press(QStringLiteral("article-read-aloud"), QStringLiteral("the document's Read Aloud button"),
              doc->speakButton(), QStringLiteral("the voice model download prompt"),
              &NewUserWalk::downloadPromptShown);
    if (co_await perform(readAloud))
        co_await cancelConfirm();
    if (!doc)
        co_return;
    const Step memory = press(QStringLiteral("article-add-to-memory"),
                              QStringLiteral("the document's Add to Memory Scene button"), doc->memoryButton(),
                              QStringLiteral("the memory card dialog"),
                              [] { return visible<MemoryItemDialog>() != nullptr; });
    // The card dialog is closed without being submitted here, so its opening is all this step has
    // to show.
    if (co_await perform(memory))
        co_await closeDialog(visible<MemoryItemDialog>());
}

// A mind map must be open in its editor when this is called, since its view button is taken from
// that editor straight away.
QCoro::Task<> NewUserWalk::mindMapHeader()
{
    QPointer<MindMapEditor> map = visible<MindMapEditor>();
    const Step views = press(QStringLiteral("mind-map-view-menu"), QStringLiteral("the mind map's view button"),
                             map->modeButton(), QStringLiteral("the mind map's view menu"),
                             [] { return openMenu() != nullptr; });
    // The menu has been shown and is closed without a choice, which leaves the map's view as it
    // was.
    if (co_await perform(views))
        closeStrayWindows();
    co_await settle();
    // The check below compares the whole message for equality, so both texts must match the app's
    // own wording to the letter. If that wording changes, this has to change with it.
    const QString none = trPair(QStringLiteral("这篇文档还没有合入前快照"),
                                QStringLiteral("No pre-merge snapshot for this document"));
    // The map has no snapshot from a merge, so the button answers with a note in the toast; that
    // answer is what this step records.
    const Step restore = press(QStringLiteral("mind-map-restore"), QStringLiteral("the mind map's restore button"),
                               map ? map->restoreButton() : nullptr, QStringLiteral("the no-snapshot note"),
                               [this, none] { return m_home->toast().message() == none; });
    co_await perform(restore);
}

// A memo has to be in the list, as left there by the memo walk. The first one that listedKind
// gives is opened by its row and then converted.
QCoro::Task<> NewUserWalk::convertMemo()
{
    const std::optional<Note> memoNote = listedKind(NoteKind::Memo);
    const Step open = openRow(QStringLiteral("memo-open"), QStringLiteral("a click on the memo's row"), memoNote,
                              QStringLiteral("the memo editor"), [] { return visible<MemoEditorPane>() != nullptr; });
    if (!co_await perform(open))
        co_return;
    // The uuid is copied before the conversion, to recognise the note afterwards.
    const QString uuid = memoNote->uuid;
    // The selected note must have the same uuid as the memo and now be a document. This tells a
    // conversion in place from a new document created beside the memo.
    const Step convert = press(QStringLiteral("memo-converted"), QStringLiteral("the memo's Convert to Article button"),
                               visible<MemoEditorPane>()->convertButton(), QStringLiteral("the memo as a document"),
                               [this, uuid] {
                                   return lists().selectedNote() && lists().selectedNote()->uuid == uuid &&
                                          selectedKind(NoteKind::Doc) && visible<DocEditor>();
                               });
    co_await perform(convert);
}
