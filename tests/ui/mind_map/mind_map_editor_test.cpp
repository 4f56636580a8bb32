/*
 * Drives a real EditorPane over a test store and a hand-moved clock, and checks what a mind map
 * editor shows, saves and reports. A test stores notes, opens one through the home state, acts by
 * key events, clicks or link taps, then reads the result back from the store, the canvas or the
 * recorded toasts. Autosave runs on the test clock, but its store work finishes asynchronously, so
 * a test first advances the clock and then polls with settle(). FileLinkTest adds a temporary
 * folder on disk for links that point to files.
 */
#include "app/ui/mind_map/mind_map_editor.h"

#include "app/ui/home/desktop_home_state.h"
#include "app/ui/shell/editor_pane.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/mind_map/mind_map_file_link.h"
#include "app/ui/mind_map/mind_map_view.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/home_fixture.h"
#include "tools/walkthrough/drawn_text.h"

#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;

// The language lives in a singleton and outlasts a test, so TearDown sets it back to Chinese.
// Tests that do not call this expect Chinese wording.
void showEnglish(bool english)
{
    AppLocale::instance().setValue(english ? AppLanguage::En : AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

// The editor pane on a real store, showing mind maps in a window of its own.
class MindMapEditorTest : public HomeFixture {
protected:
    // The spy is attached before the pane is built, so a toast raised during construction is
    // recorded too. The pane takes the state by reference and must not outlive it.
    void SetUp() override
    {
        HomeFixture::SetUp();
        state = std::make_unique<DesktopHomeState>();
        toasts = std::make_unique<QSignalSpy>(state.get(), &DesktopHomeState::toastRequested);
        pane = std::make_unique<EditorPane>(*state);
        pane->resize(1100, 700);
        // Without a shown window, isVisible() would be false for all its children and the
        // visibility checks would mean nothing.
        pane->show();
    }
    // The order matters: the pane goes first because it refers to the state, then the pending
    // deleteLater() calls run while the state still exists. Resetting the state earlier would
    // leave those widgets pointing at a dead object.
    void TearDown() override
    {
        pane.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.reset();
        showEnglish(false);
        HomeFixture::TearDown();
    }

    // An empty spaceUuid leaves the map outside any Space.
    Note map(const QString &outline, const QString &spaceUuid = {}) { return doc(outline, spaceUuid, NoteKind::Mindmap); }

    // Opens note with its fresh record (a mind map in a Space is not
    // listed there, so it is selected as the note list's link would).
    MindMapEditor *open(const Note &note)
    {
        // The reload is awaited so that the state knows notes the test has just written straight
        // to the store.
        TestCoro::wait(state->reload(false));
        state->selectNote(stored(note.uuid));
        auto *editor = qobject_cast<MindMapEditor *>(pane->editor());
        // The expectation does not stop the test: if the pane shows something else, the cast
        // yields null and the caller receives it.
        EXPECT_TRUE(editor);
        return editor;
    }
    // Asks the pane anew on each call, because selecting another note can put a different editor
    // there.
    MindMapEditor *editor() const { return qobject_cast<MindMapEditor *>(pane->editor()); }

    // Sends real key events at the end of the text, so the editor reacts as it does to a user. A
    // leading newline gives an empty first part: "\n- b" splits into "" and "- b", which types
    // nothing, then Return, then "- b".
    void type(const QString &text)
    {
        QPlainTextEdit *source = editor()->sourceEditor();
        source->moveCursor(QTextCursor::End);
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(source, Qt::Key_Return);
            QTest::keyClicks(source, lines.at(i));
        }
    }

    // Reads the store, not the editor, so it shows what was really saved. The uuid must belong to
    // an existing note, since the result is dereferenced directly.
    Note stored(const QString &uuid) { return *TestCoro::wait(db().findByUuid(uuid)); }
    // Counting the maps reveals whether a save wrote into the note or made a copy beside it.
    QList<Note> mindMaps()
    {
        NoteListOptions options;
        options.kind = NoteKind::Mindmap;
        return TestCoro::wait(db().list(options));
    }
    // The first signal argument of each toast since SetUp, oldest first. The list is not cleared
    // between steps, so a later check sees earlier toasts as well.
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &args : *toasts)
            texts << args.at(0).toString();
        return texts;
    }
    // Runs the event loop until the condition holds, or returns false after 30 seconds of real
    // time. The test clock does not move meanwhile, so a pending autosave has to be released with
    // clock.advance() first.
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 30000); }
    // Titles in the order the layout placed the cards, with the root first.
    QStringList canvasTitles() const
    {
        QStringList titles;
        for (const MindMapLayoutBox &box : editor()->canvas()->layout().boxes)
            titles << box.node.title;
        return titles;
    }

    std::unique_ptr<DesktopHomeState> state;
    std::unique_ptr<QSignalSpy> toasts;
    std::unique_ptr<EditorPane> pane;
};

