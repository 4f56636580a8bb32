#include "app/data/store/hlc.h"
#include "app/data/notes/mind_map.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/sync_service.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/document/doc_inline_editor.h"
#include "app/ui/shell/editor_pane.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/mind_map/mind_map_view.h"
#include "app/ui/memo/rich_note_editor.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/home_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The ways an open note is edited.
enum class Way { Memo, DocSource, DocInline, MindMapOutline, MindMapCanvas };

struct Kind {
    const char *name;
    Way way;
    QString mine;   // the note when opened
    QString theirs; // the version another device stored
};

// Titles of a mind map's nodes, depth first.
void _titles(const MindMapNode &node, QStringList &into)
{
    into << node.title;
    for (const MindMapNode &child : node.children)
        _titles(child, into);
}

// The real home screen with a note open in one of its editors while a newer
// version of that note arrives as a sync brings it: written by the sync
// path's apply, then announced through the sync service's revision.
class StoredVersionArrivalTest : public HomeFixture {
protected:
    void TearDown() override
    {
        home.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HomeFixture::TearDown();
    }

    void openHome()
    {
        home = std::make_unique<DesktopHome>();
        home->resize(1180, 780);
        home->show();
        QApplication::setActiveWindow(home.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
        TestCoro::wait(home->state().reload(false));
    }

    EditorPane *pane() const { return qobject_cast<EditorPane *>(home->editorPane()); }

    Note create(const Kind &kind)
    {
        if (kind.way == Way::Memo)
            return memo(kind.mine);
        return doc(kind.mine, {}, _isMindMap(kind) ? NoteKind::Mindmap : NoteKind::Doc);
    }

    static bool _isMindMap(const Kind &kind)
    {
        return kind.way == Way::MindMapOutline || kind.way == Way::MindMapCanvas;
    }

    static void layOut()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Opens note from the All list and shows it the way kind edits it.
    void open(const Kind &kind, const Note &note)
    {
        DesktopHomeState &state = home->state();
        TestCoro::wait(state.reload(true));
        const std::optional<Note> row = state.lists().visibleNote(note.uuid);
        ASSERT_TRUE(row);
        state.selectNote(*row);
        layOut();
        ASSERT_TRUE(pane()->editor());
        if (kind.way == Way::DocSource)
            docEditor()->setMode(DocMode::Source);
        if (kind.way == Way::MindMapOutline)
            mindMap()->setMode(MindMapEditor::Mode::Source);
        if (kind.way == Way::DocInline) {
            // A double click on the paragraph opens the inline editor.
            MarkdownView *view = docEditor()->preview();
            ASSERT_TRUE(view);
            const QList<MarkdownAnchor> anchors = view->anchors();
            ASSERT_FALSE(anchors.isEmpty());
            const QPoint at = view->mapFromGlobal(anchors.last().rect.topLeft() + QPointF(10, 8)).toPoint();
            clock.advance(1000);
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            clock.advance(100);
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            layOut();
            ASSERT_TRUE(docEditor()->isEditing());
        }
    }

    DocEditor *docEditor() const { return qobject_cast<DocEditor *>(pane()->editor()); }
    MindMapEditor *mindMap() const { return qobject_cast<MindMapEditor *>(pane()->editor()); }
    MemoEditorPane *memoEditor() const { return qobject_cast<MemoEditorPane *>(pane()->editor()); }

    // Types at the end of what kind edits.
    void type(const Kind &kind, const QString &text)
    {
        switch (kind.way) {
        case Way::Memo: {
            BlockTextField *field = memoEditor()->editor()->textField(0);
            field->setFocus();
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, text);
            break;
        }
        case Way::DocSource:
            docEditor()->sourceEditor()->moveCursor(QTextCursor::End);
            QTest::keyClicks(docEditor()->sourceEditor(), text);
            break;
        case Way::DocInline:
            docEditor()->inlineField()->moveCursor(QTextCursor::End);
            QTest::keyClicks(docEditor()->inlineField(), text);
            break;
        case Way::MindMapOutline:
            mindMap()->sourceEditor()->moveCursor(QTextCursor::End);
            QTest::keyClicks(mindMap()->sourceEditor(), text);
            break;
        case Way::MindMapCanvas:
            // The canvas shows the outline typed beside it.
            mindMap()->setMode(MindMapEditor::Mode::Split);
            mindMap()->sourceEditor()->moveCursor(QTextCursor::End);
            QTest::keyClicks(mindMap()->sourceEditor(), text);
            mindMap()->setMode(MindMapEditor::Mode::Canvas);
            break;
        }
        layOut();
    }

