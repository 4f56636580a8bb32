// Every editor, every way in: what is typed survives every reload the home
// screen makes while the note is open.
#include "app/data/memory/memory_store.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/sync_service.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/document/doc_inline_editor.h"
#include "app/ui/shell/editor_pane.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/memory/memory_scene_view.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/ui/editors/pane_editor.h"
#include "app/ui/shell/new_note_actions.h"
#include "app/ui/home/note_list_actions.h"
#include "app/ui/shell/note_list_pane.h"
#include "app/ui/memo/rich_note_editor.h"
#include "tests/ui/home_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

enum class Way { All, Space, Scene, Search, MindMaps };
// Where the keys go: a memo, a document's source or its inline editor in
// the rendered view, a mind map's outline.
enum class Typing { Memo, DocSource, DocInline, MapOutline };

class HomeReloadsTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        research = space(u"Research"_s);
        // A document of the Space that mind maps there do not link yet: their
        // banner offers Link All.
        doc(u"# Field notes\n\nbirds\n"_s, research.uuid);
        elsewhere = memo(u"changed by another device"_s);
        NewMemoryScene draft;
        draft.name = u"Reading"_s;
        scene = TestCoro::wait(MemoryStore::createMemoryScene(db(), draft));
        // The Import button's file is the one the case has just written; no
        // open-file dialog runs its own loop in the middle of the test.
        NewNoteActions::Hooks hooks;
        hooks.chooseImportFile = [this](QWidget *) { return importPath; };
        home = std::make_unique<DesktopHome>(nullptr, nullptr, std::move(hooks));
        home->resize(1180, 780);
        home->show();
        QApplication::setActiveWindow(home.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(home.get()));
        TestCoro::wait(state().reload(false));
    }

    void TearDown() override
    {
        home.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HomeFixture::TearDown();
    }

    DesktopHomeState &state() { return home->state(); }
    NoteListPane &list() { return *static_cast<NoteListPane *>(home->noteListPane()); }
    PaneEditor *editor() { return static_cast<EditorPane *>(home->editorPane())->editor(); }
    bool editing(const QString &uuid)
    {
        return editor() && editor()->note().uuid == uuid && home->editorPane()->isVisibleTo(home.get());
    }

    // What the note holds: a memo's text, else its Markdown.
    QString stored(const QString &uuid)
    {
        const Note note = *TestCoro::wait(db().findByUuid(uuid));
        return note.kind == NoteKind::Memo ? note.text : note.content;
    }

    // Waits for a reload that action starts, and for the one after it when
    // the first brought a linked file in.
    void reloadingAfter(const std::function<void()> &action)
    {
        const quint64 before = state().lists().listRead();
        action();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state().lists().listRead() > before; }, 30000));
    }

    // Selects the note's row among the visible ones, as a click on it does.
    void clickRow(const QString &uuid)
    {
        const std::optional<Note> row = state().lists().visibleNote(uuid);
        ASSERT_TRUE(row) << "the list shows the note";
        state().selectNote(*row);
    }

    // Opens note the way given; a new mind map in the Space is made there
    // with the Map button's action instead.
    void openBy(Way way, const Note &note)
    {
        switch (way) {
        case Way::All:
            TestCoro::wait(state().filterByKind(std::nullopt));
            clickRow(note.uuid);
            break;
        case Way::MindMaps:
            TestCoro::wait(state().filterByKind(NoteKind::Mindmap));
            clickRow(note.uuid);
            break;
        case Way::Space:
            state().setActiveProject(research.uuid);
            TestCoro::wait(state().reload(false));
            if (note.kind == NoteKind::Mindmap)
                state().selectNote(note); // what the Map button does with the map it made
            else
                clickRow(note.uuid);
            break;
        case Way::Search:
            TestCoro::wait(state().filterByKind(std::nullopt));
            reloadingAfter([&] {
                list().listActions().search(QString::fromLatin1(searchWord));
                clock.advance(220);
            });
            clickRow(note.uuid);
            break;
        case Way::Scene:
            state().setActiveMemoryScene(scene.uuid);
            ASSERT_TRUE(home->memorySceneView()->isVisibleTo(home.get()));
            // A card's source note, opened from the scene's page.
            home->memorySceneView()->inputs().onOpenNote(note.uuid);
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return editing(note.uuid); }, 30000));
    }

    // The open document's inline editor, opened with a double click on its
    // first rendered block when it is not open yet.
    DocInlineField *inlineField(DocEditor *doc)
    {
        if (!doc->isEditing()) {
            doc->setMode(DocMode::Preview);
            MarkdownView *view = nullptr;
            const bool rendered = QTest::qWaitFor(
                [&] { return (view = doc->preview()) && !view->anchors().isEmpty(); }, 10000);
            EXPECT_TRUE(rendered) << "the rendered document";
            if (!rendered)
                return nullptr;
            const QPoint at =
                view->mapFromGlobal(view->anchors().first().rect.topLeft() + QPointF(20, 10)).toPoint();
            clock.advance(1000); // no first press pending
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            clock.advance(100);
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            EXPECT_TRUE(QTest::qWaitFor([&] { return doc->isEditing(); }, 30000)) << "the inline editor";
        }
        return doc->isEditing() ? doc->inlineField() : nullptr;
    }

    // Types text at the end of the open editor: the first block of a memo,
    // the source or the inline editor of a document, the outline of a mind
    // map.
    void type(const QString &text)
    {
        if (auto *memo = qobject_cast<MemoEditorPane *>(editor())) {
            BlockTextField *field = memo->editor()->textField(0);
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, text);
            return;
        }
        if (auto *doc = qobject_cast<DocEditor *>(editor()); doc && typing == Typing::DocInline) {
            DocInlineField *field = inlineField(doc);
            ASSERT_TRUE(field);
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, text);
            return;
        }
        QPlainTextEdit *source = nullptr;
        if (auto *doc = qobject_cast<DocEditor *>(editor())) {
            doc->setMode(DocMode::Source);
            source = doc->sourceEditor();
        } else {
            auto *map = qobject_cast<MindMapEditor *>(editor());
            map->setMode(MindMapEditor::Mode::Source);
            source = map->sourceEditor();
        }
        source->moveCursor(QTextCursor::End);
        QTest::keyClicks(source, text);
    }

    // Lets every autosave run and waits until uuid holds expected.
    void savedAs(const QString &uuid, const QString &expected)
    {
        clock.advance(1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored(uuid) == expected; }, 30000))
            << "stored: " << stored(uuid).toStdString() << "\nexpected: " << expected.toStdString();
    }

    // Another device changed another note: written as sync writes it, told
    // as sync tells the screen.
    void syncArrives()
    {
        QVariantMap row = *TestCoro::wait(SyncRows::rowByUuid(db(), elsewhere.uuid));
        row.insert(u"text"_s, row.value(u"text"_s).toString() + u" again"_s);
        row.insert(u"hlc"_s, db().issueSyncHlc());
        TestCoro::wait(SyncRows::upsertRemote(db(), row));
        reloadingAfter([] {
            SyncService &sync = SyncService::instance();
            sync.revision.setValue(sync.revision.value() + 1);
        });
    }

    // Link All of the open mind map's banner.
    void linkAll()
    {
        auto *map = qobject_cast<MindMapEditor *>(editor());
        ASSERT_TRUE(QTest::qWaitFor([&] { return map->linkAllButton()->isVisible() && !map->unlinked().isEmpty(); },
                                    30000));
        reloadingAfter([&] { map->linkAllButton()->click(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return map->unlinked().isEmpty(); }, 30000));
    }

    void pin(const QString &uuid)
    {
        const Note note = *TestCoro::wait(db().findByUuid(uuid));
        TestCoro::wait(list().listActions().togglePin(note));
    }

    // Another note deleted from its row's menu, confirmed in the dialog.
    void deleteAnother()
    {
        const Note victim = memo(u"to be deleted"_s);
        QCoro::Task<> deleting = list().listActions().deleteNote(victim);
        QDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QDialog *open : home->findChildren<QDialog *>(u"ConfirmDialog"_s)) {
                    if (open->isVisible())
                        dialog = open;
                }
                return dialog != nullptr;
            },
            10000));
        dialog->findChild<QPushButton *>(u"confirmAction"_s)->click();
        TestCoro::wait(std::move(deleting));
        EXPECT_TRUE(TestCoro::wait(db().findByUuid(victim.uuid))->deletedAt);
    }

    // Imports a Markdown file as the Import button does, the file chosen;
    // the imported document is opened.
    void importFile()
    {
        importPath = QDir(m_dir.path()).filePath(u"imported.md"_s);
        QFile file(importPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Imported\n\nfrom disk\n");
        file.close();
        TestCoro::wait(list().newNoteActions().importFile());
        ASSERT_TRUE(state().lists().selectedNote());
        EXPECT_EQ(state().lists().selectedNote()->title, u"Imported"_s);
    }

    static constexpr const char *searchWord = "zephyr";

    Project research;
    Note elsewhere;
    MemoryScene scene;
    QString importPath;
    Typing typing = Typing::Memo;
    std::unique_ptr<DesktopHome> home;
};

