// Walks through the whole application as a new user would, on an empty
// library, pressing the real buttons of the home screen, the sidebar, the
// note list, the editors' headers and the settings dialog with mouse and key
// events, and saves the screen after each step as a numbered PNG file:
//
//     tessaline-walkthrough <folder> <light|dark> <zh|en>
//
// Every step checks that the feature its button stands for came up (the
// dialog, page, menu or editor itself); a step that does not names the
// button that led nowhere on standard error, and the program ends with 1.
// Speech models, the PDF converter, AI keys and other devices are absent in
// a private session: there the feature's own "download the model", "install
// the converter", "not configured" and "no device" screens are what a new
// user sees, and what the walk expects.
//
// Meant for a private, empty HOME under Xvfb (scripts/walkthrough.sh).
#include "app/app_start.h"
#include "app/common/tr.h"
#include "app/common/credential_store.h"
#include "app/data/note.h"
#include "app/host_link.h"
#include "app/ui/ai_settings_panel.h"
#include "app/ui/block_text_field.h"
#include "app/ui/app_locale.h"
#include "app/ui/app_theme.h"
#include "app/ui/clip_settings_panel.h"
#include "app/ui/desktop/desktop_home.h"
#include "app/ui/desktop/desktop_settings_dialog.h"
#include "app/ui/desktop/doc_editor.h"
#include "app/ui/desktop/doc_mode_button.h"
#include "app/ui/desktop/editor_header.h"
#include "app/ui/desktop/editor_icon_button.h"
#include "app/ui/desktop/home_toast.h"
#include "app/ui/desktop/memo_editor_pane.h"
#include "app/ui/desktop/memory_scene_nav_row.h"
#include "app/ui/desktop/memory_scene_view.h"
#include "app/ui/desktop/mind_map_editor.h"
#include "app/ui/desktop/note_list_model.h"
#include "app/ui/desktop/note_list_view.h"
#include "app/ui/desktop/project_dialog.h"
#include "app/ui/desktop/project_picker.h"
#include "app/ui/desktop/rules_settings_panel.h"
#include "app/ui/desktop/settings_general_tab.h"
#include "app/ui/desktop/sidebar_toggle_button.h"
#include "app/ui/desktop/space_row.h"
#include "app/ui/export_dialog.h"
#include "app/ui/memory_item_dialog.h"
#include "app/ui/memory_scene_dialog.h"
#include "app/ui/pair_dialog.h"
#include "app/ui/pdf_import_dialog.h"
#include "app/ui/rich_note_editor.h"
#include "app/ui/sync_settings_panel.h"
#include "app/ui/trash_page.h"
#include "tools/screenshots/screenshot_host.h"
#include "tools/walkthrough/ui_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace UiProbe;

namespace {

// Words a stand-in would show instead of a feature.
bool looksLikeStandIn(const QString &message)
{
    static const QStringList words{QStringLiteral("not available"), QStringLiteral("unavailable"),
                                   QStringLiteral("coming soon"), QStringLiteral("not implemented"),
                                   QStringLiteral("暂不可用"), QStringLiteral("即将推出"), QStringLiteral("尚未实现")};
    return std::any_of(words.begin(), words.end(),
                       [&](const QString &word) { return message.contains(word, Qt::CaseInsensitive); });
}

// The files the import steps choose, in the folder the import dialog opens.
struct SampleFiles {
    QString markdown;
    QString pdf;
};

SampleFiles writeSampleFiles()
{
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    folder.mkpath(QStringLiteral("."));
    const SampleFiles files{folder.filePath(QStringLiteral("sample.md")), folder.filePath(QStringLiteral("paper.pdf"))};
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    write(files.markdown, "# Sample\n\nA file to import.\n");
    // Only its name is read before the converter is asked for.
    write(files.pdf, "%PDF-1.4\n%%EOF\n");
    return files;
}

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
};

Step press(QString name, QString control, QWidget *widget, QString feature, std::function<bool()> arrived,
           std::function<void(QWidget *)> act = {})
{
    return Step{std::move(name), std::move(control), widget, std::move(feature), std::move(arrived), std::move(act)};
}

class NewUserWalk {
public:
    NewUserWalk(QString folder, ThemeMode theme, AppLanguage language)
        : m_folder(std::move(folder))
        , m_theme(theme)
        , m_language(language)
    {
        // The private session has no Secret Service.
        CredentialStore::setInstance(&m_secrets);
    }
    ~NewUserWalk() { CredentialStore::setInstance(nullptr); }

