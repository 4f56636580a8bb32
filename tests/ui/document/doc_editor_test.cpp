/*
 * Drives the document editor in its pane against a real store: inline editing from the preview,
 * switching views, the outline, images, version conflicts, excerpts, annotations and export. A
 * test opens a document, acts through clicks, keys or page messages, and then compares the text on
 * screen with what the store holds. Save delays and double-click gaps follow the fixture's clock,
 * so tests advance it by hand. Stores, layouts, animations and worker reads finish through the
 * event loop, so their results are waited for.
 */
#include "app/ai/ai_config.h"
#include "app/common/credential_store.h"
#include "app/data/notes/annotation_store.h"
#include "app/data/notes/image_store.h"
#include "app/ui/document/doc_inline_editor.h"
#include "app/ui/document/doc_mode_button.h"
#include "app/ui/document/doc_outline.h"
#include "app/ui/markdown/inline_spans.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/reader/paper_annotations_panel.h"
#include "app/ui/reader/paper_reader_view.h"
#include "app/ui/markdown/resizable_image.h"
#include "tests/ai/mock_chat_server.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/editor_pane_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWidgetAction>

namespace {

// Paragraphs enough to scroll the rendered document several pages.
QString paragraphs(int count, const QString &word)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += word + u' ' + QString::number(i) + u" fills a line of the page.\n\n"_s;
    return text;
}

// The document editor on a real store, shown in the pane.
class DocEditorTest : public EditorPaneTest {
protected:
    // The clock moves on first so that each new document is dated later than the one before. The
    // returned editor is the one the pane shows now, laid out and ready for coordinates to be read
    // from it.
    DocEditor *openDoc(const QString &markdown, CreateDocOptions options = {})
    {
        clock.advance(1000);
        opened = TestCoro::wait(db().createDoc(markdown, options));
        open(opened);
        layOut();
        return docEditor();
    }
    // Lets posted layouts and queued steps run.
    static void layOut()
    {
        // One layout can post another, so a single round might leave positions that are still
        // about to change.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Two primary presses gapMs apart, the second offset by delta.
    void pressTwice(QWidget *widget, QPoint at, qint64 gapMs, QPoint delta = {})
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        // The gap is what the fake clock says, so the pair is judged by gapMs and not by how fast
        // the test runs.
        clock.advance(gapMs);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at + delta);
        layOut();
    }
    // A double click on the paragraph at block index, x px into its text.
    void doubleClickBlock(int block, double x = 20, double y = 10)
    {
        // An ASSERT here leaves just this helper and not the test, so callers check isEditing()
        // themselves afterwards.
        MarkdownView *view = docEditor()->preview();
        ASSERT_TRUE(view);
        const QList<MarkdownAnchor> anchors = view->anchors();
        ASSERT_GT(anchors.size(), block);
        // Anchor rectangles are in global coordinates and have to be mapped into the view before
        // they can be clicked.
        const QPointF local = view->mapFromGlobal(anchors[block].rect.topLeft() + QPointF(x, y));
        clock.advance(1000); // no pending first press
        pressTwice(view, local.toPoint(), 100);
    }
    qint64 updatedAt() { return stored(opened.uuid).updatedAt; }

    // The note as it was when created. Its id and uuid stay good, but its content and time go
    // stale after a save, so those are read from the store again.
    Note opened;
};

