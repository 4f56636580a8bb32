// The walk types into each editor from each way in (the Space, search, the
// Mind Maps entry, a memory scene's card, the document's inline editor) and
// checks that the store holds every key, with the note still open after its
// save.
#include "tools/walkthrough/new_user_walk.h"

#include "app/common/tr.h"
#include "app/data/store/hlc.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/sync_service.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/document/doc_inline_editor.h"
#include "app/ui/home/home_lists.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/memory/memory_scene_nav_row.h"
#include "app/ui/memory/memory_scene_view.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/memory/memory_card_entry.h"
#include "app/ui/memory/memory_chip.h"
#include "app/ui/memory/memory_item_dialog.h"
#include "app/ui/memo/rich_note_editor.h"
#include "tools/walkthrough/ui_probe.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace UiProbe;

namespace {

// What the note holds: a memo's text, else its Markdown.
QString storedText(const Note &note)
{
    // Typing checks read the store's copy and the list's copy through this one function, so both
    // are compared on the same field.
    return note.kind == NoteKind::Memo ? note.text : note.content;
}

// The field a user types into in the open editor: a memo's block that holds
// the caret (else its first), a document's source or inline field, a mind
// map's outline.
QWidget *typingField()
{
    if (auto *memo = visible<MemoEditorPane>()) {
        if (!memo->editor())
            return nullptr;
        // The selected block may have no text field, in which case the first block is used. A pane
        // without an editor gives null, which typeAndCheck reports as nothing to type into.
        BlockTextField *field = memo->editor()->textField(memo->editor()->state().selectedIndex());
        return field ? field : memo->editor()->textField(0);
    }
    // The cast gives both branches of the conditional one common type. The inline field is used
    // only while the document is being edited inline.
    if (auto *doc = visible<DocEditor>())
        return doc->isEditing() ? static_cast<QWidget *>(doc->inlineField()) : doc->sourceEditor();
    if (auto *map = visible<MindMapEditor>())
        return map->sourceEditor();
    return nullptr;
}

// Keys that end the field's text with a line break and text, as a user
// continues a document on a new line.
std::function<void(QWidget *)> onNewLine(const QString &text)
{
    // The text is copied into the lambda because the keys are sent later. The Return adds a line
    // break, so the caller's expected text must start with one: onNewLine("Water.") goes with
    // "\nWater.".
    return [text](QWidget *field) {
        pressKey(field, Qt::Key_End, Qt::ControlModifier);
        pressKey(field, Qt::Key_Return);
        type(field, text);
    };
}

// The source note link of the first card on the scene's page that has one.
QAbstractButton *cardSourceLink()
{
    // Cards without a link, or with a hidden one, are passed over. When several cards have a link
    // the first wins, whichever note it belongs to, so the caller has to check which note opened.
    for (MemoryCardEntry *card : allVisible<MemoryCardEntry>()) {
        if (card->sourceNoteLink() && card->sourceNoteLink()->isVisible())
            return card->sourceNoteLink();
    }
    return nullptr;
}

} // namespace

// Reads the database and not the lists, so a check sees what was really written. The result is
// empty when no note has that uuid.
QCoro::Task<std::optional<Note>> NewUserWalk::stored(QString uuid)
{
    co_return co_await m_home->state().db().findByUuid(uuid);
}