    QCoro::Task<int> run()
    {
        m_samples = writeSampleFiles();
        HostLink::install(&m_host);
        m_host.installExport();
        m_host.installPaperReader();
        co_await appMain();
        m_home = m_host.window().findChild<DesktopHome *>();
        if (!m_home) {
            std::fprintf(stderr, "walk: the home screen did not appear\n");
            co_return 1;
        }
        AppTheme::instance().setMode(m_theme);
        AppLocale::instance().setLanguage(m_language);
        const std::function<bool()> loaded = [this] { return lists().loadedOnce(); };
        co_await waitFor(loaded);
        co_await settle(400);

        co_await homeEmpty();
        co_await memo();
        co_await article();
        co_await space();
        co_await listActions();
        co_await imports();
        co_await sidebarRows();
        co_await settings();
        co_await shellSwitches();
        co_await convertMemo();
        co_return m_failures == 0 ? 0 : 1;
    }

private:
    const HomeLists &lists() const { return m_home->state().lists(); }

    bool isListed(const std::function<bool(const Note &)> &match) const
    {
        return listed(match).has_value();
    }
    std::optional<Note> listed(const std::function<bool(const Note &)> &match) const
    {
        for (const Note &note : lists().visibleNotes()) {
            if (match(note))
                return note;
        }
        return std::nullopt;
    }
    std::optional<Note> listedKind(NoteKind kind) const
    {
        return listed([kind](const Note &note) { return note.kind == kind; });
    }
    bool selectedKind(NoteKind kind) const
    {
        return lists().selectedNote() && lists().selectedNote()->kind == kind;
    }

    // Acts on the step's control, waits until its feature came up, then
    // saves the screen. A step whose control is missing or whose feature
    // never comes up is reported, and whatever it opened is closed.
    QCoro::Task<bool> perform(const Step &step)
    {
        ++m_step;
        if (!step.observeOnly) {
            if (!step.widget)
                co_return fail(step.name, step.control + QStringLiteral(" is not on screen"));
            if (step.act)
                step.act(step.widget);
            else
                click(step.widget);
        }
        if (!co_await waitFor(step.arrived)) {
            const QString toast = m_home->toast().message();
            closeStrayWindows();
            co_await settle();
            const QString shown = toast.isEmpty() ? QString() : QStringLiteral(" (toast: ") + toast + u')';
            if (step.observeOnly)
                co_return fail(step.name, step.feature + QStringLiteral(" is not shown") + shown);
            co_return fail(step.name, step.control + QStringLiteral(" led nowhere: ") + step.feature +
                                          QStringLiteral(" did not appear") + shown);
        }
        co_await settle();
        if (looksLikeStandIn(m_home->toast().message()))
            co_return fail(step.name, step.control + QStringLiteral(" showed a stand-in: ") + m_home->toast().message());
        save(step.name);
        co_return true;
    }

    // Closes a confirmation (or the model download prompt) with its cancel
    // button.
    QCoro::Task<> cancelConfirm()
    {
        if (auto *cancel = visible<QPushButton>(QStringLiteral("confirmCancel")))
            click(cancel);
        const std::function<bool()> closed = [] { return !visible<QDialog>(QStringLiteral("ConfirmDialog")); };
        co_await waitFor(closed);
    }

    // The model download prompt: the confirmation titled for the offline
    // voice model.
    static bool downloadPromptShown()
    {
        auto *title = visible<QLabel>(QStringLiteral("confirmTitle"));
        return title && visible<QDialog>(QStringLiteral("ConfirmDialog")) &&
               title->text() == trPair(QStringLiteral("尚未下载离线语音模型"),
                                       QStringLiteral("Offline voice model not downloaded"));
    }

    QCoro::Task<> closeDialog(QDialog *dialog)
    {
        if (!dialog)
            co_return;
        QPointer<QDialog> open = dialog;
        dialog->reject();
        const std::function<bool()> closed = [open] { return !open || !open->isVisible(); };
        co_await waitFor(closed);
        co_await settle(150);
    }

    static QWidget *named(const char *objectName) { return visible<QWidget>(QString::fromLatin1(objectName)); }

    // The home screen as a new user first sees it.
    QCoro::Task<> homeEmpty()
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

