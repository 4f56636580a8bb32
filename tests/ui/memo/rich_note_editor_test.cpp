/*
 * Drives a live note editor with synthetic keys, clicks and pasted text, then checks the blocks,
 * the count of edit notifications and where focus lands. Each test starts with open(), which
 * builds the editor and connects the counter. Block changes can be read from the state at once,
 * while focus moves wait for the event loop, so nextFrame() comes before a check of focus or
 * caret. field(index) asks the editor again on each call, so an index stands for a block's present
 * position, not for a fixed widget.
 */
#include "app/ui/memo/rich_note_editor.h"

#include "app/ui/memo/block_marker.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/memo/image_block.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/memo/block_description.h"
#include "tests/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;

// A shown, active editor window, as the memo pane holds it; edits counts
// edited() and seen records the document each notification could read.
class RichNoteEditorTest : public UiFixture {
protected:
    void open(const QList<DocBlock> &blocks)
    {
        editor = std::make_unique<RichNoteEditor>(NoteDoc(blocks), true);
        // The editor is sender and context alike, so the connection ends with it. Reading doc()
        // inside the handler shows that the model is already up to date when edited() fires; a
        // signal sent too early would leave the old blocks in seen.
        QObject::connect(editor.get(), &RichNoteEditor::edited, editor.get(), [this] {
            ++edits;
            seen = describe(editor->doc());
        });
        editor->resize(520, 400);
        editor->show();
        editor->activateWindow();
        // QApplication::focusWidget() reports a widget of the active window, so the focus checks
        // mean nothing until activation has gone through.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        QCoreApplication::processEvents();
    }

    BlockTextField *field(int index) const { return editor->textField(index); }

    // Runs the focus moves queued behind the redraw.
    static void nextFrame() { QCoreApplication::processEvents(); }

    // Builds the event by hand because QTest::keyClick cannot mark a press as an auto-repeat.
    // sendEvent() delivers it before returning, so the event can live on the stack; no release
    // follows.
    void key(int index, Qt::Key key, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(field(index), &press);
    }

    // textCursor() returns a copy, so the moved cursor has to be set back. The closing nextFrame()
    // lets pending focus work finish before the test sends its keys.
    void placeCaret(int index, int position)
    {
        field(index)->setFocus();
        QTextCursor cursor = field(index)->textCursor();
        cursor.setPosition(position);
        field(index)->setTextCursor(cursor);
        nextFrame();
    }

    QWidget *focused() const { return QApplication::focusWidget(); }

    std::unique_ptr<RichNoteEditor> editor;
    int edits = 0;
    QStringList seen;
};

TEST_F(RichNoteEditorTest, EnterContinuesAListAndEnterAgainEndsIt)
{
    open({DocBlock{.kind = BlockKind::Bullet, .text = u"milk"_s}});
    placeCaret(0, 4);
    QTest::keyClick(field(0), Qt::Key_Return);
    EXPECT_EQ(describe(editor->state()), (QStringList{u"bullet:milk"_s, u"bullet:"_s}));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(seen, (QStringList{u"bullet:milk"_s, u"bullet:"_s}));
    nextFrame();
    EXPECT_EQ(focused(), field(1));
    EXPECT_EQ(field(0)->toPlainText(), u"milk"_s);

    // Enter in an empty bullet turns that bullet into text and adds a text block below: "milk"
    // plus one empty bullet becomes "milk" plus two empty text blocks, still as a single edit,
    // with the caret on the last.
    QTest::keyClick(field(1), Qt::Key_Return);
    EXPECT_EQ(describe(editor->state()), (QStringList{u"bullet:milk"_s, u"text:"_s, u"text:"_s}));
    EXPECT_EQ(edits, 2);
    nextFrame();
    EXPECT_EQ(focused(), field(2));
    EXPECT_FALSE(editor->marker(1)->isVisible());
}

TEST_F(RichNoteEditorTest, NewOrderedItemsAreNumberedInTurn)
{
    open({DocBlock{.kind = BlockKind::Ordered, .text = u"one"_s}});
    placeCaret(0, 3);
    QTest::keyClick(field(0), Qt::Key_Return);
    nextFrame();
    QTest::keyClicks(field(1), u"two"_s);
    EXPECT_EQ(describe(editor->state()), (QStringList{u"ordered:one"_s, u"ordered:two"_s}));
    EXPECT_EQ(editor->marker(0)->numberText(), u"1."_s);
    EXPECT_EQ(editor->marker(1)->numberText(), u"2."_s);
}