TEST_F(DocEditorTest, ADoubleClickInThePreviewOpensTheInlineEditorAtTheClickedCharacter)
{
    const QString markdown = u"# Title\n\nSome **bold** words here\n"_s;
    DocEditor *editor = openDoc(markdown);
    ASSERT_EQ(editor->mode(), DocMode::Preview);
    MarkdownView *view = editor->preview();
    ASSERT_TRUE(view);
    const QList<MarkdownAnchor> anchors = view->anchors();
    ASSERT_EQ(anchors.size(), 2);
    // Inside the word "bold", on the paragraph's first line.
    const double x = QFontMetricsF(lookFont(15.5, 400)).horizontalAdvance(u"Some "_s) + 9;
    const QPoint at = view->mapFromGlobal(anchors[1].rect.topLeft() + QPointF(x, 10)).toPoint();
    struct Case {
        const char *name;
        qint64 gapMs;
        QPoint delta;
        bool opens;
    };
    // The pair that opens the editor comes last, because after it the preview no longer takes the
    // clicks.
    const std::vector<Case> cases{
        {"350 ms apart", 350, {}, false},
        {"6 px apart", 100, {6, 0}, false},
        {"349 ms and 5 px apart", 349, {5, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second press of a failed pair counts as a new first press. A pause of a second keeps
        // it from pairing with the next case.
        clock.advance(1000);
        pressTwice(view, at, c.gapMs, c.delta);
        ASSERT_EQ(editor->isEditing(), c.opens);
    }
    EXPECT_EQ(editor->window()->focusWidget(), editor->inlineField());
    EXPECT_FALSE(editor->modeButton()->isVisible()) << "the done button takes the view menu's place";
    EXPECT_TRUE(editor->doneButton()->isVisible());
    const qsizetype caret = editor->inlineField()->caret();
    const qsizetype bold = markdown.indexOf(u"bold"_s);
    // The word starts at offset 16: 9 for the title and its blank line, 5 for the plain text and 2
    // for the markers. The caret must then be 17, 18 or 19, which shows that the hidden markers
    // were counted.
    EXPECT_TRUE(caret > bold && caret < bold + 4) << "inside the word, past its opening markers: " << caret;
    EXPECT_EQ(editor->inlineField()->text(), markdown);
}

TEST_F(DocEditorTest, TheClickedLineKeepsItsHeightInTheViewportAndAnEmptyDocumentOpensAtZero)
{
    DocEditor *editor = openDoc(u"# Long\n\n"_s + paragraphs(80, u"Line"_s));
    QScrollBar *bar = editor->previewScroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    bar->setValue(bar->maximum() / 2);
    layOut();
    MarkdownView *view = editor->preview();
    // Taken in global coordinates to be comparable with the anchors' rectangles.
    const QRect viewport(editor->previewScroll()->viewport()->mapToGlobal(QPoint(0, 0)),
                         editor->previewScroll()->viewport()->size());
    // The block whose top lies about a third of the way down.
    const QList<MarkdownAnchor> anchors = view->anchors();
    const auto target = std::find_if(anchors.begin(), anchors.end(), [&](const MarkdownAnchor &anchor) {
        return anchor.rect.top() > viewport.top() + viewport.height() / 3.0;
    });
    ASSERT_NE(target, anchors.end());
    // Ten pixels below the block's top is within its first line, so the caret's line can be
    // compared with the click itself, give or take 3 px.
    const double clickY = target->rect.top() + 10;
    clock.advance(1000);
    pressTwice(view, view->mapFromGlobal(QPointF(target->rect.left() + 30, clickY)).toPoint(), 100);
    ASSERT_TRUE(editor->isEditing());
    EXPECT_NEAR(editor->inlineField()->caretGlobalY(), clickY, 3) << "the caret line stays where it was clicked";
    const qsizetype caret = editor->inlineField()->caret();
    // Strictly between both ends: a caret at the very start or end of the block would mean that
    // the click's horizontal place was lost.
    EXPECT_TRUE(caret > target->block.contentStart && caret < target->block.contentStart + target->block.text.size())
        << caret;

    editor->exitEditing();
    layOut();
    DocEditor *empty = openDoc(QString());
    MarkdownView *blank = empty->preview();
    ASSERT_TRUE(blank);
    clock.advance(1000);
    // An empty document has no block to aim at, so the click goes to a fixed point in the view.
    pressTwice(blank, QPoint(30, 10), 100);
    ASSERT_TRUE(empty->isEditing());
    EXPECT_EQ(empty->inlineField()->caret(), 0);
}

TEST_F(DocEditorTest, InlineEditsSaveAfter800MsAndEveryWayOutSavesOnlyAChangedText)
{
    DocEditor *editor = openDoc(u"# Notes\n\nfirst line\n"_s);
    struct Way {
        const char *name;
        std::function<void()> leave;
    };
    // Each entry looks up the field or button when it is called, as the inline editor is opened
    // anew for each way out.
    const std::vector<Way> ways{
        {"Escape", [&] { QTest::keyClick(editor->inlineField(), Qt::Key_Escape); }},
        {"Ctrl+S", [&] { QTest::keyClick(editor->inlineField(), Qt::Key_S, Qt::ControlModifier); }},
        {"done button", [&] { editor->doneButton()->click(); }},
    };
    doubleClickBlock(1);
    ASSERT_TRUE(editor->isEditing());
    // The stored text ends with a line break, so the typed word lands on a line of its own after
    // it.
    editor->inlineField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->inlineField(), u"more"_s);
    clock.advance(799);
    EXPECT_EQ(storedText(opened.uuid), u"# Notes\n\nfirst line\n"_s);
    clock.advance(1);
    ASSERT_TRUE(settle([&] { return storedText(opened.uuid) == u"# Notes\n\nfirst line\nmore"_s; }));
    EXPECT_TRUE(editor->isEditing()) << "saving does not end editing";

    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // The first way finds the editor still open from the timed save above. The later ones
        // start from the preview, as the unchanged round closed it.
        if (!editor->isEditing())
            doubleClickBlock(1);
        ASSERT_TRUE(editor->isEditing());
        QTest::keyClicks(editor->inlineField(), u"!"_s);
        // Read back from the editor rather than written out, since the caret stands at a different
        // place in each round.
        const QString typed = editor->text();
        way.leave();
        EXPECT_FALSE(editor->isEditing());
        ASSERT_TRUE(settle([&] { return storedText(opened.uuid) == typed; })) << "saved at once, no wait";
        // The queue must be empty before the time is read below, or the last step of this save
        // could pass for a needless second one.
        ASSERT_TRUE(settle([&] { return !pane->actions()->saveQueue()->pending(opened.uuid); }));
        layOut();
        EXPECT_TRUE(editor->preview()) << "the rendered document is back";

        const qint64 before = updatedAt();
        doubleClickBlock(1);
        ASSERT_TRUE(editor->isEditing());
        // Moves past the save delay and gives any wrongly made save a later time, so that it would
        // show in updatedAt.
        clock.advance(1000);
        way.leave();
        layOut();
        EXPECT_EQ(updatedAt(), before) << "an unchanged text is not saved";
    }
}