// typed is the text the note should gain and keys is how it gets there; the two must agree, and
// keys must add at the very end, because the expected text is the stored text plus typed. The
// check goes through three stages: the list shows the text, the autosaves go quiet, then the
// database is read again.
QCoro::Task<> NewUserWalk::typeAndCheck(QString name, QString typed, std::function<void(QWidget *)> keys)
{
    const std::optional<Note> open = lists().selectedNote();
    QWidget *field = typingField();
    if (!open || !field) {
        fail(name, QStringLiteral("no editor to type into"));
        co_return;
    }
    const QString uuid = open->uuid;
    // The baseline comes from the database just before the keys are sent, so one check can follow
    // another on the same note. With "a" stored and " b" typed, "a b" is expected; a note not
    // found counts as empty text.
    const std::optional<Note> before = co_await stored(uuid);
    const QString expected = (before ? storedText(*before) : QString()) + typed;
    keys(field);
    // The reload after the save hands the open note its stored record.
    const std::function<bool()> holds = [this, uuid, expected] {
        const std::optional<Note> &shown = lists().selectedNote();
        return shown && shown->uuid == uuid && storedText(*shown) == expected;
    };
    // A timeout does not return at once: the result is kept so that the store is still read and
    // the failure can quote what it holds.
    const bool arrived = co_await waitFor(holds);
    // Past every later save and reload: the editor has nothing left to
    // store and the screen has caught up.
    const std::function<bool()> saved = [] {
        // Both states matter: an edit may be waiting for its save to start, or a save may be under
        // way. An editor that is not on screen counts as idle.
        const auto idle = [](Autosave &save) { return !save.hasPending() && !save.isSaving(); };
        if (auto *memo = visible<MemoEditorPane>(); memo && !idle(memo->autosave()))
            return false;
        if (auto *doc = visible<DocEditor>(); doc && !idle(doc->autosave()))
            return false;
        auto *map = visible<MindMapEditor>();
        return !map || idle(map->autosave());
    };
    co_await waitFor(saved);
    co_await settle();
    ++m_step;
    const std::optional<Note> after = co_await stored(uuid);
    // The store must match to the last character, so a dropped, doubled or reordered key fails.
    // Text that reached the store but never the list fails here as well, through arrived.
    if (!arrived || !after || storedText(*after) != expected)
        fail(name, QStringLiteral("the store does not hold what was typed: ") +
                       (after ? storedText(*after) : QStringLiteral("(gone)")));
    else if (!lists().selectedNote() || lists().selectedNote()->uuid != uuid || !typingField())
        fail(name, QStringLiteral("the editor closed after its save"));
    else
        save(name);
}

// Plays a second device: it makes a newer version of the open note, applies it through the sync
// code, waits for the list to show it and then types on top. The final typeAndCheck passes only if
// the arrived line and the new keys are both in the store.
QCoro::Task<> NewUserWalk::typeAfterArrival(QString name)
{
    const std::optional<Note> open = lists().selectedNote();
    if (!open) {
        fail(name, QStringLiteral("no note open"));
        co_return;
    }
    NotesDb &db = m_home->state().db();
    // The raw row is read rather than the Note, so the columns not changed below go into the new
    // version as they are.
    const std::optional<QVariantMap> row = co_await SyncRows::rowByUuid(db, open->uuid);
    // Empty both when the row is missing and when its clock does not parse. The new version's
    // clock is built from this one, so there is no going on without it.
    const std::optional<Hlc> clock = row ? Hlc::parse(row->value(u"hlc"_s).toString()) : std::nullopt;
    if (!clock) {
        fail(name, QStringLiteral("the open note has no stored version"));
        co_return;
    }
    QStringList lines = storedText(*open).split(u'\n');
    // The line goes in before the last one: "a\nb" becomes "a\nFrom the other device.\nb". The
    // last line is left as it was, so text typed at the end still continues it. A text of one line
    // gets the new line at index 0, above it.
    lines.insert(std::max<qsizetype>(0, lines.size() - 1), u"From the other device."_s);
    const QString theirs = lines.join(u'\n');
    QVariantMap version = *row;
    // Edited on the other device a moment later than here, from the version
    // here (a version made from an older one would keep this device's edit
    // as a conflict copy).
    version.insert(u"sync_hlc"_s, row->value(u"hlc"_s));
    // Counting from the note's own clock, not the wall clock, puts this version 5000 ms ahead of
    // the stored one even if that clock runs fast. updated_at starts from the later of the two:
    // with a clock of 1000 and the time at 3000, hlc gets 6000 and updated_at 8000.
    version.insert(u"hlc"_s, Hlc(clock->millis() + 5000, 0, u"walkpeer"_s).encode());
    version.insert(u"updated_at"_s, std::max(clock->millis(), QDateTime::currentMSecsSinceEpoch()) + 5000);
    // A memo is stored in two columns, plain text and encoded blocks. Both are made from the same
    // NoteDoc so that they cannot disagree; the other kinds need only content.
    if (open->kind == NoteKind::Memo) {
        const NoteDoc blocks = NoteDoc::fromLegacy(theirs);
        version.insert(u"text"_s, blocks.join(true));
        version.insert(u"doc"_s, blocks.encode());
    } else {
        version.insert(u"content"_s, theirs);
    }
    SyncKinds::RowsByKind rows;
    rows[SyncKinds::Notes] = {version};
    const RemoteApply::Outcomes outcomes = co_await RemoteApply::applyReceived(db, rows);
    // A version that was not applied is reported here, with its own message, instead of showing up
    // later as a timeout in the list.
    if (!outcomes[SyncKinds::Notes].value(0).applied) {
        fail(name, QStringLiteral("the sync path did not take the other device's version"));
        co_return;
    }
    SyncService &sync = SyncService::instance();
    // The rows were applied directly and not by a sync run, so the revision is raised by hand to
    // let the lists know there is something new to read.
    sync.revision.setValue(sync.revision.value() + 1);
    // The editor takes the version once the lists have read it.
    const QString uuid = open->uuid;
    const std::function<bool()> taken = [this, uuid, theirs] {
        const std::optional<Note> &shown = lists().selectedNote();
        return shown && shown->uuid == uuid && storedText(*shown) == theirs;
    };
    if (!co_await waitFor(taken)) {
        // A copy, not a reference, so the text in the message is still the list's state at the
        // timeout after the store has been read. Quoting both tells a version that was never
        // stored from one the list did not pick up.
        const std::optional<Note> shown = lists().selectedNote();
        const std::optional<Note> kept = co_await stored(uuid);
        fail(name, QStringLiteral("the other device's version did not reach the list: ") +
                       (shown ? storedText(*shown) : QStringLiteral("(none)")) + QStringLiteral("\nstored: ") +
                       (kept ? storedText(*kept) : QStringLiteral("(gone)")));
        co_return;
    }
    // The wait above looks only at the lists. This gives the editor time to take the new text
    // before keys are sent to it.
    co_await settle();
    // No End key is pressed here, unlike in atEnd. The keys land wherever the caret is, so the
    // check also fails if the arriving version moved the caret away from the end of the text.
    co_await typeAndCheck(name, QStringLiteral(" and on."),
                          [](QWidget *field) { type(field, QStringLiteral(" and on.")); });
}