// The caret lands on the seam: "hello " has six characters, so "world" now starts at 6. The
// expected block has no bold range, although the lower one came in with 0 to 5.
TEST_F(RichNoteEditorTest, BackspaceAtTheStartMergesAndDropsTheLowerBold)
{
    open({DocBlock{.text = u"hello "_s}, DocBlock{.text = u"world"_s, .bold = {{0, 5}}}});
    placeCaret(1, 0);
    QTest::keyClick(field(1), Qt::Key_Backspace);
    EXPECT_EQ(editor->doc().blocks(), (QList<DocBlock>{DocBlock{.text = u"hello world"_s}}));
    EXPECT_EQ(edits, 1);
    nextFrame();
    EXPECT_EQ(focused(), field(0));
    EXPECT_EQ(field(0)->textCursor().position(), 6);
}

// Traces a held key over three blocks. The repeat at the start of "cd" does nothing, the fresh
// press joins "ab" and "cd" with the caret at 2, and the next repeat is an ordinary deletion that
// takes the "b", leaving "acd". That makes two edits.
TEST_F(RichNoteEditorTest, HeldBackspaceMergesOnceThenDeletes)
{
    open({DocBlock{.text = u"x"_s}, DocBlock{.text = u"ab"_s}, DocBlock{.text = u"cd"_s}});
    placeCaret(2, 0);
    key(2, Qt::Key_Backspace, true); // a repeat never merges
    EXPECT_EQ(editor->state().count(), 3);
    key(2, Qt::Key_Backspace);
    nextFrame();
    key(1, Qt::Key_Backspace, true);
    EXPECT_EQ(describe(editor->state()), (QStringList{u"text:x"_s, u"text:acd"_s}));
    EXPECT_EQ(edits, 2);
}

// With the image gone the text block moves up from index 1 to 0, so field(0) is the block the key
// was pressed in, its caret still at the start.
TEST_F(RichNoteEditorTest, BackspaceUnderAnImageDeletesTheImageOnly)
{
    open({DocBlock{.kind = BlockKind::Image, .image = u"p.png"_s}, DocBlock{.text = u"after"_s}});
    placeCaret(1, 0);
    QTest::keyClick(field(1), Qt::Key_Backspace);
    EXPECT_EQ(describe(editor->state()), QStringList{u"text:after"_s});
    nextFrame();
    EXPECT_EQ(focused(), field(0));
    EXPECT_EQ(field(0)->textCursor().position(), 0);
}

// Deleting the last character and removing the emptied block reach the listener as one edit. The
// caret goes to the end of "top", position 3.
TEST_F(RichNoteEditorTest, EmptiedTodoDisappearsAndTheCaretGoesAbove)
{
    open({DocBlock{.text = u"top"_s}, DocBlock{.kind = BlockKind::Todo, .text = u"x"_s}});
    placeCaret(1, 1);
    QTest::keyClick(field(1), Qt::Key_Backspace);
    EXPECT_EQ(describe(editor->state()), QStringList{u"text:top"_s});
    EXPECT_EQ(edits, 1);
    nextFrame();
    EXPECT_EQ(focused(), field(0));
    EXPECT_EQ(field(0)->textCursor().position(), 3);
}

// Bold ranges run from a start to an exclusive end. Two characters typed at the start, 2, join the
// range, so 2 to 5 becomes 2 to 7; one typed at the end, 7, stays outside it.
TEST_F(RichNoteEditorTest, TypingShiftsBoldAndNotifiesOncePerChange)
{
    open({DocBlock{.text = u"abcdefg"_s, .bold = {{2, 5}}}});
    placeCaret(0, 2);
    QTest::keyClicks(field(0), u"XY"_s);
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(editor->doc().blocks(), (QList<DocBlock>{DocBlock{.text = u"abXYcdefg"_s, .bold = {{2, 7}}}}));
    placeCaret(0, 7);
    QTest::keyClick(field(0), Qt::Key_Z);
    EXPECT_EQ(editor->doc().blocks().first().bold, (QList<BoldRange>{{2, 7}}));
    EXPECT_EQ(edits, 3);
}