TEST_F(DocEditorTest, TheInlineEditorKeepsEveryReturnTyped)
{
    // A key, or text typed when key is 0.
    struct Key {
        Qt::Key key;
        const char *text = "";
        Qt::KeyboardModifiers modifiers = {};
    };
    struct Case {
        const char *name;
        std::vector<Key> keys;
        QString stored;
        qsizetype blocks; // in the preview afterwards
    };
    // The keypad's Enter is a key code of its own with a modifier, so it needs its own case beside
    // Return.
    const Key end{Qt::Key_End}, home{Qt::Key_Home}, ret{Qt::Key_Return};
    const Key enter{Qt::Key_Enter, "", Qt::KeypadModifier};
    const auto text = [](const char *typed) { return Key{Qt::Key(0), typed}; };
    // Block counts include the title. A single return keeps both lines in one paragraph, while an
    // empty line parts them; further empty lines are stored but add no block. Two returns before a
    // line therefore leave 2 blocks, the title and that line.
    const std::vector<Case> cases{
        {"two returns make an empty line", {end, ret, ret, text("second")}, u"# Notes\n\nfirst line\n\nsecond\n"_s,
         3},
        {"three returns, two empty lines", {end, ret, ret, ret, text("x")}, u"# Notes\n\nfirst line\n\n\nx\n"_s, 3},
        {"returns between typed lines", {end, ret, text("a"), ret, ret, text("b")},
         u"# Notes\n\nfirst line\na\n\nb\n"_s, 3},
        {"the keypad's Enter", {end, enter, enter, text("k")}, u"# Notes\n\nfirst line\n\nk\n"_s, 3},
        {"returns before a line", {home, ret, ret}, u"# Notes\n\n\n\nfirst line\n"_s, 2},
    };
    const QString start = u"# Notes\n\nfirst line\n"_s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocEditor *editor = openDoc(start);
        doubleClickBlock(1);
        ASSERT_TRUE(editor->isEditing());
        DocInlineField *field = editor->inlineField();
        for (const Key &key : c.keys) {
            if (key.key)
                QTest::keyClick(field, key.key, key.modifiers);
            else
                QTest::keyClicks(field, QString::fromUtf8(key.text));
        }
        // Leaving by Escape saves at once, so the clock need not be advanced here.
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(editor->isEditing());
        ASSERT_TRUE(settle([&] { return storedText(opened.uuid) == c.stored; })) << storedText(opened.uuid).toStdString();
        layOut();
        MarkdownView *view = editor->preview();
        ASSERT_TRUE(view);
        EXPECT_EQ(editor->text(), c.stored);
        EXPECT_EQ(view->anchors().size(), c.blocks) << "the paragraphs stay apart in the preview";
    }
}