    // A memo: created, typed into, read aloud (the voice model prompt),
    // shown full screen.
    QCoro::Task<> memo()
    {
        const Step create = press(QStringLiteral("memo-new"), QStringLiteral("the Shining (new memo) button"),
                                  named("NewMemoButton"), QStringLiteral("the memo editor"),
                                  [this] { return visible<MemoEditorPane>() && selectedKind(NoteKind::Memo); });
        if (!co_await perform(create))
            co_return;
        QPointer<MemoEditorPane> editor = visible<MemoEditorPane>();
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
        const Step fullscreen =
            press(QStringLiteral("memo-fullscreen"), QStringLiteral("the memo's Fullscreen button"),
                  editor ? editor->fullscreenButton() : nullptr, QStringLiteral("the memo alone in the window"),
                  [this] { return m_home->state().modes().fullscreen() && !named("Sidebar"); });
        if (co_await perform(fullscreen) && editor) {
            click(editor->fullscreenButton());
            const std::function<bool()> left = [this] { return !m_home->state().modes().fullscreen(); };
            co_await waitFor(left);
        }
    }

    static QMenu *modeMenu()
    {
        auto *doc = visible<DocEditor>();
        return doc && doc->modeButton() ? doc->modeButton()->menu() : nullptr;
    }
    QCoro::Task<> chooseMode(DocMode mode)
    {
        QPointer<DocEditor> doc = visible<DocEditor>();
        if (!doc)
            co_return;
        if (!modeMenu()) {
            click(doc->modeButton());
            const std::function<bool()> open = [] { return modeMenu() != nullptr; };
            co_await waitFor(open);
        }
        if (QMenu *menu = modeMenu())
            choose(menu, menu->actions().value(int(mode)));
        const std::function<bool()> shown = [doc, mode] { return !doc || doc->mode() == mode; };
        co_await waitFor(shown);
    }