    // What the editor shows, in the terms of shownFor.
    QString shown(const Kind &kind) const
    {
        switch (kind.way) {
        case Way::Memo:
            return memoEditor()->editor()->doc().join(true);
        case Way::DocSource:
            return docEditor()->sourceEditor()->toPlainText();
        case Way::DocInline:
            return docEditor()->isEditing() ? docEditor()->inlineField()->text() : u"(not editing)"_s;
        case Way::MindMapOutline:
            return mindMap()->sourceEditor()->toPlainText();
        case Way::MindMapCanvas: {
            QStringList titles;
            for (const MindMapLayoutBox &box : mindMap()->canvas()->layout().boxes)
                titles << box.node.title;
            return titles.join(u'|');
        }
        }
        return QString();
    }
    // What the editor shows for a note holding text.
    static QString shownFor(const Kind &kind, const QString &text)
    {
        if (kind.way != Way::MindMapCanvas)
            return text;
        QStringList titles;
        _titles(parseMindMapMarkdown(text), titles);
        return titles.join(u'|');
    }

    // The note's text as stored: a memo's text, else its Markdown.
    static QString textOf(const Note &note) { return note.kind == NoteKind::Memo ? note.text : note.content; }
    QString storedText(const QString &uuid) { return textOf(*TestCoro::wait(db().findByUuid(uuid))); }
    // Every live note holding text, other than the one with uuid.
    QList<Note> othersHolding(const QString &uuid, const QString &text)
    {
        QList<Note> found;
        for (const Note &note : TestCoro::wait(db().list())) {
            if (note.uuid != uuid && textOf(note) == text)
                found << note;
        }
        return found;
    }

    // Another device's version of note arrives: the sync path applies its
    // row, edited from the version this device holds, then the sync
    // service announces new data.
    void arrive(const Note &note, const QString &text)
    {
        QVariantMap row = *TestCoro::wait(SyncRows::rowByUuid(db(), note.uuid));
        const Hlc local = *Hlc::parse(row.value(u"hlc"_s).toString());
        row.insert(u"sync_hlc"_s, local.encode());
        row.insert(u"hlc"_s, Hlc(local.millis() + 5000, 0, u"peerdevice"_s).encode());
        row.insert(u"updated_at"_s, local.millis() + 5000);
        if (note.kind == NoteKind::Memo) {
            const NoteDoc blocks = NoteDoc::fromLegacy(text);
            row.insert(u"text"_s, blocks.join(true));
            row.insert(u"doc"_s, blocks.encode());
            row.insert(u"title"_s, Note::titleOf(text));
        } else {
            row.insert(u"content"_s, text);
        }
        SyncKinds::RowsByKind rows;
        rows[SyncKinds::Notes] = {row};
        const RemoteApply::Outcomes outcomes = TestCoro::wait(RemoteApply::applyReceived(db(), rows));
        ASSERT_EQ(outcomes[SyncKinds::Notes].size(), 1);
        ASSERT_TRUE(outcomes[SyncKinds::Notes].first().applied);
        ASSERT_FALSE(outcomes[SyncKinds::Notes].first().conflictCopy);
        SyncService &sync = SyncService::instance();
        sync.revision.setValue(sync.revision.value() + 1);
    }