TEST_F(DocEditorTest, ViewsSwitchKeepingCaretAndScrollAndOnlyPapersOfferTheReader)
{
    DocEditor *editor = openDoc(u"# Views\n\n"_s + paragraphs(80, u"Row"_s));
    QPlainTextEdit *source = editor->sourceEditor();
    editor->setMode(DocMode::Source);
    layOut();
    // Source view has no rendered document, so preview() is null there and must be fetched again
    // after a switch.
    EXPECT_FALSE(editor->preview());
    QTextCursor cursor = source->textCursor();
    cursor.setPosition(600);
    source->setTextCursor(cursor);
    source->verticalScrollBar()->setValue(20);
    // The bar belongs to the scroll area and not to the rendered view, so this pointer holds
    // through all the switches below.
    QScrollBar *previewBar = editor->previewScroll()->verticalScrollBar();

    editor->setMode(DocMode::Preview);
    layOut();
    previewBar->setValue(700);
    editor->setMode(DocMode::Split);
    layOut();
    EXPECT_TRUE(source->isVisible());
    EXPECT_TRUE(editor->preview());
    EXPECT_EQ(source->textCursor().position(), 600);
    EXPECT_EQ(source->verticalScrollBar()->value(), 20);
    // Two switches with no layout between them: the preview is dropped and rebuilt, and must still
    // come back to the scroll value of 700 set earlier.
    editor->setMode(DocMode::Source);
    editor->setMode(DocMode::Preview);
    layOut();
    EXPECT_EQ(previewBar->value(), 700);

    // In split view every keystroke renders again.
    editor->setMode(DocMode::Split);
    source->moveCursor(QTextCursor::Start);
    QTest::keyClicks(source, u"#"_s);
    layOut();
    EXPECT_EQ(editor->preview()->markdown(), editor->text());

    QMenu *menu = editor->modeButton()->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 3) << "no reader for a document that is no paper";
    // The entries stand as preview, split and source, so index 1 is the current view and index 2
    // leads to the source.
    EXPECT_TRUE(menu->actions().at(1)->isChecked());
    menu->actions().at(2)->trigger();
    EXPECT_EQ(editor->mode(), DocMode::Source);

    CreateDocOptions paper;
    paper.docFormat = DocFormat::Paper;
    DocEditor *reader = openDoc(u"# A paper\n\nAbstract."_s, paper);
    EXPECT_EQ(reader->mode(), DocMode::Reader);
    ASSERT_TRUE(reader->reader());
    EXPECT_TRUE(reader->reader()->isVisible());
    EXPECT_EQ(reader->reader()->noteUuid(), opened.uuid);
    EXPECT_EQ(reader->modeButton()->openMenu()->actions().size(), 4);
}

TEST_F(DocEditorTest, TheOutlineComesWithTwoHeadingsFollowsScrollingAndJumps)
{
    const QString markdown =
        u"# One\n\n"_s + paragraphs(50, u"First"_s) + u"## Two\n\n"_s + paragraphs(50, u"Second"_s);
    DocEditor *editor = openDoc(markdown);
    ASSERT_TRUE(editor->outlineButton()->isVisible());
    EXPECT_EQ(editor->outlineButton()->toolTip(), u"目录"_s);
    EXPECT_FALSE(editor->outline());
    editor->outlineButton()->click();
    layOut();
    ASSERT_TRUE(editor->outline());
    EXPECT_EQ(editor->outline()->rows().size(), 2);
    EXPECT_EQ(editor->outlineButton()->toolTip(), u"收起目录"_s);
    EXPECT_TRUE(editor->outlineButton()->isActive());

    QScrollBar *bar = editor->previewScroll()->verticalScrollBar();
    // At the very bottom the second heading counts as the active one, and back at the top the
    // first does.
    bar->setValue(bar->maximum());
    EXPECT_EQ(editor->headings().active().value(), 1);
    bar->setValue(0);
    EXPECT_EQ(editor->headings().active().value(), 0);
    // The jump scrolls over time, so the active heading changes from 0 to 1 some turns of the
    // event loop later.
    editor->jumpTo(markdown.indexOf(u"## Two"_s));
    ASSERT_TRUE(settle([&] { return editor->headings().active().value() == 1; }));

    // Down to one heading: neither button nor panel, though it was open.
    editor->setMode(DocMode::Source);
    editor->sourceEditor()->setPlainText(u"# One\n\nonly text"_s);
    editor->setMode(DocMode::Preview);
    layOut();
    // The wish to see the outline is kept apart from the panel: it stays true with one heading
    // left, while the panel and its button go. The active index falls back to 0, the one heading
    // there is.
    EXPECT_TRUE(editor->isOutlineOpen());
    EXPECT_FALSE(editor->outline());
    EXPECT_FALSE(editor->outlineButton()->isVisible());
    EXPECT_EQ(editor->headings().active().value(), 0);
}

