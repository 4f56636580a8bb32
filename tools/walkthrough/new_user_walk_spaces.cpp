// The walk through Spaces and the note list: the empty list, a Space made,
// filled and opened with its menu, then the list's search and row menus.
#include "tools/walkthrough/new_user_walk.h"

#include "app/ui/document/doc_editor.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/home/home_lists.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/spaces/project_dialog.h"
#include "app/ui/editors/project_picker.h"
#include "app/ui/spaces/space_row.h"
#include "tools/walkthrough/ui_probe.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace UiProbe;

// Nothing is pressed here: the Step is filled by hand, without a control or an action, and
// observeOnly is set. The check wants both halves, no visible notes in the lists and the
// NoteListEmpty label on screen, so an empty model with a stale view does not pass.
QCoro::Task<> NewUserWalk::homeEmpty()
{
    Step empty;
    empty.name = QStringLiteral("home-empty");
    empty.feature = QStringLiteral("the empty note list");
    empty.arrived = [this] {
        return lists().visibleNotes().isEmpty() && visible<QLabel>(QStringLiteral("NoteListEmpty"));
    };
    empty.observeOnly = true;
    co_await perform(empty);
}

// Each step builds on the screen the one before it left. A failure to open the dialog, create the
// Space or open it ends the walk here, since everything after needs that Space; failed steps in
// between, such as the move or the main document, are passed over. When it all works, it ends with
// a new mind map open in the Space, which is where typingEverywhere starts.
QCoro::Task<> NewUserWalk::space()
{
    const QString name = QStringLiteral("Field work");
    const Step dialogStep = press(QStringLiteral("space-dialog"), QStringLiteral("the Spaces section's + button"),
                                  named("spacesAdd"), QStringLiteral("the Space dialog"),
                                  [] { return visible<ProjectDialog>() != nullptr; });
    if (!co_await perform(dialogStep))
        co_return;
    // A QPointer, because the dialog can be destroyed while the coroutine is suspended; the
    // pointer then turns null, which the check below and the Create step both test before using
    // it.
    QPointer<ProjectDialog> dialog = visible<ProjectDialog>();
    type(dialog->nameField(), name);
    // Kept as a named local so that it lives in the coroutine's frame for the whole wait. Create
    // is pressed only after the field has been given time to show the full name.
    const std::function<bool()> typed = [dialog, name] { return dialog && dialog->nameField()->text() == name; };
    co_await waitFor(typed);
    // The Space must exist in the data and also have its sidebar row. The lookup by name comes
    // first in the condition, so its uuid is read only once the Space is found.
    const Step create = press(QStringLiteral("space-created"), QStringLiteral("the Space dialog's Create button"),
                              dialog ? dialog->submitButton() : nullptr,
                              QStringLiteral("the new Space in the sidebar"),
                              [this, name] { return spaceNamed(name) && spaceRow(spaceNamed(name)->uuid); });
    if (!co_await perform(create))
        co_return;
    // From here on the Space's row, its picker entry and the active project are matched by uuid;
    // the name serves only to read the Space's record again.
    const QString uuid = spaceNamed(name)->uuid;

    // A new Space is selected at once; the document is under Articles.
    const Step articles = press(QStringLiteral("nav-articles"), QStringLiteral("the sidebar's Articles row"),
                                named("nav_doc"), QStringLiteral("the document again"), [this] {
                                    return lists().kindFilter() == NoteKind::Doc && visible<DocEditor>() &&
                                           selectedKind(NoteKind::Doc);
                                });
    co_await perform(articles);
    // A plain pointer is enough here because it is used to build the next step before the
    // coroutine suspends again. It is fetched anew after the Space opens, as the move takes this
    // editor off the screen.
    auto *doc = visible<DocEditor>();
    const Step picker = press(QStringLiteral("article-space-picker"), QStringLiteral("the document's Space picker"),
                              doc && doc->header() ? doc->header()->picker() : nullptr,
                              QStringLiteral("the Space picker menu"),
                              [] { return visible<ProjectPickerMenu>() != nullptr; });
    if (co_await perform(picker)) {
        ProjectPickerMenu *menu = visible<ProjectPickerMenu>();
        QAbstractButton *entry = nullptr;
        // Relies on items() and button() sharing one index. With no menu the loop does not run,
        // and with no match entry stays null, so the move step below gets no control to press.
        for (int i = 0; menu && i < menu->items().size(); ++i) {
            if (menu->items().at(i).value == uuid)
                entry = menu->button(i);
        }
        // The document leaves the Articles list (and so the editor) for
        // the Space, whose row counts it.
        const Step move = press(QStringLiteral("article-moved-to-space"), QStringLiteral("the picker's Space entry"),
                                entry, QStringLiteral("the document counted in the Space"), [uuid] {
                                    // The count is exactly 1 because the Space was made moments
                                    // ago and this is the first note put in it. Filing another
                                    // note there earlier in the walk would mean changing this
                                    // number.
                                    return spaceRow(uuid) && spaceRow(uuid)->node().noteCount == 1;
                                });
        co_await perform(move);
    }
    const Step open = press(QStringLiteral("space-open"), QStringLiteral("the Space's row in the sidebar"),
                            spaceRow(uuid), QStringLiteral("the Space with its document open"), [this, uuid] {
                                return lists().activeProjectUuid() == uuid && named("SpaceTopBar") &&
                                       selectedKind(NoteKind::Doc) && visible<DocEditor>();
                            });
    if (!co_await perform(open))
        co_return;
    doc = visible<DocEditor>();
    const Step mainDoc = press(QStringLiteral("article-main-doc"),
                               QStringLiteral("the document's Set as main doc button"),
                               doc ? doc->mainDocButton() : nullptr, QStringLiteral("the Space's main document"),
                               [this, name] {
                                   // The Space is read again on each check, since spaceNamed gives
                                   // a copy and an older one would not show the new mainDocUuid.
                                   const std::optional<Project> space = spaceNamed(name);
                                   return space && lists().selectedNote() &&
                                          space->mainDocUuid == lists().selectedNote()->uuid;
                               });
    co_await perform(mainDoc);
    const Step menu = press(QStringLiteral("space-menu"), QStringLiteral("the Space's actions button"),
                            named("SpaceMenu"), QStringLiteral("the Space menu"),
                            [] { return openMenu() != nullptr; });
    // This step only shows the menu. It is closed again because each spaceMenuEntry call below
    // opens the menu with its own click.
    if (co_await perform(menu))
        closeStrayWindows();
    co_await spaceMenuEntry(QStringLiteral("space-new-sub-space"), QStringLiteral("new_sub"));
    co_await spaceMenuEntry(QStringLiteral("space-edit"), QStringLiteral("edit"));
    const Step map = press(QStringLiteral("mind-map-new"), QStringLiteral("the Map (new mind map) button"),
                           named("NewMindMapButton"), QStringLiteral("the mind map editor"),
                           [this] { return visible<MindMapEditor>() && selectedKind(NoteKind::Mindmap); });
    if (co_await perform(map))
        co_await mindMapHeader();
}