// Switches the open mind map to its outline, the field typingField returns for it. It reports no
// failure itself and does nothing without a mind map on screen; the typeAndCheck that callers run
// next shows whether typing worked.
QCoro::Task<> NewUserWalk::chooseMapOutline()
{
    QPointer<MindMapEditor> map = visible<MindMapEditor>();
    if (!map)
        co_return;
    click(map->modeButton());
    const std::function<bool()> open = [] { return openMenu() != nullptr; };
    co_await waitFor(open);
    // The enum's value is used as the entry's index, so the mode menu must list its modes in the
    // order of MindMapEditor::Mode.
    if (QMenu *menu = openMenu())
        choose(menu, menu->actions().value(int(MindMapEditor::Mode::Source)));
    // A destroyed editor ends the wait too, as there is no mode left to wait for.
    const std::function<bool()> shown = [map] { return !map || map->mode() == MindMapEditor::Mode::Source; };
    co_await waitFor(shown);
}

// Visits the editors one after another, and a section that cannot open its note is skipped without
// stopping the rest. It relies on what the walk has already made: a document, a memo that a search
// for "oat" finds, and a mind map.
QCoro::Task<> NewUserWalk::typingEverywhere()
{
    // At the end of the field, the way a user continues a text.
    const auto atEnd = [](const QString &text) {
        // Text is copied into the returned lambda, because the reference points to the caller's
        // temporary string, which may be gone when the keys are sent.
        return [text](QWidget *field) {
            pressKey(field, Qt::Key_End, Qt::ControlModifier);
            type(field, text);
        };
    };

    // The mind map just made in the Space, which lists documents only.
    if (visible<MindMapEditor>()) {
        co_await chooseMapOutline();
        co_await typeAndCheck(QStringLiteral("typed-mind-map-in-space"), QStringLiteral("- Permits"),
                              atEnd(QStringLiteral("- Permits")));
        // A second run on the same open note, after the first one's save has settled. It catches
        // an editor that takes one edit and then loses its caret or its connection to the note on
        // reload.
        co_await typeAndCheck(QStringLiteral("typed-mind-map-in-space-again"), QStringLiteral(" and maps"),
                              atEnd(QStringLiteral(" and maps")));
        co_await typeAfterArrival(QStringLiteral("typed-mind-map-after-arrival"));
    }

    // The document of the Space, from its row, in its source and inline.
    const Step openDoc = openRow(QStringLiteral("space-document-open"), QStringLiteral("a click on the document's row"),
                                 listedKind(NoteKind::Doc), QStringLiteral("the document editor"),
                                 [] { return visible<DocEditor>() != nullptr; });
    if (co_await perform(openDoc)) {
        // In source mode the field on screen is the one typingField returns while the document is
        // not being edited inline.
        co_await chooseMode(DocMode::Source);
        co_await typeAndCheck(QStringLiteral("typed-document-in-space"), QStringLiteral("\nMap and compass."),
                              onNewLine(QStringLiteral("Map and compass.")));
        co_await typeAfterArrival(QStringLiteral("typed-document-after-arrival"));
        co_await chooseMode(DocMode::Preview);
        // Held as a QPointer because it is used across several suspensions, up to the wait for the
        // inline editor to close.
        QPointer<DocEditor> doc = visible<DocEditor>();
        MarkdownView *preview = doc ? doc->preview() : nullptr;
        const Step inlineEdit =
            press(QStringLiteral("document-inline-edit"), QStringLiteral("a double click on the document"), preview,
                  QStringLiteral("the inline editor"), [doc] { return doc && doc->isEditing(); },
                  [](QWidget *view) {
                      // The double click is sent as two clicks on one point, near the top left
                      // corner of the view where the text starts; the point must stay the same for
                      // both to count as a pair.
                      const QPoint at(40, 20);
                      click(view, Qt::LeftButton, at);
                      click(view, Qt::LeftButton, at);
                  });
        if (co_await perform(inlineEdit)) {
            // Two returns make an empty line: both are kept.
            co_await typeAndCheck(QStringLiteral("typed-document-inline"), QStringLiteral("\n\nWater."),
                                  [](QWidget *field) {
                                      pressKey(field, Qt::Key_End, Qt::ControlModifier);
                                      pressKey(field, Qt::Key_Return);
                                      pressKey(field, Qt::Key_Return);
                                      type(field, QStringLiteral("Water."));
                                  });
            // Escape is sent only if the inline editor is still open, since typing or its save may
            // have closed it. The wait then lets go when editing has ended or the document editor
            // is gone.
            if (doc && doc->isEditing())
                pressKey(doc->inlineField(), Qt::Key_Escape);
            const std::function<bool()> left = [doc] { return !doc || !doc->isEditing(); };
            co_await waitFor(left);
        }
    }

    // The memo, found by search from All.
    const Step all = press(QStringLiteral("typing-nav-all"), QStringLiteral("the sidebar's All row"),
                           named("nav_all"), QStringLiteral("every note in the list"),
                           [this] { return !lists().kindFilter() && !lists().activeProjectUuid(); });
    co_await perform(all);
    QPointer<QLineEdit> search = visible<QLineEdit>(QStringLiteral("NoteSearch"));
    // Asks only that a memo is among the matches, not that it is the single one, because the step
    // after it picks the row by kind.
    const Step searching = press(QStringLiteral("typing-search"), QStringLiteral("typing into the search field"),
                                 search, QStringLiteral("the memo found"),
                                 [this] {
                                     return lists().query().value_or(QString()) == QStringLiteral("oat") &&
                                            listedKind(NoteKind::Memo);
                                 },
                                 [](QWidget *field) { type(field, QStringLiteral("oat")); });
    if (co_await perform(searching)) {
        const Step openMemo = openRow(QStringLiteral("search-memo-open"), QStringLiteral("a click on the found memo"),
                                      listedKind(NoteKind::Memo), QStringLiteral("the memo editor"),
                                      [] { return visible<MemoEditorPane>() != nullptr; });
        if (co_await perform(openMemo)) {
            co_await typeAndCheck(QStringLiteral("typed-memo-from-search"), QStringLiteral(" today"),
                                  atEnd(QStringLiteral(" today")));
            co_await typeAfterArrival(QStringLiteral("typed-memo-after-arrival"));
        }
    }
    // Stands outside the block above so that it runs even when the search step failed. A query
    // left behind would go on filtering the list for the steps that follow.
    if (search) {
        type(search, QString(), true);
        pressKey(search, Qt::Key_Backspace);
        const std::function<bool()> cleared = [this] { return !lists().query(); };
        co_await waitFor(cleared);
    }

    // The mind map from the Mind Maps entry.
    const Step maps = press(QStringLiteral("typing-nav-mind-maps"), QStringLiteral("the sidebar's Mind Maps row"),
                            named("nav_mindmap"), QStringLiteral("the mind maps"),
                            [this] { return lists().kindFilter() == NoteKind::Mindmap && listedKind(NoteKind::Mindmap); });
    if (co_await perform(maps)) {
        const Step openMap = openRow(QStringLiteral("mind-maps-map-open"), QStringLiteral("a click on the mind map"),
                                     listedKind(NoteKind::Mindmap), QStringLiteral("the mind map editor"),
                                     [] { return visible<MindMapEditor>() != nullptr; });
        if (co_await perform(openMap)) {
            // The outline is chosen again because the map has been opened anew since its mode was
            // last set.
            co_await chooseMapOutline();
            // Continues the last line the walk left in this map: one ending in " and on." becomes
            // " and on., tide tables". This also shows that the earlier text survived closing and
            // reopening the note.
            co_await typeAndCheck(QStringLiteral("typed-mind-map-from-mind-maps"), QStringLiteral(", tide tables"),
                                  atEnd(QStringLiteral(", tide tables")));
        }
    }
}