TEST_F(DocEditorTest, AJumpToAFarHeadingLandsItAtItsPlaceOnceTheHeightsAreMeasured)
{
    // Paragraphs of varied length: their estimated heights are off.
    QString markdown = u"# Start\n\n"_s;
    for (int i = 0; i < 1200; ++i)
        markdown += u"Words "_s.repeated(i % 37 + 1) + QString::number(i) + u"\n\n"_s;
    markdown += u"## Far\n\n"_s + paragraphs(40, u"After"_s);
    DocEditor *editor = openDoc(markdown);
    MarkdownView *view = editor->preview();
    ASSERT_TRUE(view);
    const qsizetype far = markdown.indexOf(u"## Far"_s);
    editor->jumpTo(far);
    QScrollArea *scroll = editor->previewScroll();
    // Found by type alone. This relies on the jump's animation being the first QVariantAnimation
    // that the search meets under the editor.
    const auto *jump = editor->findChild<QVariantAnimation *>();
    ASSERT_TRUE(jump);
    // Once the scroll has ended, 12 below the viewport's top, where the
    // jump puts a heading.
    auto landed = [&] {
        // Both have to be over: while heights are still being measured, a heading can move even
        // after the scroll has stopped.
        if (jump->state() != QAbstractAnimation::Stopped || !view->isRefined())
            return false;
        const QList<MarkdownAnchor> anchors = view->anchors();
        // Matched by its offset in the source, which does not depend on how many blocks come
        // before it.
        const auto heading = std::find_if(anchors.begin(), anchors.end(),
                                          [&](const MarkdownAnchor &anchor) { return anchor.block.srcStart == far; });
        return heading != anchors.end()
               && std::abs(heading->rect.top() - scroll->viewport()->mapToGlobal(QPoint(0, 0)).y() - 12) <= 1;
    };
    EXPECT_TRUE(settle(landed));
}

TEST_F(DocEditorTest, ResizingAnImageRewritesItsAttributeBlockAndAnUnchangedOneStartsNoSave)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    ImageStore::resetForTesting();
    ASSERT_TRUE(ImageStore::writeImage(u"pic.png"_s, png));
    DocEditor *editor = openDoc(u"# Pictures\n\n![map](pic.png){width=50% align=left}\n\nAfter.\n"_s);
    auto *image = editor->preview()->findChild<ResizableImage *>();
    ASSERT_TRUE(image);

    // Clicking the alignment the image already has must leave the text as it is and queue no save.
    image->alignButton(MdAlign::left)->click(); // as it is
    layOut();
    EXPECT_EQ(editor->text(), u"# Pictures\n\n![map](pic.png){width=50% align=left}\n\nAfter.\n"_s);
    EXPECT_FALSE(editor->autosave().hasPending());

    image->beginDrag();
    // The drag is a fifth of the widget's width and takes 50% to 30%. So the widget spans the full
    // line: a fifth of the picture's own width would have given 40%.
    image->dragBy(-image->width() * 0.2);
    image->endDrag();
    layOut();
    EXPECT_EQ(editor->text(), u"# Pictures\n\n![map](pic.png){width=30% align=left}\n\nAfter.\n"_s);
    clock.advance(DocEditor::autosaveDelayMs);
    ASSERT_TRUE(settle([&] { return storedText(opened.uuid) == editor->text(); }));
    EXPECT_EQ(editor->preview()->markdown(), editor->text()) << "rendered again";
    ImageStore::resetForTesting();
}

