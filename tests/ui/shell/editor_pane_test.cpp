/*
 * Checks the editor pane: when typing reaches the store, what the header's status tells meanwhile,
 * and what the header's buttons do to the open note. A test creates a note, opens it in the pane,
 * types, and moves the test clock; the autosave then hands the text to a queue kept by the pane's
 * actions, which writes one note's saves in order. The clock decides when a save starts, but the
 * write ends through the event loop, so results are awaited with settle(). Autosave tests run once
 * for each kind of note, the others on the kind they need. Tests that put in their own voice
 * service must restore the fixture's before theirs is destroyed.
 */
#include "app/ui/shell/editor_pane.h"

#include "app/data/markdown/markdown_convert.h"
#include "app/data/memory/proposal_store.h"
#include "app/data/store/sqlite_connection.h"
#include "app/data/store/trash_store.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/editors/editor_icon_button.h"
#include "app/ui/editors/project_picker.h"
#include "app/ui/markdown/inline_spans.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/voice/audio_playback.h"
#include "channel/method_channel.h"
#include "tests/engine/phonemizer_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/editor_pane_fixture.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;

// One kind of note with its autosave delay: the time without a key press, in milliseconds, after
// which the text is saved.
struct KindCase {
    const char *name;
    NoteKind kind;
    qint64 delayMs;
};

const std::vector<KindCase> kKinds{
    {"memo", NoteKind::Memo, 700},
    {"document", NoteKind::Doc, 800},
    {"mind map", NoteKind::Mindmap, 600},
};

class EditorPaneKindTest : public EditorPaneTest, public testing::WithParamInterface<KindCase> {
protected:
    Note create(const QString &text)
    {
        // Memos have a creation helper of their own; the other kinds share one that takes the
        // kind.
        return GetParam().kind == NoteKind::Memo ? memo(text) : doc(text, {}, GetParam().kind);
    }
};

TEST_P(EditorPaneKindTest, SavesTheDelayAfterTheLastKeystrokeAndNotBefore)
{
    const Note note = create(u"Plan"_s);
    open(note);
    const qint64 delay = GetParam().delayMs;
    EXPECT_FALSE(status().startsWith(u"保存中"_s));
    type(u" A"_s);
    EXPECT_EQ(status(), u"保存中…"_s) << "typed, not stored yet";
    // Typing on postpones the save, within a second of the first key.
    clock.advance((Autosave::maxWaitMs - delay) / 2);
    // With a limit of 1000 ms and a memo's delay of 700, this key comes at 150 ms and moves the
    // save to 850, still before the limit would force one.
    type(u"B"_s);
    const qint64 lastKey = clock.nowMs();
    // One millisecond short of the delay, counted from the second key: a delay counted from the
    // first would have saved by now.
    clock.advance(delay - 1);
    EXPECT_EQ(storedText(note.uuid), u"Plan"_s);
    EXPECT_EQ(status(), u"保存中…"_s);

    clock.advance(1);
    // The timer has fired but the write has not ended, so the status must not claim success yet.
    EXPECT_EQ(status(), u"保存中…"_s);
    ASSERT_TRUE(settle([&] { return !status().startsWith(u"保存中"_s); }));
    EXPECT_EQ(storedText(note.uuid), u"Plan AB"_s);
    EXPECT_EQ(stored(note.uuid).kind, GetParam().kind);
    // The time shown is on the test clock, the last key plus the delay.
    EXPECT_TRUE(status().startsWith(u"已保存 "_s + localTime(lastKey + delay))) << status().toStdString();
    // The lists reload, so the open record shows the saved text too.
    ASSERT_TRUE(settle([&] { return state->lists().selectedNote()->updatedAt > note.updatedAt; }));
    // The reload renews the record but must leave the note open in the pane.
    EXPECT_EQ(pane->editor()->note().uuid, note.uuid);
}

// Typing without a pause is stored a second at most after each key.
TEST_P(EditorPaneKindTest, SteadyTypingIsStoredEverySecond)
{
    const Note note = create(u"Plan"_s);
    open(note);
    QString typed = u"Plan"_s;
    // Keys come at 0, 100 and so on up to 900 ms. No pause reaches even the shortest delay of 600,
    // so only the limit on the total wait can store anything.
    for (int key = 0; key < 10; ++key) {
        type(u"x"_s);
        typed += u'x';
        clock.advance(100);
    }
    // The first key was typed a second ago: its save has started with
    // every key before this moment.
    ASSERT_TRUE(settle([&] { return storedText(note.uuid) == typed; })) << storedText(note.uuid).toStdString();
    // A key after the save makes the note unsaved again, whatever the save under way reports.
    type(u"y"_s);
    EXPECT_EQ(status(), u"保存中…"_s);
}