// The scene must already exist, because its chip, its toast and its sidebar row are all found by
// this name. Every step needs the one before it, so the first failure ends the function.
QCoro::Task<> NewUserWalk::typingFromScene(QString sceneName)
{
    // A document kept as a card of the scene, from its header.
    const Step all = press(QStringLiteral("scene-typing-nav-all"), QStringLiteral("the sidebar's All row"),
                           named("nav_all"), QStringLiteral("every note in the list"),
                           [this] { return !lists().activeMemorySceneUuid() && listedKind(NoteKind::Doc); });
    if (!co_await perform(all))
        co_return;
    // Taken once and kept, so that the note opened from the card at the end can be compared with
    // the one that was added.
    const std::optional<Note> docNote = listedKind(NoteKind::Doc);
    const Step openDoc = openRow(QStringLiteral("scene-document-open"),
                                 QStringLiteral("a click on the document's row"), docNote,
                                 QStringLiteral("the document editor"), [] { return visible<DocEditor>() != nullptr; });
    if (!co_await perform(openDoc))
        co_return;
    const QString uuid = docNote->uuid;
    QPointer<DocEditor> doc = visible<DocEditor>();
    const Step keep = press(QStringLiteral("scene-document-add-to-memory"),
                            QStringLiteral("the document's Add to Memory Scene button"),
                            doc ? doc->memoryButton() : nullptr, QStringLiteral("the memory card dialog"),
                            [] { return visible<MemoryItemDialog>() != nullptr; });
    if (!co_await perform(keep))
        co_return;
    QPointer<MemoryItemDialog> dialog = visible<MemoryItemDialog>();
    if (!dialog)
        co_return;
    // No match is reported here. If no chip has the name, nothing is clicked and the step below
    // fails, as the toast would not name this scene.
    for (MemoryChip *chip : dialog->sceneChips()) {
        if (chip->text() == sceneName)
            click(chip);
    }
    // The toast is compared as a whole, so this must be the app's own wording, quotation marks
    // included, in both languages. Changing the message in the app means changing it here too.
    const QString added = trPair(u"已收入「"_s + sceneName + u"」"_s, u"Added to \""_s + sceneName + u"\""_s);
    const Step card = press(QStringLiteral("scene-card-added"), QStringLiteral("the card dialog's Add button"),
                            dialog->submitButton(), QStringLiteral("the card kept in the scene"),
                            [this, added] { return m_home->toast().message() == added; });
    if (!co_await perform(card))
        co_return;

    // The scene's page, and the document opened from its card.
    const Step page = press(QStringLiteral("scene-card-page"), QStringLiteral("the scene's row"), sceneRow(sceneName),
                            QStringLiteral("the card with its source note link"),
                            [] { return visible<MemorySceneView>() && cardSourceLink(); });
    if (!co_await perform(page))
        co_return;
    // The link is looked up again now that the scene's page is up. As cardSourceLink takes the
    // first one it finds, the uuid check is what proves that this card led to the right document.
    // The scene's page must also be gone, so an editor shown beside it does not pass.
    const Step source = press(QStringLiteral("scene-document-from-card"),
                              QStringLiteral("the card's source note link"), cardSourceLink(),
                              QStringLiteral("the document editor in place of the scene's page"), [this, uuid] {
                                  return visible<DocEditor>() && !visible<MemorySceneView>() &&
                                         lists().selectedNote() && lists().selectedNote()->uuid == uuid;
                              });
    if (!co_await perform(source))
        co_return;
    // The document was opened anew from the card, so the mode is set before typing and not taken
    // over from earlier steps.
    co_await chooseMode(DocMode::Source);
    // The expected text starts with a line break because onNewLine presses Return before it types.
    co_await typeAndCheck(QStringLiteral("typed-document-from-scene"), QStringLiteral("\nSoup at noon."),
                          onNewLine(QStringLiteral("Soup at noon.")));
}