TEST_F(DocEditorTest, AVersionStoredElsewhereNeverLosesText)
{
    // Clean: the editor takes the newer version.
    DocEditor *editor = openDoc(u"# Mine"_s);
    // Dates the version stored next later than the one the editor holds.
    clock.advance(10);
    TestCoro::wait(db().saveMarkdown(opened.id, u"# Theirs"_s));
    TestCoro::wait(state->reload(true));
    ASSERT_TRUE(settle([&] { return editor->text() == u"# Theirs"_s; }));
    // The count covers the whole markdown: 6 letters, the hash and the space make 8.
    EXPECT_EQ(status(), u"8 字"_s);

    // A reload that read the store before the editor's own save changes
    // nothing.
    editor->setMode(DocMode::Source);
    type(u" too"_s);
    clock.advance(DocEditor::autosaveDelayMs);
    ASSERT_TRUE(settle([&] { return storedText(opened.uuid) == u"# Theirs too"_s; }));
    EditorInputs old;
    old.note = stored(opened.uuid);
    // The stored note with its content from before the save, as a slow reload would deliver it.
    // Taking it over would undo words that are already stored.
    old.note.content = u"# Theirs"_s;
    editor->setInputs(old);
    layOut();
    ASSERT_TRUE(settle([&] { return !pane->actions()->saveQueue()->pending(opened.uuid); }));
    EXPECT_EQ(editor->text(), u"# Theirs too"_s);

    // Dirty: the newer stored text stays, the edits become a copy.
    type(u" and more"_s);
    clock.advance(10);
    // Stored while the editor's own edit still waits for its delay, so both sides have changed
    // since they last agreed.
    TestCoro::wait(db().saveMarkdown(opened.id, u"# Synced"_s));
    TestCoro::wait(state->reload(true));
    layOut();
    EXPECT_EQ(editor->text(), u"# Theirs too and more"_s) << "unsaved edits stay on screen";
    clock.advance(DocEditor::autosaveDelayMs);
    // The conflict comes to light when the delayed save runs. Until then the editor keeps its
    // note, and the change of uuid shows that it has moved on to the copy.
    ASSERT_TRUE(settle([&] { return editor->note().uuid != opened.uuid; }));
    EXPECT_EQ(editor->text(), u"# Theirs too and more"_s) << "the editor goes on with the copy";
    EXPECT_EQ(storedText(opened.uuid), u"# Synced"_s);
    QList<Note> copies;
    for (const Note &note : TestCoro::wait(db().list())) {
        // Compared by full content, so the count below also fails if the edits were stored twice.
        if (note.content == u"# Theirs too and more"_s)
            copies << note;
    }
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies.first().title.startsWith(u"Theirs too and more（冲突副本 "_s))
        << copies.first().title.toStdString();
    ASSERT_FALSE(toastTexts().isEmpty());
    EXPECT_EQ(toastTexts().last(), u"这篇文档已在别处更改，你的改动另存为「"_s + copies.first().title + u"」"_s);

    // The editor and the list's selection have to move to the copy together, or the list would
    // mark one note while another is being edited.
    EXPECT_EQ(editor->note().uuid, copies.first().uuid);
    EXPECT_EQ(state->lists().selectedNote()->uuid, copies.first().uuid);

    // Editing goes on in the copy, which stays titled as one.
    type(u"!"_s);
    clock.advance(DocEditor::autosaveDelayMs);
    ASSERT_TRUE(settle([&] { return storedText(copies.first().uuid) == u"# Theirs too and more!"_s; }));
    EXPECT_EQ(storedText(opened.uuid), u"# Synced"_s);
    // The title follows the edited first line, and the mark of a conflict copy is kept behind it.
    EXPECT_TRUE(stored(copies.first().uuid).title.startsWith(u"Theirs too and more!（冲突副本 "_s))
        << stored(copies.first().uuid).title.toStdString();
}

TEST_F(DocEditorTest, ANoteWithTextButNoMarkdownOpensWithItsText)
{
    clock.advance(1000);
    opened = TestCoro::wait(db().createDoc(u"placeholder"_s));
    // Writes the row by SQL to get a note whose content is NULL. The id is captured by value, as
    // the job is moved into the database call.
    auto job = [id = opened.id](SqliteConnection &connection) {
        connection.execute(u"UPDATE notes SET content = NULL, text = 'plain words' WHERE id = ?"_s, {id});
    };
    TestCoro::wait(db().run(std::move(job)));
    open(opened);
    DocEditor *editor = docEditor();
    // The opened snapshot was made with the placeholder as its content, so this text can come from
    // nowhere but the changed row.
    EXPECT_EQ(editor->text(), u"plain words"_s);
    const qint64 before = updatedAt();
    clock.advance(1000);
    editor->setMode(DocMode::Source);
    EXPECT_FALSE(editor->autosave().hasPending()) << "opening is no edit";
    type(u"!"_s);
    clock.advance(DocEditor::autosaveDelayMs);
    ASSERT_TRUE(settle([&] { return storedText(opened.uuid) == u"plain words!"_s; }));
    EXPECT_GT(updatedAt(), before);
}