TEST_F(MindMapEditorTest, AnOutlineEditRedrawsAtOnceAndSaves600MsAfterTheLastKey)
{
    const Note note = map(u"# Plan\n- a"_s);
    MindMapEditor *mindMap = open(note);
    ASSERT_TRUE(mindMap);
    EXPECT_EQ(mindMap->statusText(), u"思维导图"_s);
    mindMap->setMode(MindMapEditor::Mode::Split);
    EXPECT_TRUE(mindMap->sourceEditor()->isVisible());
    EXPECT_TRUE(mindMap->canvas()->isVisible());

    type(u"\n- b"_s);
    EXPECT_EQ(canvasTitles(), (QStringList{u"Plan"_s, u"a"_s, u"b"_s})) << "the canvas follows each keystroke";
    // One millisecond short of the delay: the store must still hold the old text although the
    // canvas already shows the new card.
    clock.advance(599);
    EXPECT_EQ(stored(note.uuid).content, u"# Plan\n- a"_s);
    // This completes the 600 ms and starts the save, whose end is seen in the status text.
    clock.advance(1);
    ASSERT_TRUE(settle([&] { return mindMap->statusText().startsWith(u"已保存 "_s); })) << mindMap->statusText().toStdString();
    EXPECT_EQ(stored(note.uuid).content, u"# Plan\n- a\n- b"_s);
    EXPECT_EQ(stored(note.uuid).kind, NoteKind::Mindmap);

    mindMap->setMode(MindMapEditor::Mode::Source);
    EXPECT_FALSE(mindMap->canvas()->isVisible());
    type(u"\n- c"_s);
    // The clock has not moved since the last key, so this save can only come from leaving the
    // note. The store is read right after it without settle(), so the write must already be ahead
    // of that read.
    state->selectNote(std::nullopt); // leaving within the 600 ms still saves
    EXPECT_EQ(stored(note.uuid).content, u"# Plan\n- a\n- b\n- c"_s);
}

TEST_F(MindMapEditorTest, LinkAllFilesSubSpaceDocumentsUnderTheirSpaceAndTheRestUnderTheInbox)
{
    showEnglish(true);
    const Project research = space(u"Research"_s);
    // Gives Papers a later creation time than Research.
    clock.advance(1000);
    const Project papers = TestCoro::wait(db().createProject(u"Papers"_s, research.uuid));
    const Note alpha = doc(u"# Alpha"_s, research.uuid);
    const Note beta = doc(u"# Beta"_s, papers.uuid);
    const Note gamma = doc(u"# Gamma"_s, research.uuid);
    // The map is empty, so none of the three articles can count as linked yet.
    const Note note = map(QString(), research.uuid);
    MindMapEditor *mindMap = open(note);
    // The unlinked list is loaded asynchronously after the note is opened.
    ASSERT_TRUE(settle([&] { return mindMap->unlinked().size() == 3; }));
    // The count covers all three articles, but two are named and the ellipsis stands for Alpha.
    // The latest created comes first.
    EXPECT_EQ(mindMap->bannerText(), u"3 unlinked Space articles: \"Gamma\", \"Beta\"…"_s);
    EXPECT_EQ(mindMap->linkAllButton()->text(), u"Link All"_s);

    // Gamma and Alpha lie directly in Research and go under Inbox; Beta lies in Papers and gets a
    // branch of that name. The clock is not advanced after the click, so this save does not wait
    // for the autosave delay.
    mindMap->linkAllButton()->click();
    ASSERT_TRUE(settle([&] { return mindMap->bannerText().isEmpty(); }));
    // The map has no title of its own: the empty outline starts with the
    // Space's name.
    EXPECT_EQ(stored(note.uuid).content,
              u"# Research\n\n- Inbox\n  - [Gamma](note:"_s + gamma.uuid + u")\n  - [Alpha](note:"_s + alpha.uuid +
                  u")\n\n- Papers\n  - [Beta](note:"_s + beta.uuid + u")\n"_s);
    // The open editor must take over the linked outline, or the next keystroke would save the old
    // text over it.
    EXPECT_EQ(mindMap->sourceEditor()->toPlainText(), stored(note.uuid).content);
    EXPECT_EQ(toastTexts(), QStringList{u"Linked 3 articles to Mind Map"_s});
    EXPECT_TRUE(mindMap->statusText().startsWith(u"Saved "_s)) << mindMap->statusText().toStdString();
    // The selected note in the lists catches up with the store a little later than the banner
    // clears.
    ASSERT_TRUE(settle([&] { return state->lists().selectedNote()->content == stored(note.uuid).content; }));
    EXPECT_TRUE(mindMap->unlinked().isEmpty()) << "everything is linked now";
}