    // The home screen has taken the arrival in and the editor has read the
    // store behind the note's saves.
    bool settledOn(const QString &uuid, const QString &text)
    {
        return QTest::qWaitFor([&] {
            const std::optional<Note> &selected = home->state().lists().selectedNote();
            return selected && selected->uuid == uuid && textOf(*selected) == text &&
                   !pane()->actions()->saveQueue()->pending(uuid);
        });
    }

    qint64 autosaveDelay(const Kind &kind) const
    {
        if (kind.way == Way::Memo)
            return MemoEditorPane::autosaveDelayMs;
        return _isMindMap(kind) ? MindMapEditor::autosaveDelayMs : DocEditor::autosaveDelayMs;
    }

    std::unique_ptr<DesktopHome> home;
};

const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> all{
        {"memo", Way::Memo, u"Mine"_s, u"Mine B2"_s},
        {"document source", Way::DocSource, u"# Mine\n\nfirst"_s, u"# Mine\n\nfirst B2"_s},
        {"document inline", Way::DocInline, u"# Inline\n\nfirst"_s, u"# Inline\n\nfirst B2"_s},
        {"mind-map outline", Way::MindMapOutline, u"# Mine\n- a"_s, u"# Mine\n- a B2"_s},
        {"mind-map canvas", Way::MindMapCanvas, u"# Canvas\n- a"_s, u"# Canvas\n- a B2"_s},
    };
    return all;
}

TEST_F(StoredVersionArrivalTest, AnEditorWithNothingPendingTakesTheArrivedVersionAndSavesOnTopOfIt)
{
    openHome();
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const Note note = create(kind);
        open(kind, note);
        ASSERT_EQ(shown(kind), shownFor(kind, kind.mine));

        arrive(note, kind.theirs);
        ASSERT_TRUE(settledOn(note.uuid, kind.theirs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(kind) == shownFor(kind, kind.theirs); }))
            << shown(kind).toStdString();

        // Typing goes on over the arrived version: no copy, nothing lost.
        type(kind, u" A3"_s);
        clock.advance(autosaveDelay(kind));
        const QString both = kind.theirs + u" A3"_s;
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(note.uuid) == both; })) << storedText(note.uuid).toStdString();
        EXPECT_TRUE(othersHolding(note.uuid, kind.theirs).isEmpty());
        EXPECT_TRUE(othersHolding(note.uuid, kind.mine).isEmpty());
        EXPECT_EQ(shown(kind), shownFor(kind, both));
    }
}

TEST_F(StoredVersionArrivalTest, PendingEditsAndTheArrivedVersionAreBothKept)
{
    openHome();
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const Note note = create(kind);
        open(kind, note);
        type(kind, u" A1"_s); // not saved yet: the autosave's time has not come
        const QString typed = kind.mine + u" A1"_s;

        arrive(note, kind.theirs);
        ASSERT_TRUE(settledOn(note.uuid, kind.theirs));
        EXPECT_EQ(shown(kind), shownFor(kind, typed)) << "what is typed stays on screen";

        // The save finds the note moved on: the typing becomes a conflict
        // copy, the note keeps the arrived version, and the editor shows it.
        clock.advance(autosaveDelay(kind));
        ASSERT_TRUE(QTest::qWaitFor([&] { return othersHolding(note.uuid, typed).size() == 1; }));
        EXPECT_EQ(storedText(note.uuid), kind.theirs) << "the arrived version is not overwritten";
        const Note copy = othersHolding(note.uuid, typed).first();
        EXPECT_EQ(copy.kind, note.kind);
        EXPECT_TRUE(copy.title.contains(u"冲突副本"_s)) << copy.title.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(kind) == shownFor(kind, kind.theirs); }))
            << shown(kind).toStdString();

        // From there on the editor writes over the version it shows.
        type(kind, u" A2"_s);
        clock.advance(autosaveDelay(kind));
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(note.uuid) == kind.theirs + u" A2"_s; }))
            << storedText(note.uuid).toStdString();
        EXPECT_EQ(othersHolding(note.uuid, typed).size(), 1);
    }
}

} // namespace