// Unlike the other step builders this one acts before it returns: it opens the menu, because the
// entry can only be looked up in an open one. The step holds plain pointers to that menu and its
// action, so perform it before anything closes the menu.
QCoro::Task<Step> NewUserWalk::spaceMenuStep(QString name, QString value)
{
    click(named("SpaceMenu"));
    const std::function<bool()> open = [] { return openMenu() != nullptr; };
    co_await waitFor(open);
    QMenu *menu = openMenu();
    QAction *entry = nullptr;
    // Entries are matched by their data, not their label, so the wording or language of the menu
    // does not matter.
    for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
        if (action->data().toString() == value)
            entry = action;
    }
    // An open menu without the wanted entry gives a null control, the same as no menu at all, so
    // choose is not handed a missing action.
    co_return press(name, QStringLiteral("the Space menu's entry ") + value, entry ? menu : nullptr,
                    QStringLiteral("the Space dialog"), [] { return visible<ProjectDialog>() != nullptr; },
                    [entry](QWidget *widget) { choose(static_cast<QMenu *>(widget), entry); });
}

// The references are good for the whole coroutine only because callers await it in the same
// expression that makes the strings. Stray windows are closed on both paths, since a failed step
// can leave the menu open.
QCoro::Task<> NewUserWalk::spaceMenuEntry(const QString &name, const QString &value)
{
    const Step step = co_await spaceMenuStep(name, value);
    if (co_await perform(step))
        co_await closeDialog(visible<ProjectDialog>());
    closeStrayWindows();
}

// The row's position is read when the step is built, so perform it before the list scrolls or
// reorders. Without a note, or without a position for its row, the control is null and the lambda
// must not run, because it reads the position unchecked.
Step NewUserWalk::rowMenu(const QString &name, const std::optional<Note> &note) const
{
    const std::optional<QPoint> at = note ? rowCentre(note->uuid) : std::nullopt;
    return press(name, QStringLiteral("a secondary click on a row"), at ? listView()->viewport() : nullptr,
                 QStringLiteral("the row menu"), [] { return openMenu() != nullptr; },
                 [at](QWidget *viewport) { contextClick(viewport, *at); });
}