TEST_F(MindMapEditorTest, ABannerNeedsASpaceAndCountsArticlesInBothLanguages)
{
    const Note loose = map(u"# Loose"_s);
    MindMapEditor *mindMap = open(loose);
    // Awaiting the refresh makes the empty banner meaningful: otherwise it could be empty just
    // because the lookup had not finished.
    TestCoro::wait(mindMap->refreshUnlinkedDocs());
    EXPECT_TRUE(mindMap->bannerText().isEmpty()) << "a map outside any Space never shows the banner";

    const Project home = space(u"Home"_s);
    const Note one = doc(u"# One"_s, home.uuid);
    const Note inSpace = map(u"# Plan"_s, home.uuid);
    mindMap = open(inSpace);
    ASSERT_TRUE(settle([&] { return !mindMap->bannerText().isEmpty(); }));
    EXPECT_EQ(mindMap->bannerText(), u"有 1 篇空间新文章未挂入导图：《One》"_s);
    showEnglish(true);
    // Composes the texts again in the new language; the unlinked article stays the same.
    mindMap->rebuild();
    EXPECT_EQ(mindMap->bannerText(), u"1 unlinked Space article: \"One\""_s);
    // The article only has to exist in the store; its record is not needed here.
    Q_UNUSED(one);
}

TEST_F(MindMapEditorTest, TheViewMenuShowsItsHintsWordForWordWithoutShortcutLetters)
{
    showEnglish(true);
    MindMapEditor *mindMap = open(map(u"# Plan"_s));
    QMenu *menu = mindMap->modeButton()->menu();
    ASSERT_TRUE(menu);
    // Sends the signal a real popup would send without opening the menu, so anything prepared on
    // opening is in place before the actions are read.
    Q_EMIT menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 3);
    for (QAction *action : menu->actions()) {
        // "Outline & canvas side by side" once made "&" a shortcut mark.
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << qPrintable(action->text());
        // An ampersand may be doubled in text() to escape it, but the doubling must not reach the
        // wording shown here.
        EXPECT_FALSE(action->iconText().contains(u"&&"_s)) << qPrintable(action->iconText());
    }
    // The second entry is the one whose hint contains an ampersand.
    EXPECT_TRUE(menu->actions().at(1)->iconText().contains(u"Outline & canvas side by side"_s))
        << qPrintable(menu->actions().at(1)->iconText());
}

// The label ends in its own "▾": the style must not draw a second arrow,
// so the button looks the same with its menu as without.
TEST_F(MindMapEditorTest, TheViewButtonShowsOnlyItsOwnArrow)
{
    QToolButton *button = open(map(u"# Plan"_s))->modeButton();
    ASSERT_TRUE(button->text().endsWith(u"▾"_s)) << qPrintable(button->text());
    // Both pictures are of the same button in the same state. Taking the menu away removes the
    // arrow a style would add for it, so a difference in pixels means a second arrow was drawn.
    const QImage withMenu = button->grab().toImage();
    button->setMenu(nullptr);
    EXPECT_EQ(button->grab().toImage(), withMenu);
}

