#include "app/data/store/hlc.h"
#include "app/data/notes/mind_map.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/sync_service.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/home/home_toast.h"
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
        // copy, the note keeps the arrived version, and the editor goes on
        // with the copy, still showing what was typed.
        clock.advance(autosaveDelay(kind));
        ASSERT_TRUE(QTest::qWaitFor([&] { return othersHolding(note.uuid, typed).size() == 1; }));
        EXPECT_EQ(storedText(note.uuid), kind.theirs) << "the arrived version is not overwritten";
        const Note copy = othersHolding(note.uuid, typed).first();
        EXPECT_EQ(copy.kind, note.kind);
        EXPECT_TRUE(copy.title.contains(u"冲突副本"_s)) << copy.title.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane()->editor()->note().uuid == copy.uuid; }));
        EXPECT_EQ(home->state().lists().selectedNote()->uuid, copy.uuid);
        EXPECT_EQ(shown(kind), shownFor(kind, typed));

        // From there on the editor writes into the copy, which stays one.
        type(kind, u" A2"_s);
        clock.advance(autosaveDelay(kind));
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(copy.uuid) == typed + u" A2"_s; }))
            << storedText(copy.uuid).toStdString();
        EXPECT_EQ(storedText(note.uuid), kind.theirs);
        EXPECT_TRUE(TestCoro::wait(db().findByUuid(copy.uuid))->title.contains(u"冲突副本"_s));
    }
}

TEST_F(StoredVersionArrivalTest, ASavedEditTheSyncKeptAsACopyStaysInTheEditor)
{
    openHome();
    const Kind kind{"document source", Way::DocSource, u"# Kept\n\nfirst"_s, {}};
    const Note note = create(kind);
    // Exchanged once, then edited and saved here, not exchanged again.
    const QVariantMap row = *TestCoro::wait(SyncRows::rowByUuid(db(), note.uuid));
    TestCoro::wait(SyncRows::markSynced(db(), {{note.uuid, row.value(u"hlc"_s).toString()}}));
    open(kind, note);
    type(kind, u" mine"_s);
    clock.advance(autosaveDelay(kind));
    const QString mine = kind.mine + u" mine"_s;
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(note.uuid) == mine; }));

    // Another device's version replaces it; the sync keeps this device's as
    // a copy, and the editor goes on with the copy.
    QVariantMap theirs = *TestCoro::wait(SyncRows::rowByUuid(db(), note.uuid));
    const Hlc local = *Hlc::parse(theirs.value(u"hlc"_s).toString());
    theirs.insert(u"hlc"_s, Hlc(local.millis() + 5000, 0, u"peerdevice"_s).encode());
    theirs.insert(u"content"_s, u"# Kept\n\nfirst theirs"_s);
    SyncKinds::RowsByKind rows;
    rows[SyncKinds::Notes] = {theirs};
    const RemoteApply::Outcomes outcomes = TestCoro::wait(RemoteApply::applyReceived(db(), rows));
    ASSERT_TRUE(outcomes[SyncKinds::Notes].first().conflictCopy);
    SyncService &sync = SyncService::instance();
    sync.revision.setValue(sync.revision.value() + 1);

    ASSERT_EQ(othersHolding(note.uuid, mine).size(), 1);
    const Note copy = othersHolding(note.uuid, mine).first();
    EXPECT_TRUE(copy.title.startsWith(u"Kept（冲突副本 "_s)) << copy.title.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane()->editor()->note().uuid == copy.uuid; }));
    EXPECT_EQ(shown(kind), mine);
    EXPECT_TRUE(home->toast().message().contains(copy.title)) << home->toast().message().toStdString();

    type(kind, u" more"_s);
    clock.advance(autosaveDelay(kind));
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(copy.uuid) == mine + u" more"_s; }));
    EXPECT_EQ(storedText(note.uuid), u"# Kept\n\nfirst theirs"_s);
    EXPECT_EQ(TestCoro::wait(db().findByUuid(copy.uuid))->title, copy.title);
}

// What the user goes on typing after another device's version lands in
// the open editor: each way of editing, with and without edits waiting to
// be saved, with the other device's line above the caret, below it, or on
// the caret's own line. The user's words stay together, and the other
// device's text stays whole.
class TypingThroughArrivalTest : public StoredVersionArrivalTest {
protected:
    enum class Change { Above, Below, OwnLine };

    static QString wrap(const Kind &kind, const QStringList &lines)
    {
        switch (kind.way) {
        case Way::Memo:
            return lines.join(u'\n');
        case Way::DocSource:
        case Way::DocInline:
            return u"# Plan\n\n"_s + lines.join(u'\n');
        case Way::MindMapOutline:
        case Way::MindMapCanvas:
            return u"# Map\n- "_s + lines.join(u"\n- "_s);
        }
        return QString();
    }

    static QStringList changed(QStringList lines, Change change)
    {
        switch (change) {
        case Change::Above:
            lines.insert(1, u"PEER line"_s);
            break;
        case Change::Below:
            lines.insert(2, u"PEER line"_s);
            break;
        case Change::OwnLine:
            lines[1] = u"PEER "_s + lines[1] + u" peer"_s;
            break;
        }
        return lines;
    }