TEST_F(DocEditorTest, AnExcerptFromThePaperBecomesAMemoInItsSpaceOrIsReported)
{
    // The local variable hides the fixture's method of the same name within its own initializer,
    // hence the explicit this.
    const Project space = this->space(u"Reading"_s);
    CreateDocOptions paper;
    paper.docFormat = DocFormat::Paper;
    paper.projectUuid = space.uuid;
    DocEditor *editor = openDoc(u"# Scaling Laws\n\nLoss falls as a power law.\n"_s, paper);
    PaperReaderView *reader = editor->reader();
    ASSERT_TRUE(reader);
    // The page posts the excerpt of a selected passage.
    const QVariantMap excerpt{{u"type"_s, u"excerpt"_s},
                              {u"payload"_s, QVariantMap{{u"quote"_s, u"Loss falls as a power law."_s}}}};
    TestCoro::wait(reader->onPageMessage(excerpt));
    ASSERT_TRUE(settle([&] { return !toastTexts().isEmpty(); }));
    EXPECT_EQ(toastTexts().last(), u"已摘录为闪念"_s);
    QList<Note> memos;
    for (const Note &note : TestCoro::wait(db().list())) {
        // The list holds the paper as well, so the new memo is picked out by its kind.
        if (note.kind == NoteKind::Memo)
            memos << note;
    }
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(memos.first().text, u"「Loss falls as a power law.」\n\n—— 摘自《Scaling Laws》 #论文摘录"_s);
    EXPECT_EQ(memos.first().projectUuid, space.uuid);

    setReadOnly(true);
    TestCoro::wait(reader->onPageMessage(excerpt));
    // The toast of the first excerpt is still in the list, so the count must reach 2 before the
    // last text can be the failure's.
    ASSERT_TRUE(settle([&] { return toasts->size() == 2; }));
    EXPECT_TRUE(toastTexts().last().startsWith(u"摘录失败："_s)) << toastTexts().last().toStdString();
    setReadOnly(false);
}

// In a narrow window the annotations open as a sheet over the lower 68 % of
// the window, whatever the list holds, and follow the window's height.
TEST_F(DocEditorTest, TheNarrowWindowsAnnotationsSheetCoversItsShareOfTheWindow)
{
    CreateDocOptions paper;
    paper.docFormat = DocFormat::Paper;
    PaperReaderView *reader = openDoc(u"# Scaling Laws\n\nLoss falls as a power law.\n"_s, paper)->reader();
    ASSERT_TRUE(reader);
    pane->resize(600, 700);
    layOut();
    reader->openAnnotationsEntry();
    PaperAnnotationsPanel *sheet = nullptr;
    for (PaperAnnotationsPanel *panel : pane->findChildren<PaperAnnotationsPanel *>()) {
        // The reader may hold annotation panels of its own. The sheet is the one that is not
        // inside it.
        if (!reader->isAncestorOf(panel))
            sheet = panel;
    }
    ASSERT_TRUE(sheet);
    for (const int height : {700, 520}) {
        pane->resize(600, height);
        // Rounded to whole pixels: a height of 700 gives 476, and 520 gives 353.6 and so 354. The
        // wait allows for a sheet that follows the resize a little later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->height() == qRound(height * 0.68); }))
            << sheet->height() << " of " << height;
        EXPECT_EQ(sheet->mapTo(pane.get(), QPoint(0, 0)).y() + sheet->height(), height) << "at the window's foot";
    }
}