    // A document: created, its view menu, typed into in the source view,
    // its outline, export, read-aloud and "Add to Memory Scene".
    QCoro::Task<> article()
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
            const Step split = press(QStringLiteral("article-split-view"), QStringLiteral("the view menu's Split entry"),
                                     modeMenu(), QStringLiteral("source beside the rendered document"),
                                     [doc] { return doc && doc->mode() == DocMode::Split; }, [](QWidget *widget) {
                                         auto *menu = static_cast<QMenu *>(widget);
                                         choose(menu, menu->actions().value(int(DocMode::Split)));
                                     });
            co_await perform(split);
        }
        co_await chooseMode(DocMode::Source);
        const Step typing = press(
            QStringLiteral("article-typed"), QStringLiteral("typing into the document's source"),
            doc && doc->mode() == DocMode::Source ? doc->sourceEditor() : nullptr,
            QStringLiteral("the saved document in the list"),
            [this] { return isListed([](const Note &n) { return n.title == QStringLiteral("Field trip"); }); },
            [](QWidget *source) {
                const QStringList lines{QStringLiteral("# Field trip"),  QString(),
                                        QStringLiteral("Bus at nine, lunch by the river."), QString(),
                                        QStringLiteral("## Packing"),    QString(),
                                        QStringLiteral("Boots and a rain jacket.")};
                for (int i = 0; i < lines.size(); ++i) {
                    type(source, lines.at(i), i == 0);
                    if (i + 1 < lines.size())
                        pressKey(source, Qt::Key_Return);
                }
            });
        co_await perform(typing);
        co_await chooseMode(DocMode::Preview);
        if (!doc)
            co_return;
        const Step outline = press(QStringLiteral("article-outline"), QStringLiteral("the document's Outline button"),
                                   doc->outlineButton(), QStringLiteral("the outline panel"),
                                   [doc] { return doc && doc->isOutlineOpen() && doc->outline(); });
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
        if (co_await perform(memory))
            co_await closeDialog(visible<MemoryItemDialog>());
    }

    std::optional<Project> spaceNamed(const QString &name) const
    {
        for (const Project &project : lists().projects()) {
            if (project.name == name)
                return project;
        }
        return std::nullopt;
    }
    static SpaceRow *spaceRow(const QString &uuid)
    {
        for (SpaceRow *row : allVisible<SpaceRow>(QStringLiteral("spaceRow"))) {
            if (row->node().project.uuid == uuid)
                return row;
        }
        return nullptr;
    }

    // A Space: made in its dialog, the document moved into it with the
    // header's Space picker and made its main document, the Space opened
    // with its menu, and a mind map made in it.
    QCoro::Task<> space()
    {
        const QString name = QStringLiteral("Field work");
        const Step dialogStep = press(QStringLiteral("space-dialog"), QStringLiteral("the Spaces section's + button"),
                                      named("spacesAdd"), QStringLiteral("the Space dialog"),
                                      [] { return visible<ProjectDialog>() != nullptr; });
        if (!co_await perform(dialogStep))
            co_return;
        QPointer<ProjectDialog> dialog = visible<ProjectDialog>();
        type(dialog->nameField(), name);
        const std::function<bool()> typed = [dialog, name] { return dialog && dialog->nameField()->text() == name; };
        co_await waitFor(typed);
        const Step create = press(QStringLiteral("space-created"), QStringLiteral("the Space dialog's Create button"),
                                  dialog ? dialog->submitButton() : nullptr,
                                  QStringLiteral("the new Space in the sidebar"),
                                  [this, name] { return spaceNamed(name) && spaceRow(spaceNamed(name)->uuid); });
        if (!co_await perform(create))
            co_return;
        const QString uuid = spaceNamed(name)->uuid;

        // A new Space is selected at once; the document is under Articles.
        const Step articles = press(QStringLiteral("nav-articles"), QStringLiteral("the sidebar's Articles row"),
                                    named("nav_doc"), QStringLiteral("the document again"), [this] {
                                        return lists().kindFilter() == NoteKind::Doc && visible<DocEditor>() &&
                                               selectedKind(NoteKind::Doc);
                                    });
        co_await perform(articles);
        auto *doc = visible<DocEditor>();
        const Step picker = press(QStringLiteral("article-space-picker"), QStringLiteral("the document's Space picker"),
                                  doc && doc->header() ? doc->header()->picker() : nullptr,
                                  QStringLiteral("the Space picker menu"),
                                  [] { return visible<ProjectPickerMenu>() != nullptr; });
        if (co_await perform(picker)) {
            ProjectPickerMenu *menu = visible<ProjectPickerMenu>();
            QAbstractButton *entry = nullptr;
            for (int i = 0; menu && i < menu->items().size(); ++i) {
                if (menu->items().at(i).value == uuid)
                    entry = menu->button(i);
            }
            // The document leaves the Articles list (and so the editor) for
            // the Space, whose row counts it.
            const Step move = press(QStringLiteral("article-moved-to-space"), QStringLiteral("the picker's Space entry"),
                                    entry, QStringLiteral("the document counted in the Space"), [uuid] {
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
                                       const std::optional<Project> space = spaceNamed(name);
                                       return space && lists().selectedNote() &&
                                              space->mainDocUuid == lists().selectedNote()->uuid;
                                   });
        co_await perform(mainDoc);
        const Step menu = press(QStringLiteral("space-menu"), QStringLiteral("the Space's actions button"),
                                named("SpaceMenu"), QStringLiteral("the Space menu"),
                                [] { return openMenu() != nullptr; });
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

    // One entry of the Space's actions menu (by its value), which opens the
    // Space dialog; the dialog is cancelled.
    QCoro::Task<> spaceMenuEntry(const QString &name, const QString &value)
    {
        click(named("SpaceMenu"));
        const std::function<bool()> open = [] { return openMenu() != nullptr; };
        co_await waitFor(open);
        QMenu *menu = openMenu();
        QAction *entry = nullptr;
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->data().toString() == value)
                entry = action;
        }
        const Step step = press(name, QStringLiteral("the Space menu's entry ") + value, entry ? menu : nullptr,
                                QStringLiteral("the Space dialog"), [] { return visible<ProjectDialog>() != nullptr; },
                                [entry](QWidget *widget) { choose(static_cast<QMenu *>(widget), entry); });
        if (co_await perform(step))
            co_await closeDialog(visible<ProjectDialog>());
        closeStrayWindows();
    }

    // The mind map's own header buttons: its view menu and the restore of
    // the version before an agent's merge (none yet: a toast says so).
    QCoro::Task<> mindMapHeader()
    {
        QPointer<MindMapEditor> map = visible<MindMapEditor>();
        const Step views = press(QStringLiteral("mind-map-view-menu"), QStringLiteral("the mind map's view button"),
                                 map->modeButton(), QStringLiteral("the mind map's view menu"),
                                 [] { return openMenu() != nullptr; });
        if (co_await perform(views))
            closeStrayWindows();
        co_await settle(150);
        const QString none = trPair(QStringLiteral("这篇文档还没有合入前快照"),
                                    QStringLiteral("No pre-merge snapshot for this document"));
        const Step restore = press(QStringLiteral("mind-map-restore"), QStringLiteral("the mind map's restore button"),
                                   map ? map->restoreButton() : nullptr, QStringLiteral("the no-snapshot note"),
                                   [this, none] { return m_home->toast().message() == none; });
        co_await perform(restore);
    }

    static NoteListView *listView() { return visible<NoteListView>(); }
    static std::optional<QPoint> rowCentre(const QString &uuid)
    {
        NoteListView *view = listView();
        const int row = view ? view->noteModel()->rowOf(uuid) : -1;
        if (row < 0)
            return std::nullopt;
        return view->visualRect(view->noteModel()->index(row)).center();
    }
    static QMenu *openMenu() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }

    // A secondary click on the row of note: its menu.
    Step rowMenu(const QString &name, const std::optional<Note> &note) const
    {
        const std::optional<QPoint> at = note ? rowCentre(note->uuid) : std::nullopt;
        return press(name, QStringLiteral("a secondary click on a row"), at ? listView()->viewport() : nullptr,
                     QStringLiteral("the row menu"), [] { return openMenu() != nullptr; },
                     [at](QWidget *viewport) { contextClick(viewport, *at); });
    }
    // The entry of the open menu at index (from the end when negative).
    static Step menuEntry(const QString &name, const QString &control, int index, const QString &feature,
                          std::function<bool()> arrived)
    {
        return press(name, control, openMenu(), feature, std::move(arrived), [index](QWidget *widget) {
            auto *menu = static_cast<QMenu *>(widget);
            const QList<QAction *> actions = menu->actions();
            choose(menu, actions.value(index < 0 ? actions.size() + index : index));
        });
    }

    // The note list: All, search, a row's menu with pin and delete.
    QCoro::Task<> listActions()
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
        const Step remove = menuEntry(QStringLiteral("delete-confirm"), QStringLiteral("the row menu's Delete entry"),
                                      -1, QStringLiteral("the delete confirmation"),
                                      [] { return visible<QDialog>(QStringLiteral("ConfirmDialog")) != nullptr; });
        if (!co_await perform(remove))
            co_return;
        const Step confirm = press(QStringLiteral("deleted"), QStringLiteral("the confirmation's Delete button"),
                                   visible<QPushButton>(QStringLiteral("confirmAction")),
                                   QStringLiteral("the list without it"),
                                   [this] { return !listedKind(NoteKind::Mindmap); });
        co_await perform(confirm);
    }

    // A file of the import dialog chosen the way a user does: its name typed
    // into the dialog's name field, then Return.
    static Step chooseFile(QString name, const QString &fileName, QString feature, std::function<bool()> arrived)
    {
        auto *dialog = visible<QFileDialog>();
        return press(std::move(name), QStringLiteral("choosing ") + fileName + QStringLiteral(" in the import dialog"),
                     dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr,
                     std::move(feature), std::move(arrived), [fileName](QWidget *field) {
                         type(field, fileName);
                         pressKey(field, Qt::Key_Return);
                     });
    }
    static Step importButton(QString name)
    {
        return press(std::move(name), QStringLiteral("the Import button"), named("ImportButton"),
                     QStringLiteral("the open-file dialog"), [] { return visible<QFileDialog>() != nullptr; });
    }

    // Import: the file dialog shown and cancelled; a Markdown file imported
    // as a document; a PDF chosen, which opens the PDF import dialog (the
    // converter is missing here); then dictation, which asks for the speech
    // model.
    QCoro::Task<> imports()
    {
        const qsizetype before = lists().visibleNotes().size();
        const Step cancelled = importButton(QStringLiteral("import-dialog"));
        if (co_await perform(cancelled)) {
            visible<QFileDialog>()->reject();
            co_await settle();
            if (lists().visibleNotes().size() != before)
                fail(QStringLiteral("import-cancelled"), QStringLiteral("cancelling the import dialog added a note"));
        }
        const Step markdownDialog = importButton(QStringLiteral("import-markdown-dialog"));
        if (co_await perform(markdownDialog)) {
            const Step markdown =
                chooseFile(QStringLiteral("import-markdown"), QFileInfo(m_samples.markdown).fileName(),
                           QStringLiteral("the imported document"), [this] {
                               return lists().selectedNote() && lists().selectedNote()->title == QStringLiteral("Sample") &&
                                      visible<DocEditor>();
                           });
            co_await perform(markdown);
        }
        const Step pdfDialog = importButton(QStringLiteral("import-pdf-dialog"));
        if (co_await perform(pdfDialog)) {
            const Step pdf = chooseFile(
                QStringLiteral("pdf-import"), QFileInfo(m_samples.pdf).fileName(), QStringLiteral("the PDF import dialog"),
                [] { return visible<PdfImportDialog>() && !visible<PdfImportDialog>()->isDetecting(); });
            co_await perform(pdf);
            if (auto *dialog = visible<PdfImportDialog>())
                click(dialog->cancelButton());
            const std::function<bool()> closed = [] { return !visible<PdfImportDialog>(); };
            co_await waitFor(closed);
        }
        const Step dictation = press(QStringLiteral("dictation"), QStringLiteral("the Voice (dictation) button"),
                                     named("VoiceButton"), QStringLiteral("the speech model download prompt"),
                                     &NewUserWalk::downloadPromptShown);
        if (co_await perform(dictation))
            co_await cancelConfirm();
    }

    static MemorySceneNavRow *sceneRow(const QString &name)
    {
        for (MemorySceneNavRow *row : allVisible<MemorySceneNavRow>()) {
            if (row->scene().name == name)
                return row;
        }
        return nullptr;
    }

    static DesktopSettingsDialog *settingsDialog() { return visible<DesktopSettingsDialog>(); }

    // A step that ends on a page of the settings dialog.
    static Step settingsStep(QString name, QString control, QWidget *widget, const QString &page,
                             std::function<bool(QWidget *)> isPage)
    {
        return press(std::move(name), std::move(control), widget, QStringLiteral("the settings page ") + page,
                     [isPage] {
                         DesktopSettingsDialog *dialog = settingsDialog();
                         return dialog && dialog->page() && dialog->page()->isVisible() && isPage(dialog->page());
                     });
    }

    QCoro::Task<> closeSettings()
    {
        if (DesktopSettingsDialog *dialog = settingsDialog()) {
            click(dialog->closeButton());
            const std::function<bool()> closed = [] { return !settingsDialog(); };
            co_await waitFor(closed);
            co_await settle(150);
        }
    }

    // The sidebar's rows: the kinds, a new memory scene and its page, the
    // sync row and its menu, and the agent hint's Connect.
    QCoro::Task<> sidebarRows()
    {
        const Step shining = press(QStringLiteral("nav-shining"), QStringLiteral("the sidebar's Shining row"),
                                   named("nav_memo"), QStringLiteral("the memos"),
                                   [this] { return lists().kindFilter() == NoteKind::Memo; });
        co_await perform(shining);
        const Step articles = press(QStringLiteral("nav-articles-again"), QStringLiteral("the sidebar's Articles row"),
                                    named("nav_doc"), QStringLiteral("the documents without a Space"),
                                    [this] { return lists().kindFilter() == NoteKind::Doc; });
        co_await perform(articles);

        const QString sceneName = QStringLiteral("Cooking");
        const Step sceneDialog = press(QStringLiteral("memory-scene-dialog"),
                                       QStringLiteral("the Memory section's + button"), named("memoryAdd"),
                                       QStringLiteral("the memory scene dialog"),
                                       [] { return visible<MemorySceneDialog>() != nullptr; });
        if (co_await perform(sceneDialog)) {
            QPointer<MemorySceneDialog> dialog = visible<MemorySceneDialog>();
            type(dialog->nameField(), sceneName);
            const std::function<bool()> typed = [dialog, sceneName] {
                return dialog && dialog->nameField()->text() == sceneName;
            };
            co_await waitFor(typed);
            const Step create = press(QStringLiteral("memory-scene-created"),
                                      QStringLiteral("the scene dialog's Create button"),
                                      dialog ? dialog->submitButton() : nullptr,
                                      QStringLiteral("the new scene in the sidebar"),
                                      [sceneName] { return sceneRow(sceneName) != nullptr; });
            co_await perform(create);
        }
        const Step scenePage = press(QStringLiteral("memory-scene-page"), QStringLiteral("the new scene's row"),
                                     sceneRow(sceneName), QStringLiteral("the scene's page"),
                                     [] { return visible<MemorySceneView>() != nullptr; });
        co_await perform(scenePage);
        const Step back = press(QStringLiteral("nav-all-again"), QStringLiteral("the sidebar's All row"),
                                named("nav_all"), QStringLiteral("the note list"), [this] {
                                    return !lists().activeMemorySceneUuid() && visible<NoteListView>();
                                });
        co_await perform(back);

        const Step sync = press(QStringLiteral("sync-row"), QStringLiteral("the sync row"), named("syncRow"),
                                QStringLiteral("the pairing dialog (no device is trusted yet)"),
                                [] { return visible<PairDialog>() != nullptr; },
                                [](QWidget *row) { click(row, Qt::LeftButton, QPoint(24, row->height() / 2)); });
        if (co_await perform(sync)) {
            if (auto *close = visible<QAbstractButton>(QStringLiteral("pairClose")))
                click(close);
            const std::function<bool()> closed = [] { return !visible<PairDialog>(); };
            co_await waitFor(closed);
        }
        const Step syncMenu = settingsStep(QStringLiteral("sync-menu"), QStringLiteral("the sync row's ⋮ button"),
                                           named("syncMenu"), QStringLiteral("Sync & Devices"), [](QWidget *page) {
                                               return qobject_cast<SyncSettingsPanel *>(page) != nullptr;
                                           });
        co_await perform(syncMenu);
        co_await closeSettings();
        const Step connect = settingsStep(
            QStringLiteral("agent-hint-connect"), QStringLiteral("the agent hint's Connect button"),
            named("agentHintConnect"), QStringLiteral("the MCP page of Agent & MCP"), [](QWidget *page) {
                auto *rules = qobject_cast<RulesSettingsPanel *>(page);
                return rules && rules->tab() == AgentPanelTab::Mcp;
            });
        co_await perform(connect);
        co_await closeSettings();
    }

    static QWidget *railItem(DesktopSettingsTab tab)
    {
        DesktopSettingsDialog *dialog = settingsDialog();
        // The rail lists the tabs in their order.
        return dialog ? dialog->findChildren<QWidget *>(QStringLiteral("SettingsRailItem")).value(int(tab)) : nullptr;
    }

    static QWidget *tile(const char *objectName, int index)
    {
        DesktopSettingsDialog *dialog = settingsDialog();
        return dialog ? dialog->findChildren<QWidget *>(QString::fromLatin1(objectName)).value(index) : nullptr;
    }

    // The settings dialog from the sidebar, the theme and language tiles of
    // General (switched and back), and every tab by its rail entry.
    QCoro::Task<> settings()
    {
        const Step general =
            settingsStep(QStringLiteral("settings-general"), QStringLiteral("the sidebar's Settings row"),
                         named("settingsRow"), QStringLiteral("General"),
                         [](QWidget *page) { return qobject_cast<SettingsGeneralTab *>(page) != nullptr; });
        if (!co_await perform(general))
            co_return;
        // Theme tiles: dark, light, system; language tiles: system, Chinese, English.
        const int ownTheme = m_theme == ThemeMode::Dark ? 0 : 1;
        const int ownLanguage = m_language == AppLanguage::Zh ? 1 : 2;
        const Step theme = press(QStringLiteral("settings-theme"), QStringLiteral("the other theme's tile"),
                                 tile("ThemeTile", 1 - ownTheme), QStringLiteral("the other theme"),
                                 [this] { return AppTheme::instance().value() != m_theme; });
        if (co_await perform(theme)) {
            click(tile("ThemeTile", ownTheme));
            const std::function<bool()> back = [this] { return AppTheme::instance().value() == m_theme; };
            co_await waitFor(back);
        }
        const Step language = press(QStringLiteral("settings-language"), QStringLiteral("the other language's tile"),
                                    tile("LanguageTile", 3 - ownLanguage), QStringLiteral("the other language"),
                                    [this] { return AppLocale::instance().value() != m_language; });
        if (co_await perform(language)) {
            click(tile("LanguageTile", ownLanguage));
            const std::function<bool()> back = [this] { return AppLocale::instance().value() == m_language; };
            co_await waitFor(back);
        }
        co_await settle();

        const QList<std::pair<DesktopSettingsTab, std::function<bool(QWidget *)>>> pages{
            {DesktopSettingsTab::Ai, [](QWidget *p) { return qobject_cast<AiSettingsPanel *>(p) != nullptr; }},
            {DesktopSettingsTab::Agent, [](QWidget *p) { return qobject_cast<RulesSettingsPanel *>(p) != nullptr; }},
            {DesktopSettingsTab::Clipper, [](QWidget *p) { return qobject_cast<ClipSettingsPanel *>(p) != nullptr; }},
            {DesktopSettingsTab::Sync, [](QWidget *p) { return qobject_cast<SyncSettingsPanel *>(p) != nullptr; }},
            {DesktopSettingsTab::Trash,
             [](QWidget *p) {
                 auto *trash = qobject_cast<TrashPage *>(p);
                 return trash && trash->state().screen() == TrashPageState::Screen::Lists;
             }},
        };
        const QStringList names{QStringLiteral("settings-ai"), QStringLiteral("settings-agent"),
                                QStringLiteral("settings-web-clipper"), QStringLiteral("settings-sync"),
                                QStringLiteral("settings-trash")};
        for (int i = 0; i < pages.size(); ++i) {
            const QString label = DesktopSettingsDialog::tabLabel(pages.at(i).first);
            const Step page = settingsStep(names.at(i), QStringLiteral("the settings entry ") + label,
                                           railItem(pages.at(i).first), label, pages.at(i).second);
            co_await perform(page);
        }
        co_await closeSettings();
    }

    static SidebarToggleButton *listSidebarToggle()
    {
        for (SidebarToggleButton *button : allVisible<SidebarToggleButton>()) {
            if (button->objectName() != QLatin1String("sidebarToggle"))
                return button;
        }
        return nullptr;
    }

    // The sidebar's theme switch (and back), its hide button (and the list's
    // show button), and the agent hint hidden for today.
    QCoro::Task<> shellSwitches()
    {
        const Step theme = press(QStringLiteral("theme-switch"), QStringLiteral("the sidebar's theme switch"),
                                 named("themeSwitch"), QStringLiteral("the other theme"),
                                 [this] { return AppTheme::instance().value() != m_theme; });
        if (co_await perform(theme)) {
            click(named("themeSwitch"));
            const std::function<bool()> back = [this] { return AppTheme::instance().value() == m_theme; };
            co_await waitFor(back);
        }
        const Step hide = press(QStringLiteral("sidebar-hidden"), QStringLiteral("the sidebar's hide button"),
                                named("sidebarToggle"), QStringLiteral("the list without the sidebar"),
                                [this] { return m_home->state().modes().sidebarHidden() && !named("Sidebar"); });
        if (!co_await perform(hide))
            co_return;
        const Step show = press(QStringLiteral("sidebar-shown"), QStringLiteral("the list's show-sidebar button"),
                                listSidebarToggle(), QStringLiteral("the sidebar again"),
                                [this] { return !m_home->state().modes().sidebarHidden() && named("Sidebar"); });
        co_await perform(show);
        const Step hint = press(QStringLiteral("agent-hint-hidden"), QStringLiteral("the agent hint's close button"),
                                named("agentHintClose"), QStringLiteral("the sidebar without the hint"),
                                [] { return !named("agentHint"); });
        co_await perform(hint);
    }

    // The memo opened from its row and turned into an article from its
    // header.
    QCoro::Task<> convertMemo()
    {
        const std::optional<Note> memoNote = listedKind(NoteKind::Memo);
        const std::optional<QPoint> at = memoNote ? rowCentre(memoNote->uuid) : std::nullopt;
        const Step open = press(QStringLiteral("memo-open"), QStringLiteral("a click on the memo's row"),
                                at ? listView()->viewport() : nullptr, QStringLiteral("the memo editor"),
                                [] { return visible<MemoEditorPane>() != nullptr; },
                                [at](QWidget *viewport) { click(viewport, Qt::LeftButton, *at); });
        if (!co_await perform(open))
            co_return;
        const QString uuid = memoNote->uuid;
        const Step convert = press(QStringLiteral("memo-converted"), QStringLiteral("the memo's Convert to Article button"),
                                   visible<MemoEditorPane>()->convertButton(), QStringLiteral("the memo as a document"),
                                   [this, uuid] {
                                       return lists().selectedNote() && lists().selectedNote()->uuid == uuid &&
                                              selectedKind(NoteKind::Doc) && visible<DocEditor>();
                                   });
        co_await perform(convert);
    }

    void save(const QString &name)
    {
        const QString path =
            QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(m_step, 2, 10, QLatin1Char('0')).arg(name));
        // The whole screen: menus and dialogs are windows of their own.
        if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
            fail(name, QStringLiteral("cannot write ") + path);
        else
            std::printf("%s\n", qPrintable(path));
    }

    bool fail(const QString &name, const QString &why)
    {
        std::fprintf(stderr, "walk: step %02d %s: %s\n", m_step, qPrintable(name), qPrintable(why));
        ++m_failures;
        return false;
    }

    QString m_folder;
    ThemeMode m_theme;
    AppLanguage m_language;
    SampleFiles m_samples;
    MemoryCredentialStore m_secrets;
    ScreenshotHost m_host;
    DesktopHome *m_home = nullptr;
    int m_step = 0;
    int m_failures = 0;
};

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HtmlPdfBridge::registerPageScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    const QStringList args = QApplication::arguments();
    const QStringList themes{QStringLiteral("light"), QStringLiteral("dark")};
    const QStringList languages{QStringLiteral("zh"), QStringLiteral("en")};
    if (args.size() != 4 || !themes.contains(args.at(2)) || !languages.contains(args.at(3))) {
        std::fprintf(stderr, "usage: tessaline-walkthrough <folder> <light|dark> <zh|en>\n");
        return 2;
    }
    QDir().mkpath(args.at(1));
    NewUserWalk walk(args.at(1), args.at(2) == themes.at(1) ? ThemeMode::Dark : ThemeMode::Light,
                     args.at(3) == languages.at(1) ? AppLanguage::En : AppLanguage::Zh);
    QTimer::singleShot(0, [&walk] { runAndQuit(walk); });
    return app.exec();
}