TEST_P(EditorPaneKindTest, OpeningAnotherNoteSavesAYoungerEditAtOnce)
{
    const Note note = create(u"Plan"_s);
    const Note other = memo(u"Other"_s);
    open(note);
    type(u"!"_s);
    // Less than any kind's delay, so the timer has not fired and it is leaving the note that must
    // save the edit.
    clock.advance(200);
    state->selectNote(other);
    // The save went out when the editor left; a read queued behind it sees it.
    EXPECT_EQ(storedText(note.uuid), u"Plan!"_s);
    EXPECT_EQ(pane->editor()->note().uuid, other.uuid);
    // A timer left behind would later fire for an editor that is gone.
    EXPECT_EQ(clock.pendingTimers(), 0) << "the old editor's timer is gone";
}

TEST_P(EditorPaneKindTest, AFailedSaveShowsKeepsTheTextAndSavesItOnceTheStoreTakesWritesAgain)
{
    const Note note = create(u"draft"_s);
    open(note);
    // From here the store refuses writes but can still be read, so storedText() goes on working.
    setReadOnly(true);
    type(u" one"_s);
    clock.advance(GetParam().delayMs);
    ASSERT_TRUE(settle([&] { return status().startsWith(u"保存失败"_s); })) << status().toStdString();
    EXPECT_EQ(storedText(note.uuid), u"draft"_s);
    EXPECT_TRUE(toastTexts().isEmpty()) << "the status tells";
    clock.advance(Autosave::firstRetryMs); // tried again, refused again
    // Waits until the second attempt has been refused as well; checked earlier, the status could
    // still be the one from the first attempt.
    ASSERT_TRUE(settle([&] { return !pane->actions()->saveQueue()->pending(note.uuid); }));
    EXPECT_TRUE(status().startsWith(u"保存失败"_s)) << status().toStdString();

    setReadOnly(false);
    // Enough time for the attempt that follows two refusals. Nobody types in between, so what is
    // stored is the text the editor kept.
    clock.advance(2 * Autosave::firstRetryMs);
    ASSERT_TRUE(settle([&] { return status().startsWith(u"已保存 "_s); })) << status().toStdString();
    EXPECT_EQ(storedText(note.uuid), u"draft one"_s);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditorPaneKindTest, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindCase> &info) {
                             // A test name suffix may hold only letters, digits and underscores,
                             // so "mind map" becomes "mindmap".
                             std::string name = info.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

TEST_F(EditorPaneTest, MemoHeaderShowsTitleTimeAndStatusAndNoSpacePicker)
{
    const Note empty = memo(QString());
    open(empty);
    EditorHeader *header = pane->editor()->header();
    EXPECT_EQ(header->titleText(), u"（未命名）"_s);
    EXPECT_EQ(header->subtitleText(), Note::formatTime(empty.createdAt) + u" · 已同步"_s);
    EXPECT_EQ(header->picker(), nullptr);
    showEnglish(true);
    // The header takes up the new language when the editor is rebuilt. It remains the same object,
    // so the pointer above is still good.
    pane->editor()->rebuild();
    EXPECT_EQ(header->titleText(), u"(Untitled)"_s);
    EXPECT_EQ(memoEditor()->convertButton()->toolTip(), u"Convert to Article"_s);
}

TEST_F(EditorPaneTest, AMemoEmptiedCompletelyKeepsItsStoredText)
{
    const Note note = memo(u"keep me"_s);
    open(note);
    BlockTextField *field = memoEditor()->editor()->textField(0);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    // Two chances to store the empty text follow, the autosave and the leaving of the note;
    // neither may take it.
    clock.advance(700);
    state->selectNote(std::nullopt);
    EXPECT_EQ(storedText(note.uuid), u"keep me"_s);
    EXPECT_EQ(pane->editor(), nullptr);
}

TEST_F(EditorPaneTest, SavesOfOneMemoGoOutInTurn)
{
    const Note note = memo(u"v"_s);
    open(note);
    type(u"1"_s);
    clock.advance(700); // the first save is on its way
    type(u"2"_s);
    state->selectNote(std::nullopt); // the second goes out at once
    // No event has run since the first save started, so both are still queued: "v1" and then
    // "v12". If the later one overtook the other, "v1" would be left in the store.
    EXPECT_EQ(pane->actions()->saveQueue()->pending(note.uuid), 2);
    ASSERT_TRUE(settle([&] { return pane->actions()->saveQueue()->pending(note.uuid) == 0; }));
    const Note saved = stored(note.uuid);
    EXPECT_EQ(saved.text, u"v12"_s);
    // A memo is stored as plain text and as blocks, and the two have to agree after a save.
    EXPECT_EQ(saved.doc.join(true), u"v12"_s);
}

TEST_F(EditorPaneTest, AnEditThatCannotBeSavedWhenTheEditorLeavesIsReported)
{
    const Note note = memo(u"draft"_s);
    const Note other = memo(u"other"_s);
    open(note);
    setReadOnly(true);
    type(u" two"_s);
    // The status line goes with the editor, so a failure that comes after leaving has only a toast
    // to show itself. While the note stays open the status is enough.
    state->selectNote(other);
    ASSERT_TRUE(settle([&] { return !toastTexts().isEmpty(); }));
    EXPECT_TRUE(toastTexts().first().startsWith(u"保存失败："_s)) << toastTexts().first().toStdString();
    EXPECT_EQ(storedText(note.uuid), u"draft"_s);
}

TEST_F(EditorPaneTest, ConvertingWhileTheStoreRefusesWritesLeavesAMemo)
{
    const Note note = memo(u"draft"_s);
    open(note);
    setReadOnly(true);
    type(u" one"_s);
    // Converting depends on saving the pending edit first. As that fails, the note has to stay a
    // memo instead of turning into a document without the edit.
    memoEditor()->convertButton()->click();
    ASSERT_TRUE(settle([&] { return status() == u"保存失败"_s; })) << status().toStdString();
    setReadOnly(false);
    // The retry stores the text alone; it must not take up the conversion given up before.
    clock.advance(Autosave::firstRetryMs);
    ASSERT_TRUE(settle([&] { return status().startsWith(u"已保存 "_s); })) << status().toStdString();
    const Note saved = stored(note.uuid);
    EXPECT_EQ(saved.kind, NoteKind::Memo);
    EXPECT_EQ(saved.text, u"draft one"_s);
    ASSERT_TRUE(memoEditor());
}

TEST_F(EditorPaneTest, ConvertingAMemoKeepsAYoungerEditAndOpensTheDocument)
{
    struct Case {
        const char *name;
        std::optional<NoteKind> kindFilter;
        bool fromListRow; // the note list's "Convert to Article" on the open memo
        bool staysSelected;
    };
    // Every row keeps the note open. In the last one the list shows memos only, so the converted
    // note no longer matches the filter but must not be closed under the user's hands.
    const std::vector<Case> cases{{"all notes", std::nullopt, false, true},
                                  {"list row", std::nullopt, true, true},
                                  // No longer a memo, the note being edited stays open.
                                  {"Shining list", NoteKind::Memo, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(1000);
        // A to-do block, because its Markdown differs from its plain text: the document has to
        // begin with "- [ ] ".
        const NoteDoc todo({DocBlock{.kind = BlockKind::Todo, .text = u"milk"_s}});
        const Note note = TestCoro::wait(db().insert(todo.join(true), todo));
        TestCoro::wait(state->filterByKind(c.kindFilter));
        open(note);
        type(u" and bread"_s);
        // Well under the memo's 700 ms, so the edit is not stored yet and the conversion has to
        // carry it along.
        clock.advance(100);
        if (c.fromListRow)
            pane->upgradeToDoc(*state->lists().selectedNote());
        else
            memoEditor()->convertButton()->click();
        ASSERT_TRUE(settle([&] { return stored(note.uuid).kind == NoteKind::Doc; }));
        EXPECT_EQ(stored(note.uuid).content, u"- [ ] milk and bread"_s);
        // The store changes before the pane does, so the change of editor is awaited on its own.
        ASSERT_TRUE(settle([&] { return !pane->editor() || !memoEditor(); }));
        if (c.staysSelected) {
            ASSERT_TRUE(docEditor());
            EXPECT_EQ(docEditor()->note().uuid, note.uuid);
            EXPECT_EQ(docEditor()->text(), u"- [ ] milk and bread"_s);
        } else {
            EXPECT_EQ(pane->editor(), nullptr);
        }
    }
}

TEST_F(EditorPaneTest, SpacePickerOffersTheTreeWithArchivedSpacesApart)
{
    // Two levels of nesting across the archive: Old is archived under the active Work, and Older
    // is archived under Old.
    Project work{.uuid = u"w"_s, .name = u"Work"_s};
    Project team{.uuid = u"t"_s, .name = u"Team"_s, .parentUuid = u"w"_s};
    Project old{.uuid = u"o"_s, .name = u"Old"_s, .parentUuid = u"w"_s, .status = ProjectStatus::Archived};
    Project older{.uuid = u"x"_s, .name = u"Older"_s, .parentUuid = u"o"_s, .status = ProjectStatus::Archived};
    using Type = ProjectPickerItem::Type;
    struct Case {
        const char *name;
        bool english;
        std::optional<Project> current;
        QList<Project> projects;
        QList<ProjectPickerItem> items;
    };
    // An item holds its type, value, label, depth and whether it is the current one; an empty item
    // divides the groups. The Spaces are handed over out of order, yet Team must follow Work one
    // level deeper. An archived Space sits at depth 0 and names its archived parent, as in "Old /
    // Older", but not the active Work. With no active Space, there is just one divider.
    const std::vector<Case> cases{
        {"no Spaces", false, std::nullopt, {}, {{Type::NoSpace, u"__none__"_s, u"不归属空间"_s, 0, true}}},
        {"tree and archived",
         false,
         team,
         {old, work, older, team},
         {{Type::NoSpace, u"__none__"_s, u"不归属空间"_s, 0, false},
          {},
          {Type::Space, u"w"_s, u"Work"_s, 0, false},
          {Type::Space, u"t"_s, u"Team"_s, 1, true},
          {},
          {Type::Archived, u"o"_s, u"Old（已归档）"_s, 0, false},
          {Type::Archived, u"x"_s, u"Old / Older（已归档）"_s, 0, false}}},
        {"only archived, English",
         true,
         old,
         {old},
         {{Type::NoSpace, u"__none__"_s, u"No Space"_s, 0, false},
          {},
          {Type::Archived, u"o"_s, u"Old (Archived)"_s, 0, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        showEnglish(c.english);
        EXPECT_EQ(projectPickerItems(c.current, c.projects), c.items);
    }
}

TEST_F(EditorPaneTest, PickingASpaceMovesTheDocumentAndClearsTheOldMainDocument)
{
    const Project first = space(u"First"_s);
    const Project second = space(u"Second"_s);
    const Note note = doc(u"# Report"_s, first.uuid);
    ProjectUpdate main;
    main.mainDocUuid = note.uuid;
    // Makes the note First's main document, so that moving it has a link to clear.
    TestCoro::wait(db().updateProject(first.uuid, main));
    open(note);
    ProjectPickerPill *picker = pane->editor()->header()->picker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->label(), u"First"_s);
    EXPECT_TRUE(mainDocButton()->isActive());

    ProjectPickerMenu *menu = picker->openMenu();
    const QList<ProjectPickerItem> items = menu->items();
    const auto secondRow = std::find_if(items.begin(), items.end(),
                                        [&](const ProjectPickerItem &item) { return item.value == second.uuid; });
    ASSERT_NE(secondRow, items.end());
    // Buttons are numbered like the items, dividers included, so a position in the list can be
    // used as it is.
    menu->button(int(secondRow - items.begin()))->click();
    ASSERT_TRUE(settle([&] { return state->lists().selectedNote()->projectUuid == second.uuid; }));
    // First must not go on naming a main document that now lives in another Space.
    EXPECT_EQ(TestCoro::wait(db().projectByUuid(first.uuid))->mainDocUuid, QString());
    // The picker is asked for again after the move, and the pointer from before is not used any
    // more, since the header may have been made anew.
    EXPECT_EQ(pane->editor()->header()->picker()->label(), u"Second"_s);
    EXPECT_FALSE(mainDocButton()->isActive());

    pane->editor()->header()->picker()->openMenu()->button(0)->click(); // "No Space"
    ASSERT_TRUE(settle([&] { return state->lists().selectedNote()->projectUuid.isEmpty(); }));
    EXPECT_EQ(pane->editor()->header()->picker()->label(), u"归入空间"_s);
    EXPECT_EQ(mainDocButton(), nullptr) << "no Space, no main document";
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(EditorPaneTest, PickingASpaceDeletedMeanwhileIsRefusedWithAToast)
{
    const Project gone = space(u"Gone"_s);
    const Note note = doc(u"# Report"_s);
    open(note);
    // Deleted in the store without a reload of the state, so the menu still offers the Space and
    // the refusal has to come when it is picked.
    TestCoro::wait(db().deleteProject(gone.uuid));
    ProjectPickerMenu *menu = pane->editor()->header()->picker()->openMenu();
    // Item 0 is "No Space" and item 1 the divider, so the first Space is item 2.
    ASSERT_EQ(menu->items().at(2).value, gone.uuid);
    menu->button(2)->click();
    ASSERT_TRUE(settle([&] { return !toastTexts().isEmpty(); }));
    EXPECT_EQ(toastTexts(), QStringList{u"Invalid argument(s): 空间不存在"_s});
    EXPECT_EQ(stored(note.uuid).projectUuid, QString());
}

TEST_F(EditorPaneTest, MainDocumentToggleTellsWhatHappened)
{
    const Project work = space(u"Work"_s);
    const Note note = doc(u"# Plan"_s, work.uuid);
    open(note);
    mainDocButton()->click();
    // The toast marks the end of the change. Clicking again before it would toggle a state that is
    // not settled.
    ASSERT_TRUE(settle([&] { return toasts->size() == 1; }));
    EXPECT_TRUE(mainDocButton()->isActive());
    mainDocButton()->click();
    ASSERT_TRUE(settle([&] { return toasts->size() == 2; }));
    EXPECT_EQ(toastTexts(), (QStringList{u"已设为「Work」主文档"_s, u"已取消空间主文档"_s}));
    EXPECT_EQ(TestCoro::wait(db().projectByUuid(work.uuid))->mainDocUuid, QString());
}

TEST_F(EditorPaneTest, FullscreenAndReadAloudButtons)
{
    const Note note = memo(QString());
    open(note);
    EditorIconButton *fullscreen = pane->editor()->fullscreenButton();
    fullscreen->click();
    EXPECT_TRUE(state->modes().fullscreen());
    EXPECT_TRUE(fullscreen->isActive());
    EXPECT_EQ(fullscreen->toolTip(), u"退出全屏（Esc）"_s);
    // The same button leads out again, and its tooltip changes with the state.
    fullscreen->click();
    EXPECT_FALSE(state->modes().fullscreen());
    EXPECT_EQ(fullscreen->toolTip(), u"全屏（Ctrl+Shift+F）"_s);

    pane->editor()->speakButton()->click();
    // No waiting here: an empty note is turned down before any speech work begins.
    EXPECT_EQ(toastTexts(), QStringList{u"这条没有可朗读的文字"_s});
}

// Reading aloud with no models folder to be had says so: downloading the
// speech pack could not mend it, so no download is offered. Once the folder
// can be made, the missing pack is offered for download.
TEST_F(EditorPaneTest, ReadAloudWithoutAModelsFolderSaysSoInsteadOfOfferingADownload)
{
    // A plain file where the folder the models folder goes in should be.
    const QString base = m_dir.filePath(u"support"_s);
    QFile blocker(base);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    VoiceService::Parts parts;
    // A function, not a fixed path, so the folder can be looked for again. The second click below
    // depends on that, after the blocking file has been removed.
    parts.resolvePaths = [base] { return ModelPaths::resolveAmong({base}); };
    VoiceService speech(parts);
    // The service is a local variable, so the fixture's own has to be back in place before this
    // test returns.
    VoiceService::setInstanceForTesting(&speech);
    auto downloadPrompt = [this] { return pane->window()->findChild<QDialog *>(u"ConfirmDialog"_s); };

    open(memo(u"Read me"_s));
    pane->editor()->speakButton()->click();
    ASSERT_TRUE(settle([&] { return !toastTexts().isEmpty(); }));
    EXPECT_EQ(toastTexts(), QStringList{u"模型目录不可用：没有可读写的模型目录"_s});
    EXPECT_EQ(downloadPrompt(), nullptr);
    EXPECT_FALSE(speech.speaking());

    ASSERT_TRUE(QFile::remove(base));
    pane->editor()->speakButton()->click();
    ASSERT_TRUE(settle([&] { return downloadPrompt() != nullptr; }));
    // Still the single toast of the first click: the second one asks in a dialog instead.
    EXPECT_EQ(toastTexts().size(), 1);
    // Cancelling closes the question without starting a download.
    downloadPrompt()->findChild<QPushButton *>(u"confirmCancel"_s)->click();
    VoiceService::setInstanceForTesting(&voice);
}

// A chunk player that sounds at once and plays on until stopped.
class EndlessPlayer final : public AudioPlayback {
public:
    // The service owns its players, so the count of stops lives outside, in the test, and has to
    // outlive the service.
    explicit EndlessPlayer(int &stops)
        : m_stops(stops)
    {
    }

protected:
    // Reports the start at once and never an end, so the reading stays on its first chunk until
    // someone stops it. The file's path is ignored.
    void startFile(quint64 play, const QString &) override { reportStarted(play); }
    void stopFile() override { ++m_stops; }

private:
    int &m_stops;
};

// The speech service with a small phonemizer folder, an engine that answers
// every chunk with a file and players that never finish it; the models are
// ready.
class ReadingVoice final : public VoiceService {
public:
    ReadingVoice(VoiceService::Parts parts)
        : VoiceService(std::move(parts))
    {
    }
    // Answers ready without looking at the disk, so a small phonemizer folder is enough and no
    // real model is needed.
    QCoro::Task<ModelStatus> status() override
    {
        ModelStatus ready;
        ready.ttsReady = true;
        ready.lexiconReady = true;
        co_return ready;
    }
};

// Only the note's own editor has a read-aloud button: when the note is no
// longer shown, nothing could stop its reading, so it stops.
TEST_F(EditorPaneTest, ReadingStopsWhenItsNoteIsNoLongerShown)
{
    QTemporaryDir models;
    ASSERT_TRUE(models.isValid());
    PhonemizerFixture::write(models.filePath(u"phonemizer"_s));
    ChannelMessenger messenger;
    const MethodChannel engine(&messenger, u"tessaline/engine"_s, ChannelSide::Host);
    // Every call succeeds, and "synth" also gets a path and a length. No file is written at that
    // path, which is fine because the player never opens it.
    engine.setMethodCallHandler([&models](const MethodCall &call, const MethodResult &result) {
        QVariantMap reply{{u"ok"_s, true}};
        if (call.method == QLatin1String("synth"))
            reply.insert({{u"wavPath"_s, models.filePath(u"chunk.wav"_s)}, {u"durationSec"_s, 1.0}});
        result.success(reply);
    });
    int stops = 0;
    VoiceService::Parts parts;
    parts.messenger = &messenger;
    parts.resolvePaths = [&models] { return ModelPaths{models.path()}; };
    parts.makeChunkPlayer = [&stops] { return std::make_unique<EndlessPlayer>(stops); };
    // Declared after the folder, the messenger and the counter that it uses, so it is destroyed
    // before them.
    ReadingVoice speech(parts);
    VoiceService::setInstanceForTesting(&speech);

    const Note read = memo(u"hello world"_s);
    const Note other = memo(u"apple"_s);
    const std::vector<std::pair<const char *, std::function<void()>>> leavings{
        {"another note is selected", [&] { open(other); }},
        {"no note is selected", [&] { state->selectNote(std::nullopt); }},
        {"the pane is hidden", [&] { pane->hide(); }},
    };
    for (const auto &[name, leave] : leavings) {
        SCOPED_TRACE(name);
        // The last way of leaving hides the pane; showing it first makes every case start alike.
        pane->show();
        open(read);
        // Reset after the note is opened, so only stops caused by leaving are counted.
        stops = 0;
        pane->editor()->speakButton()->click();
        // The first chunk is playing.
        ASSERT_TRUE(settle([&] { return speech.progress().value() && !speech.progress().value()->preparing; }));
        // The service names the note it reads, so the button can offer to stop this reading and no
        // other.
        EXPECT_TRUE(speech.speaking() && speech.isReading(read.uuid));
        EXPECT_EQ(pane->editor()->speakButton()->toolTip(), u"停止朗读"_s);

        leave();
        EXPECT_FALSE(speech.speaking());
        EXPECT_FALSE(speech.isReading(read.uuid));
        EXPECT_EQ(stops, 1); // the chunk playing was cut off
        // Nothing reads on afterwards.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(speech.speaking());
    }
    // A note shown again reads again.
    pane->show();
    open(read);
    pane->editor()->speakButton()->click();
    ASSERT_TRUE(settle([&] { return speech.isReading(read.uuid); }));
    // Ends the reading before the service goes out of scope.
    speech.stop();
    VoiceService::setInstanceForTesting(&voice);
}

// "Undo last merge" in the mind map's header: nothing to restore is said so
// and changes nothing; a snapshot comes back into the note and the editor; a
// note gone to the trash is reported, not "restored".
TEST_F(EditorPaneTest, TheMindMapHeaderRestoresTheVersionBeforeTheLastMerge)
{
    const Note map = doc(u"- Root\n  - Mine"_s, {}, NoteKind::Mindmap);
    open(map);
    QToolButton *restore = mindMapEditor()->restoreButton();
    EXPECT_EQ(restore->toolTip(), u"撤销上次合入（恢复快照）"_s);
    restore->click();
    ASSERT_TRUE(settle([&] { return toasts->size() == 1; }));
    EXPECT_EQ(toastTexts().last(), u"这篇文档还没有合入前快照"_s);
    EXPECT_EQ(storedText(map.uuid), u"- Root\n  - Mine"_s);

    // The snapshot holds "Mine"; the next line plays the part of a merge by writing "Agent" over
    // it.
    TestCoro::wait(ProposalStore::saveSnapshot(db(), stored(map.uuid), u"merge"_s));
    TestCoro::wait(db().saveMarkdown(map.id, u"- Root\n  - Agent"_s, NoteKind::Mindmap));
    TestCoro::wait(state->reload(true));
    // The editor has to show the merged text first; otherwise finding "Mine" in it later would
    // prove nothing.
    ASSERT_TRUE(settle([&] { return sourceEditor()->toPlainText() == u"- Root\n  - Agent"_s; }));
    restore->click();
    ASSERT_TRUE(settle([&] { return toasts->size() == 2; }));
    EXPECT_EQ(toastTexts().last(), u"已还原到合入前版本"_s);
    EXPECT_EQ(storedText(map.uuid), u"- Root\n  - Mine"_s);
    EXPECT_TRUE(settle([&] { return sourceEditor()->toPlainText() == u"- Root\n  - Mine"_s; }));

    // A note in the trash still has its row, as the last check reads it, so finding the row is no
    // proof that it can be restored.
    TestCoro::wait(TrashStore::deleteNote(db(), stored(map.uuid)));
    restore->click();
    ASSERT_TRUE(settle([&] { return toasts->size() == 3; }));
    EXPECT_EQ(toastTexts().last(), u"原笔记已不存在"_s);
    EXPECT_TRUE(stored(map.uuid).deletedAt.has_value());
}

TEST_F(EditorPaneTest, AMindMapWithoutUnsavedTextFollowsAChangeMadeElsewhere)
{
    const Note map = doc(u"- Root"_s, {}, NoteKind::Mindmap);
    open(map);
    // Written past the editor, as sync or a merge would do; the reload is what makes the pane
    // notice.
    TestCoro::wait(db().saveMarkdown(map.id, u"- Root\n  - Merged"_s, NoteKind::Mindmap));
    TestCoro::wait(state->reload(true));
    ASSERT_TRUE(settle([&] { return sourceEditor()->toPlainText() == u"- Root\n  - Merged"_s; }));

    // From here the editor holds text that is not stored, so the next change from elsewhere must
    // not replace it.
    type(u"\n  - Mine"_s);
    TestCoro::wait(db().saveMarkdown(map.id, u"- Other"_s, NoteKind::Mindmap));
    TestCoro::wait(state->reload(true));
    // The editor reads the store again, behind the note's saves.
    ASSERT_TRUE(settle([&] { return !pane->actions()->saveQueue()->pending(map.uuid); }));
    // The whole source is compared: neither "Other" may come in nor "Mine" get lost.
    EXPECT_EQ(sourceEditor()->toPlainText(), u"- Root\n  - Merged\n  - Mine"_s) << "unsaved typing wins";
}

TEST_F(EditorPaneTest, WithoutASelectedNoteThePaneShowsTheHint)
{
    // The fixture opens no note by itself, so the pane has no editor until a test selects one, and
    // editor() has to be checked for null.
    EXPECT_EQ(pane->editor(), nullptr);
    EXPECT_EQ(pane->placeholderText(), u"选一条笔记，或者按 Ctrl+N 新建"_s);
}

} // namespace