// The paragraph bar's AI actions keep only what stands in the paragraph,
// anchored by the text before it, and a gloss is not stored twice.
TEST_F(DocEditorTest, AiActionsStoreTheQuotesFoundInTheParagraph)
{
    MemoryCredentialStore secrets;
    CredentialStore::setInstance(&secrets);
    // Declared after the store, so it runs before the store is destroyed and the shared instance
    // does not dangle, even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { CredentialStore::setInstance(nullptr); });
    MockChatServer ai;
    ASSERT_TRUE(TestCoro::wait(AiConfig::save({QString::fromLatin1(ai.url()), {}, u"local"_s})));
    CreateDocOptions paper;
    paper.docFormat = DocFormat::Paper;
    const QString paragraph = u"Loss falls as a power law of compute."_s;
    PaperReaderView *reader = openDoc(u"# Scaling Laws\n\n"_s + paragraph + u"\n"_s, paper)->reader();
    ASSERT_TRUE(reader);
    const auto ask = [&](const QString &type) {
        TestCoro::wait(reader->onPageMessage(
            QVariantMap{{u"type"_s, type}, {u"payload"_s, QVariantMap{{u"paragraph"_s, paragraph}}}}));
    };
    // Hides the fixture's method of that name within this test. Lines are sorted so that the
    // comparison does not depend on the order in which annotations are listed.
    const auto stored = [&] {
        QStringList texts;
        for (const NoteAnnotation &a : TestCoro::wait(AnnotationStore::listAnnotations(db(), opened.uuid)))
            texts << a.color + u'|' + a.prefix + u'|' + a.quote + u'|' + a.comment;
        texts.sort();
        return texts.join(u'\n');
    };

    // The reply is JSON packed as text inside a JSON string, hence the doubled quoting. It offers
    // two points, of which just the first quotes words that stand in the paragraph.
    ai.answer(MockChatServer::content(R"("{\"points\":[{\"quote\":\"power law\",\"summary\":\"How loss scales\"},)"
                                      R"({\"quote\":\"not in the paragraph\",\"summary\":\"Dropped\"}]}")"));
    ask(u"smartPoints"_s);
    EXPECT_EQ(stored(), u"violet|Loss falls as a |power law|How loss scales"_s);

    ai.answer(MockChatServer::content(R"("{\"vocab\":[{\"word\":\"compute\",\"meaning\":\"processing\"}]}")"));
    ask(u"smartLang"_s);
    // Asked twice with the same answer on purpose: the second round must add no line.
    ask(u"smartLang"_s);
    // The anchor text is limited in length. Of the 29 characters before this word the last 24 are
    // kept, so the paragraph's first word falls away, while the 16 before the other quote all fit.
    EXPECT_EQ(stored(), u"violet|Loss falls as a |power law|How loss scales\n"
                        u"vocab|falls as a power law of |compute|processing"_s);
}

TEST_F(DocEditorTest, ALongDocumentGetsItsWholeOutlineAndAnEditAtItsEndSavesItWhole)
{
    // Past every length that is read at once: the view shows the first
    // blocks and the headings are read on workers.
    QString markdown;
    // Grows until the text holds at least 614,400 UTF-16 units, with a heading before every 40
    // paragraphs.
    for (int part = 0; markdown.size() < 600 * 1024; ++part)
        markdown += u"## Part %1\n\n"_s.arg(part) + paragraphs(40, u"Row 数据"_s);
    markdown += u"# The end\n\nLast words."_s;
    DocEditor *editor = openDoc(markdown);
    ASSERT_TRUE(editor->preview());
    EXPECT_EQ(editor->text(), markdown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->headings().isReading(); }, 60000));
    const QList<MdHeading> headings = markdownHeadings(markdown);
    EXPECT_EQ(editor->headings().headings(), headings);
    layOut();
    ASSERT_TRUE(editor->outlineButton()->isVisible());
    editor->outlineButton()->click();
    layOut();
    ASSERT_TRUE(editor->outline());
    EXPECT_EQ(editor->outline()->rows().size(), headings.size()) << "the outline lists the last part too";

    editor->setMode(DocMode::Source);
    // The source field has to hold everything even when the view shows a part, because an edit
    // stores the field's text and would otherwise cut the document short.
    EXPECT_EQ(editor->sourceEditor()->toPlainText(), markdown);
    type(u"!"_s);
    clock.advance(DocEditor::autosaveDelayMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedText(opened.uuid) == markdown + u'!'; }, 60000));

    // Opened again from the store, after another note, it holds the edit.
    const Note edited = opened;
    ASSERT_TRUE(openDoc(u"# Another"_s));
    open(stored(edited.uuid));
    ASSERT_TRUE(docEditor());
    EXPECT_EQ(docEditor()->text(), markdown + u'!');
}

TEST_F(DocEditorTest, StatusCountsCodePointsAndExportTakesTheTextOnScreen)
{
    DocEditor *editor = openDoc(u"# 😀 hi"_s);
    // The emoji is one code point but two UTF-16 units, so the text counts 6 and not 7.
    EXPECT_EQ(status(), u"6 字"_s);
    QStringList exported;
    // The handler finishes without suspending, so its record can be checked right after the click.
    pane->actions()->setExportHandler([&](QWidget *, QString markdown, QString title) -> QCoro::Task<> {
        exported << markdown << title;
        co_return;
    });
    editor->setMode(DocMode::Source);
    type(u"!"_s);
    editor->exportButton()->click();
    // The title too comes from the text on screen: it already ends with the mark typed a moment
    // ago.
    EXPECT_EQ(exported, (QStringList{u"# 😀 hi!"_s, u"😀 hi!"_s})) << "unsaved text included";
    EXPECT_EQ(status(), u"保存中…"_s) << "typed, not stored yet";
    clock.advance(DocEditor::autosaveDelayMs);
    ASSERT_TRUE(settle([&] { return status().startsWith(u"已保存 "_s); }));
    EXPECT_TRUE(status().endsWith(u" · 7 字"_s)) << status().toStdString();
}

} // namespace