// One insertion with two line breaks gives three items of the same kind and a single edit.
TEST_F(RichNoteEditorTest, PastedLinesBecomeItemsWithTheCaretOnTheSecond)
{
    open({DocBlock{.kind = BlockKind::Todo}});
    field(0)->setFocus();
    field(0)->insertPlainText(u"a\nb\nc"_s);
    EXPECT_EQ(describe(editor->state()), (QStringList{u"todo:a"_s, u"todo:b"_s, u"todo:c"_s}));
    EXPECT_EQ(edits, 1);
    nextFrame();
    EXPECT_EQ(focused(), field(1));
    EXPECT_EQ(field(1)->textCursor().position(), 0);
}

TEST_F(RichNoteEditorTest, HintShowsOnlyInALoneFirstBlock)
{
    open({});
    EXPECT_TRUE(field(0)->isHintShown());
    EXPECT_EQ(focused(), field(0)); // autofocus
    QTest::keyClick(field(0), Qt::Key_Return);
    EXPECT_FALSE(field(0)->isHintShown());
    EXPECT_FALSE(field(1)->isHintShown());
    // The Backspace goes to the second field, so the queued focus move is let through first. The
    // hint is back right after the merge, without another frame.
    nextFrame();
    QTest::keyClick(field(1), Qt::Key_Backspace);
    EXPECT_TRUE(field(0)->isHintShown());
}

TEST_F(RichNoteEditorTest, TodoMarkerClickTogglesTheCheck)
{
    open({DocBlock{.kind = BlockKind::Todo, .text = u"buy"_s}});
    QTest::mouseClick(editor->marker(0), Qt::LeftButton);
    EXPECT_EQ(seen, QStringList{u"todo+:buy"_s});
    QTest::mouseClick(editor->marker(0), Qt::LeftButton);
    EXPECT_EQ(describe(editor->state()), QStringList{u"todo:buy"_s});
    EXPECT_EQ(edits, 2);
}

TEST_F(RichNoteEditorTest, ImageToolbarScalesAndDeletes)
{
    open({DocBlock{.kind = BlockKind::Image, .image = u"missing.png"_s, .imgWidth = 0.30}});
    ImageBlock *image = editor->imageBlock(0);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isSelected()); // the first block starts selected
    EXPECT_FALSE(image->showsPicture());
    QTest::mouseClick(image->shrinkButton(), Qt::LeftButton);
    EXPECT_EQ(editor->doc().blocks().first().imgWidth, 0.28);
    EXPECT_FALSE(image->shrinkButton()->isEnabled());
    // The first click took the width from 0.30 to 0.28 and disabled the button, so this one must
    // change nothing: the count stays at 1.
    QTest::mouseClick(image->shrinkButton(), Qt::LeftButton);
    EXPECT_EQ(edits, 1);

    // Deleting the sole block leaves an empty text block in its place, so the note still has
    // somewhere to type.
    QTest::mouseClick(image->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(seen, QStringList{u"text:"_s});
    nextFrame();
    EXPECT_EQ(editor->imageBlock(0), nullptr);
    ASSERT_NE(field(0), nullptr);
}

TEST_F(RichNoteEditorTest, TappingAnImageOrAFieldMovesTheSelection)
{
    open({DocBlock{.text = u"a"_s}, DocBlock{.kind = BlockKind::Image}});
    ImageBlock *image = editor->imageBlock(1);
    EXPECT_FALSE(image->isSelected());
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(image->isSelected());
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(image->isSelected());
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(10, 10));
    // A text field receives its mouse events through its viewport, so the click goes there.
    // Selecting is not an edit, hence the zero below.
    QTest::mouseClick(field(0)->viewport(), Qt::LeftButton);
    EXPECT_EQ(editor->state().selectedIndex(), 0);
    EXPECT_FALSE(image->isSelected());
    EXPECT_EQ(edits, 0);
}

// The merge leaves a focus move queued. Destroying the editor first and then running the events
// checks that the queued work does not touch the deleted object; getting to the end is the whole
// test.
TEST_F(RichNoteEditorTest, EditorGoneBeforeTheNextFrameIsHarmless)
{
    open({DocBlock{.kind = BlockKind::Bullet, .text = u"a"_s}, DocBlock{.text = u"b"_s}});
    placeCaret(1, 0);
    QTest::keyClick(field(1), Qt::Key_Backspace);
    editor.reset();
    nextFrame();
    SUCCEED();
}

} // namespace