TEST_F(MindMapEditorTest, ACleanEditorTakesANewerStoredVersionAndSavesOverItLater)
{
    const Note note = map(u"- Root"_s);
    MindMapEditor *mindMap = open(note);
    // Writes past the editor, straight to the store. Nothing has been typed, so the reload may
    // replace the editor's text without losing an edit.
    TestCoro::wait(db().saveMarkdown(note.id, u"- Root\n  - Theirs"_s, NoteKind::Mindmap));
    TestCoro::wait(state->reload(true));
    ASSERT_TRUE(settle([&] { return mindMap->sourceEditor()->toPlainText() == u"- Root\n  - Theirs"_s; }));
    // The outline has no heading, so "Root" is a child of the map's own root card, which mid(1)
    // skips.
    EXPECT_EQ(canvasTitles().mid(1), (QStringList{u"Root"_s, u"Theirs"_s}));

    // Typed after the newer text has arrived, so the save builds on that version and must not be
    // treated as a conflict.
    type(u"\n  - Mine"_s);
    clock.advance(MindMapEditor::autosaveDelayMs);
    ASSERT_TRUE(settle([&] { return mindMap->statusText().startsWith(u"已保存 "_s); }));
    EXPECT_EQ(stored(note.uuid).content, u"- Root\n  - Theirs\n  - Mine"_s);
    EXPECT_EQ(mindMaps().size(), 1) << "no copy: the edit was made on the newest version";
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(MindMapEditorTest, ADirtyEditorKeepsBothWhenTheStoredVersionMovedOnUnderIt)
{
    const Note note = map(u"# Trip\n- Root"_s);
    MindMapEditor *mindMap = open(note);
    // The edit has to come before the foreign write, and no reload follows that write. The editor
    // therefore still relies on the old version when its save falls due.
    type(u"\n  - Mine"_s);
    // Another device's change arrives; the editor has not seen it.
    TestCoro::wait(db().saveMarkdown(note.id, u"# Trip\n- Theirs"_s, NoteKind::Mindmap));
    clock.advance(MindMapEditor::autosaveDelayMs);
    // The second map is the copy that receives the edit in place of the original note.
    ASSERT_TRUE(settle([&] { return mindMaps().size() == 2; }));

    EXPECT_EQ(stored(note.uuid).content, u"# Trip\n- Theirs"_s) << "the newer stored version stays";
    QStringList contents;
    for (const Note &each : mindMaps())
        contents << each.content;
    EXPECT_TRUE(contents.contains(u"# Trip\n- Root\n  - Mine"_s)) << "the edit is kept as a map of its own";
    // The toast and the switch to the copy follow the store write, so each is waited for
    // separately.
    ASSERT_TRUE(settle([&] { return !toastTexts().isEmpty(); }));
    // The editor goes on with the copy, still showing the edit.
    ASSERT_TRUE(settle([&] { return mindMap->note().uuid != note.uuid; }));
    const QString copyUuid = mindMap->note().uuid;
    // The toast names the copy, so the user can find it in the list.
    EXPECT_EQ(toastTexts().first(), u"「Trip」已在别处更新，你的修改另存为「"_s + stored(copyUuid).title + u"」"_s);
    EXPECT_TRUE(stored(copyUuid).title.contains(u"冲突副本"_s)) << qPrintable(stored(copyUuid).title);
    EXPECT_EQ(state->lists().selectedNote()->uuid, copyUuid);
    EXPECT_EQ(mindMap->sourceEditor()->toPlainText(), u"# Trip\n- Root\n  - Mine"_s);

    // From there on the editor writes into the copy, which keeps its label.
    type(u"\n- Next"_s);
    clock.advance(MindMapEditor::autosaveDelayMs);
    ASSERT_TRUE(settle([&] { return stored(copyUuid).content == u"# Trip\n- Root\n  - Mine\n- Next"_s; }));
    EXPECT_EQ(stored(note.uuid).content, u"# Trip\n- Theirs"_s);
    EXPECT_TRUE(stored(copyUuid).title.startsWith(u"Trip（冲突副本 "_s)) << stored(copyUuid).title.toStdString();
    EXPECT_EQ(mindMaps().size(), 2);
}

TEST_F(MindMapEditorTest, NoteLinksOpenThePreviewToggleItAndSwitchToAnotherMap)
{
    showEnglish(true);
    const Note article = doc(u"# Article\nbody"_s);
    const Note other = map(u"# Other map"_s);
    const Note note = map(u"# Hub\n- [Read](note:"_s + article.uuid + u")\n- [Next](note:"_s + other.uuid +
                          u")\n- [Gone](note:missing)"_s);
    MindMapEditor *mindMap = open(note);
    // A copy of the tree, which stays usable while taps and mode changes alter the editor.
    // Children 0, 1 and 2 are Read, Next and Gone.
    const MindMapNode root = mindMap->canvas()->root();

    TestCoro::wait(mindMap->tapNodeLink(root.children.at(0)));
    // Has to be fatal, because the following lines dereference the preview.
    ASSERT_TRUE(mindMap->drawer()->preview());
    EXPECT_TRUE(mindMap->drawer()->isVisible());
    EXPECT_EQ(mindMap->drawer()->preview()->title, u"Article"_s);
    EXPECT_EQ(mindMap->drawer()->preview()->content, u"# Article\nbody"_s);
    EXPECT_EQ(mindMap->drawer()->preview()->subtitle, u"Tessaline Note"_s);
    // A note can be opened in the app but has no file to reveal; a file link shows the opposite
    // pair of buttons.
    EXPECT_TRUE(mindMap->drawer()->openButton()->isVisible());
    EXPECT_FALSE(mindMap->drawer()->revealButton()->isVisible());
    mindMap->setMode(MindMapEditor::Mode::Source);
    EXPECT_TRUE(mindMap->drawer()->isVisible()) << "the drawer stays in every mode";
    mindMap->setMode(MindMapEditor::Mode::Canvas);
    // The same node as before: tapping the link whose preview is showing closes the drawer.
    TestCoro::wait(mindMap->tapNodeLink(root.children.at(0)));
    EXPECT_FALSE(mindMap->drawer()->isVisible()) << "a second tap closes it";

    // No note has the uuid "missing", so the tap ends in a toast.
    TestCoro::wait(mindMap->tapNodeLink(root.children.at(2)));
    EXPECT_EQ(toastTexts(), QStringList{u"Referenced note not found"_s});

    // A link to another mind map replaces the editor's note instead of opening the preview, so
    // this tap comes last.
    TestCoro::wait(mindMap->tapNodeLink(root.children.at(1)));
    ASSERT_TRUE(settle([&] { return pane->editor() && pane->editor()->note().uuid == other.uuid; }));
}

// A workspace folder with files inside and around it.
class FileLinkTest : public MindMapEditorTest {
protected:
    void SetUp() override
    {
        MindMapEditorTest::SetUp();
        // Creates work and work/notes in one call; write() does not create folders.
        ASSERT_TRUE(QDir(files.path()).mkpath(u"work/notes"_s));
        work = files.filePath(u"work"_s);
        write(u"work/notes/a.md"_s, "# Inside\n");
        write(u"work/image.png"_s, "\x89PNG");
        // The explicit length keeps the zero byte in the middle; a plain string literal would end
        // at it. The name looks like text, so the refusal must come from the content.
        write(u"work/binary.md"_s, QByteArray("a\0b", 3));
        // One byte over the limit, the smallest size that must be refused.
        write(u"work/big.md"_s, QByteArray(MindMapFileLink::maxBytes + 1, 'x'));
        write(u"outside.md"_s, "# Secret\n");
        // The first argument is the target, the second the link. This link lies inside the
        // workspace but leads out of it, while alias.md leads to a file inside, so the check has
        // to follow links before it judges a path.
        ASSERT_TRUE(QFile::link(files.filePath(u"outside.md"_s), files.filePath(u"work/escape.md"_s)));
        ASSERT_TRUE(QFile::link(files.filePath(u"work/notes/a.md"_s), files.filePath(u"work/alias.md"_s)));
    }
    // The name is relative to the temporary folder, not to the workspace. Leaving the scope closes
    // the file and flushes the bytes.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(files.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Deleted with all its contents when the fixture is destroyed.
    QTemporaryDir files;
    QString work;
};

TEST_F(FileLinkTest, OnlyTextFilesInsideTheWorkspaceAfterResolvingLinksAreRead)
{
    // An empty problem means the read must succeed. Such rows all lead to notes/a.md, so one
    // expected text serves them all.
    struct Case {
        const char *name;
        QString link;
        QString folder;
        std::optional<FileLinkProblem> problem;
    };
    // A folder of blanks counts as no folder, and without one even an absolute path to an existing
    // file is refused.
    const QList<Case> cases{
        {"relative inside", u"notes/a.md"_s, work, std::nullopt},
        {"folder with a trailing slash", u"notes/a.md"_s, work + u"/"_s, std::nullopt},
        {"absolute inside", work + u"/notes/a.md"_s, work, std::nullopt},
        {"link to a file inside", u"alias.md"_s, work, std::nullopt},
        {"climbing out", u"../outside.md"_s, work, FileLinkProblem::Outside},
        {"absolute outside", files.filePath(u"outside.md"_s), work, FileLinkProblem::Outside},
        {"symbolic link escaping", u"escape.md"_s, work, FileLinkProblem::Outside},
        {"no folder", u"notes/a.md"_s, u"  "_s, FileLinkProblem::NoFolder},
        {"no folder, absolute path", work + u"/notes/a.md"_s, QString(), FileLinkProblem::NoFolder},
        {"missing", u"notes/none.md"_s, work, FileLinkProblem::Missing},
        {"not a text name", u"image.png"_s, work, FileLinkProblem::NotText},
        {"not text inside", u"binary.md"_s, work, FileLinkProblem::NotText},
        {"a folder", u"notes"_s, work, FileLinkProblem::NotText},
        {"too large", u"big.md"_s, work, FileLinkProblem::TooLarge},
    };
    for (const Case &c : cases) {
        const FileLinkRead read = MindMapFileLink::read(c.link, c.folder);
        EXPECT_EQ(read.problem, c.problem) << c.name;
        if (!c.problem)
            EXPECT_EQ(read.text, u"# Inside\n"_s) << c.name;
        else
            EXPECT_TRUE(read.text.isEmpty()) << c.name;
    }
    // The folder is trimmed of spaces and its trailing slash, so " /w/ " and "a.md" join to
    // "/w/a.md". An absolute link ignores the folder.
    EXPECT_EQ(MindMapFileLink::resolve(u"a.md"_s, u" /w/ "_s), u"/w/a.md"_s);
    EXPECT_EQ(MindMapFileLink::resolve(u"/abs/a.md"_s, u"/w"_s), u"/abs/a.md"_s);
}

TEST_F(FileLinkTest, AFileLinkOutsideTheWorkspaceIsRefusedAndOneInsideOpensThePreview)
{
    showEnglish(true);
    clock.advance(1000);
    // The last argument is the Space's local folder, which file links are resolved in and confined
    // to.
    const Project project = TestCoro::wait(db().createProject(u"Work"_s, QString(), QString(), work));
    const Note note = map(u"# Files\n- [Escape](file:escape.md)\n- [A](file:notes/a.md)"_s, project.uuid);
    MindMapEditor *mindMap = open(note);
    const MindMapNode root = mindMap->canvas()->root();

    // The link's text looks harmless, and the target is found to be outside once the symbolic link
    // is resolved. The toast repeats the path as the outline has it.
    TestCoro::wait(mindMap->tapNodeLink(root.children.at(0)));
    EXPECT_FALSE(mindMap->drawer()->isVisible());
    EXPECT_EQ(toastTexts(), QStringList{u"Only files inside the Space's local folder can be opened: escape.md"_s});

    TestCoro::wait(mindMap->tapNodeLink(root.children.at(1)));
    ASSERT_TRUE(mindMap->drawer()->isVisible());
    EXPECT_EQ(mindMap->drawer()->preview()->content, u"# Inside\n"_s);
    EXPECT_EQ(mindMap->drawer()->preview()->subtitle, u"notes/a.md"_s);
    EXPECT_EQ(mindMap->drawer()->preview()->absolutePath, work + u"/notes/a.md"_s);
    EXPECT_TRUE(mindMap->drawer()->revealButton()->isVisible());
    EXPECT_FALSE(mindMap->drawer()->openButton()->isVisible());
    // The root and its two links: neither tap changed the tree.
    EXPECT_EQ(mindMap->canvas()->layout().boxes.size(), 3);
    // The drawer's icons are line icons, not emoji no font of the system has.
    EXPECT_FALSE(mindMap->drawer()->revealButton()->icon().isNull());
    EXPECT_EQ(DrawnText::missingGlyphs(mindMap->drawer()), QStringList());
}

} // namespace