Step NewUserWalk::openRow(QString name, QString control, const std::optional<Note> &note, QString feature,
                          std::function<bool()> arrived)
{
    const std::optional<QPoint> at = note ? rowCentre(note->uuid) : std::nullopt;
    return press(std::move(name), std::move(control), at ? listView()->viewport() : nullptr, std::move(feature),
                 std::move(arrived), [at](QWidget *viewport) { click(viewport, Qt::LeftButton, *at); });
}

// The menu is looked up at once, not when the step runs, so the row menu must be open before this
// is called.
Step NewUserWalk::menuEntry(const QString &name, const QString &control, int index, const QString &feature,
                            std::function<bool()> arrived)
{
    return press(name, control, openMenu(), feature, std::move(arrived), [index](QWidget *widget) {
        auto *menu = static_cast<QMenu *>(widget);
        const QList<QAction *> actions = menu->actions();
        // A negative index counts from the end: with 5 actions, -1 becomes 4, the last one.
        // Separators are actions too and take up a place. An index out of range gives a null
        // action.
        choose(menu, actions.value(index < 0 ? actions.size() + index : index));
    });
}

// Needs exactly three notes in the store, among them the only mind map, and removes that mind map
// at the end. Steps that open the mind map therefore have to run before this.
QCoro::Task<> NewUserWalk::listActions()
{
    const Step all = press(QStringLiteral("nav-all"), QStringLiteral("the sidebar's All row"), named("nav_all"),
                           QStringLiteral("every note in the list"), [this] {
                               return !lists().kindFilter() && !lists().activeProjectUuid() &&
                                      lists().visibleNotes().size() == 3;
                           });
    co_await perform(all);
    QPointer<QLineEdit> search = visible<QLineEdit>(QStringLiteral("NoteSearch"));
    const Step searching =
        press(QStringLiteral("search"), QStringLiteral("typing into the search field"), search,
              QStringLiteral("the matching note alone"),
              [this] {
                  return lists().query().value_or(QString()) == QStringLiteral("oat") &&
                         lists().visibleNotes().size() == 1;
              },
              [](QWidget *field) { type(field, QStringLiteral("oat")); });
    // The search field is tested again because it may have gone during the step. Clearing it waits
    // for the query to have no value at all and for all three notes to return, so the row lookups
    // below work on the full list.
    if (co_await perform(searching) && search) {
        type(search, QString(), true);
        pressKey(search, Qt::Key_Backspace);
        const std::function<bool()> cleared = [this] {
            return !lists().query() && lists().visibleNotes().size() == 3;
        };
        co_await waitFor(cleared);
    }

    const std::optional<Note> memoNote = listedKind(NoteKind::Memo);
    const Step memoMenu = rowMenu(QStringLiteral("row-menu"), memoNote);
    if (co_await perform(memoMenu)) {
        const QString uuid = memoNote->uuid;
        // Entry 0 is the first in the row menu. The check ties the pinned flag to this memo's
        // uuid, so another pinned note cannot satisfy it.
        const Step pin = menuEntry(QStringLiteral("pinned"), QStringLiteral("the row menu's Pin entry"), 0,
                                   QStringLiteral("the memo pinned"), [this, uuid] {
                                       return isListed([&](const Note &n) { return n.uuid == uuid && n.pinned; });
                                   });
        co_await perform(pin);
    }

    // The mind map goes to the trash, so the trash has something to show.
    const Step mapMenu = rowMenu(QStringLiteral("mind-map-row-menu"), listedKind(NoteKind::Mindmap));
    if (!co_await perform(mapMenu))
        co_return;
    // Delete is taken as the last entry, so entries added above it do not shift the choice, but
    // one added below it would.
    const Step remove = menuEntry(QStringLiteral("delete-confirm"), QStringLiteral("the row menu's Delete entry"),
                                  -1, QStringLiteral("the delete confirmation"),
                                  [] { return visible<QDialog>(QStringLiteral("ConfirmDialog")) != nullptr; });
    if (!co_await perform(remove))
        co_return;
    // The button is looked up while the step is built, which works only because the confirmation
    // is already on screen. Arrival means no mind map is listed at all, so a second one in the
    // list would keep this step from passing.
    const Step confirm = press(QStringLiteral("deleted"), QStringLiteral("the confirmation's Delete button"),
                               visible<QPushButton>(QStringLiteral("confirmAction")),
                               QStringLiteral("the list without it"),
                               [this] { return !listedKind(NoteKind::Mindmap); });
    co_await perform(confirm);
}