    // Puts the caret at the end of the user's words, as a click there would.
    void placeCaret(const Kind &kind, const QString &words)
    {
        if (kind.way == Way::Memo) {
            BlockTextField *field = memoEditor()->editor()->textField(1);
            ASSERT_TRUE(field);
            field->setFocus();
            field->moveCursor(QTextCursor::End);
            return;
        }
        QPlainTextEdit *plain = nullptr;
        if (kind.way == Way::DocSource)
            plain = docEditor()->sourceEditor();
        else if (kind.way != Way::DocInline)
            plain = mindMap()->sourceEditor();
        const QString text = plain ? plain->toPlainText() : docEditor()->inlineField()->text();
        const qsizetype at = text.indexOf(words) + words.size();
        if (!plain) {
            docEditor()->inlineField()->setFocus();
            docEditor()->inlineField()->setCaret(at);
            return;
        }
        plain->setFocus();
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(int(at));
        plain->setTextCursor(cursor);
    }

    // Types where the caret is: no click, no move.
    void typeOn(const Kind &kind, const QString &text)
    {
        QWidget *target = nullptr;
        switch (kind.way) {
        case Way::Memo:
            target = qobject_cast<BlockTextField *>(QApplication::focusWidget());
            break;
        case Way::DocSource:
            target = docEditor()->sourceEditor();
            break;
        case Way::DocInline:
            target = docEditor()->inlineField();
            break;
        case Way::MindMapOutline:
        case Way::MindMapCanvas:
            target = mindMap()->sourceEditor();
            break;
        }
        ASSERT_TRUE(target) << "the caret's field has the keyboard";
        QTest::keyClicks(target, text);
        layOut();
    }

    // The canvas shows the outline typed beside it.
    void expectCanvasShows(const Kind &kind, const QString &text)
    {
        if (kind.way == Way::MindMapCanvas)
            EXPECT_EQ(shown(kind), shownFor(kind, text));
    }
};

TEST_F(TypingThroughArrivalTest, TheUsersWordsStayTogetherAndTheOtherDevicesTextStaysWhole)
{
    const std::vector<Kind> ways{
        {"memo", Way::Memo, {}, {}},
        {"document source", Way::DocSource, {}, {}},
        {"document inline", Way::DocInline, {}, {}},
        {"mind-map outline", Way::MindMapOutline, {}, {}},
        {"mind-map canvas", Way::MindMapCanvas, {}, {}},
    };
    const std::vector<std::pair<const char *, Change>> changes{
        {"a line above the caret", Change::Above},
        {"a line below the caret", Change::Below},
        {"the caret's own line", Change::OwnLine},
    };
    const QStringList base{u"alpha top"_s, u"mine w1"_s, u"omega end"_s};
    auto withLine = [](QStringList lines, const QString &mine) {
        lines[1] = mine;
        return lines;
    };
    openHome();
    for (const Kind &kind : ways) {
        for (const bool pending : {false, true}) {
            for (const auto &[changeName, change] : changes) {
                SCOPED_TRACE(std::string(kind.name) + (pending ? ", edits pending, " : ", nothing pending, ") +
                             changeName);
                Kind opened = kind;
                opened.mine = wrap(kind, base);
                const Note note = create(opened);
                open(opened, note);
                if (kind.way == Way::MindMapCanvas)
                    mindMap()->setMode(MindMapEditor::Mode::Split);
                placeCaret(kind, u"mine w1"_s);
                typeOn(kind, u" w2"_s);
                const QStringList typed = withLine(base, u"mine w1 w2"_s);
                if (!pending) {
                    clock.advance(autosaveDelay(kind));
                    ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(note.uuid) == wrap(kind, typed); }));
                }

                // The other device edited the version it got from here.
                const QStringList theirs = changed(pending ? base : typed, change);
                arrive(note, wrap(kind, theirs));
                ASSERT_TRUE(settledOn(note.uuid, wrap(kind, theirs)));
                typeOn(kind, u" w3"_s);
                clock.advance(autosaveDelay(kind));

                if (!pending) {
                    // The editor took the version; the words go on after w2.
                    QStringList both = theirs;
                    both.replaceInStrings(u"mine w1 w2"_s, u"mine w1 w2 w3"_s);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(note.uuid) == wrap(kind, both); }))
                        << storedText(note.uuid).toStdString();
                    expectCanvasShows(kind, wrap(kind, both));
                    typeOn(kind, u" w4"_s);
                    clock.advance(autosaveDelay(kind));
                    both.replaceInStrings(u"w2 w3"_s, u"w2 w3 w4"_s);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(note.uuid) == wrap(kind, both); }))
                        << storedText(note.uuid).toStdString();
                    continue;
                }
                // The edits became a copy that holds them whole; the note
                // holds the other device's version whole; typing goes on in
                // the copy.
                const QString copied = wrap(kind, withLine(base, u"mine w1 w2 w3"_s));
                ASSERT_TRUE(QTest::qWaitFor([&] { return othersHolding(note.uuid, copied).size() == 1; }))
                    << shown(kind).toStdString();
                const Note copy = othersHolding(note.uuid, copied).first();
                EXPECT_TRUE(copy.title.contains(u"冲突副本"_s)) << copy.title.toStdString();
                EXPECT_EQ(storedText(note.uuid), wrap(kind, theirs));
                typeOn(kind, u" w4"_s);
                clock.advance(autosaveDelay(kind));
                const QString more = wrap(kind, withLine(base, u"mine w1 w2 w3 w4"_s));
                ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(copy.uuid) == more; }))
                    << storedText(copy.uuid).toStdString();
                expectCanvasShows(kind, more);
                EXPECT_EQ(storedText(note.uuid), wrap(kind, theirs));
                EXPECT_TRUE(TestCoro::wait(db().findByUuid(copy.uuid))->title.contains(u"冲突副本"_s));
            }
        }
    }
}

} // namespace