TEST_F(HomeReloadsTest, EveryEditorFromEveryWayInKeepsAllThatIsTypedThroughEveryReload)
{
    struct Case {
        const char *name;
        Typing typing;
        Way way;
    };
    // A memo is never listed under a Space.
    const Case cases[] = {
        {"memo from All", Typing::Memo, Way::All},
        {"memo from a memory scene", Typing::Memo, Way::Scene},
        {"memo from search results", Typing::Memo, Way::Search},
        {"document source from All", Typing::DocSource, Way::All},
        {"document source from its Space", Typing::DocSource, Way::Space},
        {"document source from a memory scene", Typing::DocSource, Way::Scene},
        {"document source from search results", Typing::DocSource, Way::Search},
        {"document inline from All", Typing::DocInline, Way::All},
        {"document inline from its Space", Typing::DocInline, Way::Space},
        {"document inline from a memory scene", Typing::DocInline, Way::Scene},
        {"document inline from search results", Typing::DocInline, Way::Search},
        {"mind map from All", Typing::MapOutline, Way::All},
        {"mind map from its Space", Typing::MapOutline, Way::Space},
        {"mind map from a memory scene", Typing::MapOutline, Way::Scene},
        {"mind map from search results", Typing::MapOutline, Way::Search},
        {"mind map from the Mind Maps entry", Typing::MapOutline, Way::MindMaps},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typing = c.typing;
        const NoteKind kind = c.typing == Typing::Memo        ? NoteKind::Memo
                              : c.typing == Typing::MapOutline ? NoteKind::Mindmap
                                                               : NoteKind::Doc;
        state().setQuery(QString());
        const QString word = QString::fromLatin1(searchWord);
        Note note;
        QString expected;
        if (kind == NoteKind::Memo) {
            expected = u"memo about "_s + word;
            note = memo(expected);
        } else {
            expected = u"# Plan "_s + word + u"\n\n- first\n"_s;
            note = doc(expected, research.uuid, kind);
        }
        openBy(c.way, note);

        type(u" one"_s);
        expected += u" one"_s;
        savedAs(note.uuid, expected);

        // Every reload the screen makes while the note stays open.
        syncArrives();
        ASSERT_TRUE(editing(note.uuid)) << "after a sync arrival";
        if (kind == NoteKind::Mindmap) {
            linkAll();
            ASSERT_TRUE(editing(note.uuid)) << "after Link All";
            const QString linked = stored(note.uuid);
            EXPECT_TRUE(linked.contains(u" one"_s) && linked.contains(u"Field notes"_s)) << linked.toStdString();
            expected = linked;
        }
        pin(note.uuid);
        ASSERT_TRUE(editing(note.uuid)) << "after pinning it";
        deleteAnother();
        ASSERT_TRUE(editing(note.uuid)) << "after deleting another note";
        type(u" two"_s);
        expected += u" two"_s;
        savedAs(note.uuid, expected);
        ASSERT_TRUE(editing(note.uuid)) << "after its own save";

        // Importing opens the imported document: the note is left, with
        // what was typed saved, and is opened again the same way.
        type(u" three"_s);
        expected += u" three"_s;
        importFile();
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored(note.uuid) == expected; }, 30000)) << "saved on leaving";
        openBy(c.way, *TestCoro::wait(db().findByUuid(note.uuid)));
        type(u" four"_s);
        expected += u" four"_s;

        // Closing: another note is opened.
        state().selectNote(*TestCoro::wait(db().findByUuid(elsewhere.uuid)));
        savedAs(note.uuid, expected);
        TestCoro::wait(state().reload(false));
    }
}

} // namespace
