/*
 * Drives the ways of making a note (dictation, new memo, document and mind map, file import,
 * linking local files) through the real pane, home state and store. Only the edges are faked: the
 * speech service, the microphone and the dialogs, which record what they were asked and give
 * answers set by the test. A typical test sets those answers, runs an action to its end with
 * TestCoro::wait, then reads the selection, the list filters, the toasts and the store. Time comes
 * from the fixture's clock, so recording lengths are exact and need no real waiting.
 */
#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/shell/new_note_actions.h"
#include "app/ui/shell/note_list_pane.h"
#include "app/voice/pcm_recorder.h"
#include "tests/ui/file_size_limit.h"
#include "tests/ui/home_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QSignalSpy>

namespace {

void showEnglish(bool english)
{
    AppLocale::instance().setValue(english ? AppLanguage::En : AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

// A speech service whose recognition answers with a set text or failure.
class DictationVoice final : public VoiceService {
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<ModelStatus> status() override
    {
        ++statusCalls;
        ModelStatus status;
        status.asrReady = asrReady;
        status.folderProblem = folderProblem;
        co_return status;
    }
    // Finishes at once and only counts, so tests can tell whether a recording asked for the model.
    QCoro::Task<> ensureAsr() override
    {
        ++ensureCalls;
        co_return;
    }
    QCoro::Task<AsrResult> transcribe(QByteArray pcm) override
    {
        // The audio is logged before any failure is thrown, so received also counts attempts that
        // fail.
        received.append(pcm);
        if (!failure.isEmpty())
            throw AppError(failure);
        AsrResult result;
        result.text = text;
        co_return result;
    }

    // Ready by default; tests of a missing model turn this off before the first toggle.
    bool asrReady = true;
    std::optional<QString> folderProblem;
    QString text;
    // When not empty this wins over text: transcribe throws it as an AppError.
    QString failure;
    QList<QByteArray> received;
    int statusCalls = 0;
    int ensureCalls = 0;
};

// A microphone fed by the test. Its flags outlive it.
class FakeRecorder final : public PcmRecorder {
public:
    // Held jointly by the recorder and the fixture, so stopped can still be read after the pane
    // has destroyed the recorder.
    struct Flags {
        bool started = false;
        bool stopped = false;
    };

    FakeRecorder(std::shared_ptr<Flags> flags, bool failStart)
        : m_flags(std::move(flags))
        , m_failStart(failStart)
    {
    }
    void start() override
    {
        // Throws before started is set, as a device that never opened would.
        if (m_failStart)
            throw AppError(QStringLiteral("device busy"));
        m_flags->started = true;
    }
    void stop() override { m_flags->stopped = true; }
    // Stands in for the device delivering audio; nothing is captured unless a test calls this.
    void feed(const QByteArray &pcm) { Q_EMIT chunk(pcm); }

private:
    std::shared_ptr<Flags> m_flags;
    bool m_failStart;
};

// What the fake dialogs were asked and answer.
struct Dialogs {
    QString importPath;
    QStringList pdfPaths;
    QList<LocalMdEntry> linkChoice;
    QSet<QString> linkedShown;
    QList<ModelPack> prompts;
};
// The fakes below are plain functions with no fixture to reach, so they find their answers here.
// It points at the running test's dialogs between SetUp and TearDown, and the fakes use it without
// a null check.
Dialogs *g_dialogs = nullptr;

QCoro::Task<std::optional<PdfImportResult>> fakeConvertPdf(QWidget *, QString path)
{
    g_dialogs->pdfPaths.append(path);
    PdfImportResult result;
    // The blanks around the text are deliberate: the import test expects the stored paper to begin
    // at the heading and end at "Body".
    result.markdown = QString::fromUtf8("  # Paper Title\n\nBody\n  ");
    co_return result;
}

// Stands for a dialog closed without a result; the path is still logged, so a test can tell it was
// asked.
QCoro::Task<std::optional<PdfImportResult>> fakeClosedPdfDialog(QWidget *, QString path)
{
    g_dialogs->pdfPaths.append(path);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<LocalMdEntry>>> fakeChooseLocalDocs(QWidget *, QSet<QString> linked, QString)
{
    // Keeps only the latest set, so a test that links several times sees what the last dialog was
    // told.
    g_dialogs->linkedShown = linked;
    co_return g_dialogs->linkChoice;
}

QCoro::Task<> fakeDownloadPrompt(QWidget *, ModelPack pack)
{
    g_dialogs->prompts.append(pack);
    co_return;
}

class NewNotesTest : public HomeFixture {
protected:
    // The fakes go in before the pane is built, so whatever it looks up from then on is already
    // the test's. The toast spy is attached last and sees only toasts raised after setup.
    void SetUp() override
    {
        HomeFixture::SetUp();
        VoiceService::setInstanceForTesting(&dictation);
        g_dialogs = &dialogs;
        PcmRecorder::setFactoryForTesting([this] {
            // Each recorder gets fresh flags, so flags describes the latest recording and nothing
            // carries over from an earlier one.
            flags = std::make_shared<FakeRecorder::Flags>();
            ++recordersMade;
            auto recorder = std::make_unique<FakeRecorder>(flags, failNextStart);
            // A borrowed pointer: ownership goes to the caller of the factory, so recorder_ may be
            // used only while that recorder is alive.
            recorder_ = recorder.get();
            return recorder;
        });
        state = std::make_unique<DesktopHomeState>(&db());
        pane = std::make_unique<NoteListPane>(*state, hooks(true));
        toasts = std::make_unique<QSignalSpy>(state.get(), &DesktopHomeState::toastRequested);
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override
    {
        // The pane was built on a reference to the state, so it has to go first. The factory is
        // cleared afterwards because its lambda captures this fixture, and the language returns to
        // Chinese for the tests that follow.
        pane.reset();
        state.reset();
        PcmRecorder::setFactoryForTesting({});
        g_dialogs = nullptr;
        showEnglish(false);
        HomeFixture::TearDown();
    }

    // pdfConverts: the PDF dialog answers with a paper, else it is closed.
    NewNoteActions::Hooks hooks(bool pdfConverts)
    {
        NewNoteActions::Hooks hooks;
        hooks.chooseImportFile = [](QWidget *) { return g_dialogs->importPath; };
        hooks.convertPdf = pdfConverts ? fakeConvertPdf : fakeClosedPdfDialog;
        hooks.chooseLocalDocs = fakeChooseLocalDocs;
        hooks.downloadPrompt = fakeDownloadPrompt;
        return hooks;
    }

    // The actions belong to the pane, so this reference ends with it and must be fetched again
    // after the pane is replaced.
    NewNoteActions &actions() { return pane->newNoteActions(); }
    void reload(bool keepSelection = true) { TestCoro::wait(state->reload(keepSelection)); }
    // The signal carries the text first and then whether the toast is sticky; only the text is
    // returned, or a null string if there was no toast yet.
    QString lastToast() const { return toasts->isEmpty() ? QString() : toasts->last().at(0).toString(); }
    int liveNotes() { return int(TestCoro::wait(db().list()).size()); }

    // The file is closed when the local QFile goes out of scope, so the bytes are on disk before
    // the caller uses the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // One recording of ms milliseconds that captured pcm.
    void record(qint64 ms, const QByteArray &pcm)
    {
        // The same action starts and stops: the first toggle opens the microphone, and the second
        // ends the recording and waits for the transcription and the note. Between them the test
        // clock moves by ms, which is the length the actions measure.
        TestCoro::wait(actions().toggleDictate());
        ASSERT_TRUE(actions().isDictating());
        // Empty pcm emits no chunk at all, which is how a silent device is played.
        if (!pcm.isEmpty())
            recorder_->feed(pcm);
        clock.advance(ms);
        TestCoro::wait(actions().toggleDictate());
        EXPECT_FALSE(actions().isDictating());
    }

    DictationVoice dictation;
    Dialogs dialogs;
    std::shared_ptr<FakeRecorder::Flags> flags;
    FakeRecorder *recorder_ = nullptr;
    int recordersMade = 0;
    bool failNextStart = false;
    QTemporaryDir files;
    std::unique_ptr<DesktopHomeState> state;
    std::unique_ptr<NoteListPane> pane;
    std::unique_ptr<QSignalSpy> toasts;
};

// The fake service never decodes audio, so any bytes would do; they only have to be non-empty and
// recognisable when compared later.
const QByteArray kSpeech(3200, '\x01');

// ---- Dictation ----

TEST_F(NewNotesTest, RecordingsUnder400MsOrWithoutSoundAreTooShort)
{
    struct Case {
        const char *name;
        qint64 ms;
        QByteArray pcm;
        bool transcribed;
    };
    // The limit is inclusive: 399 ms is refused and 400 ms is transcribed with the same audio. The
    // third case is long enough at 2000 ms but has no bytes, so length alone is not sufficient.
    const std::vector<Case> cases = {
        {"399 ms", 399, kSpeech, false},
        {"400 ms", 400, kSpeech, true},
        {"long but silent device (no bytes)", 2000, QByteArray(), false},
    };
    dictation.text = QStringLiteral("hello");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a size of 0 or 1 below speaks for this recording alone.
        dictation.received.clear();
        record(c.ms, c.pcm);
        EXPECT_EQ(dictation.received.size(), c.transcribed ? 1 : 0);
        if (!c.transcribed) {
            EXPECT_EQ(lastToast(), QStringLiteral("说话时间太短"));
        }
        // The microphone is released for refused recordings as well as for transcribed ones.
        EXPECT_TRUE(flags->stopped);
    }
}

TEST_F(NewNotesTest, BlankTranscriptionAsksAgainAndCreatesNothing)
{
    // A space, a newline, an ideographic space and another space: the text is not empty, but
    // nothing is left once it is trimmed.
    dictation.text = QStringLiteral(" \n\u3000 ");
    record(1000, kSpeech);
    // The next check indexes from the end, and size() - 2 would be negative with fewer than two
    // toasts.
    ASSERT_GE(toasts->size(), 2);
    // The sticky "transcribing" toast comes first and the answer replaces it.
    EXPECT_EQ(toasts->at(toasts->size() - 2), QVariantList({QStringLiteral("转写中…"), true}));
    EXPECT_EQ(toasts->last(), QVariantList({QStringLiteral("没听清，再说一次？"), false}));
    EXPECT_EQ(liveNotes(), 0);
}

TEST_F(NewNotesTest, RecognisedTextBecomesTheSelectedMemoInTheAllList)
{
    const QString text24 = QStringLiteral("这是一段正好二十四个字的口述内容用来测试提示长度");
    // Guards the sample itself, since the cases below depend on its exact length.
    ASSERT_EQ(text24.size(), 24);
    struct Case {
        QString text;
        QString toast;
    };
    // The toast quotes at most 24 characters. The first text has exactly 24 and is shown whole;
    // the second has 25, so its final "！" gives way to "…". The note keeps the full text in both
    // cases.
    const std::vector<Case> cases = {
        {text24, QStringLiteral("已记下：") + text24},
        {text24 + QStringLiteral("！"), QStringLiteral("已记下：") + text24 + QStringLiteral("…")},
    };
    const Project research = space(QStringLiteral("Research"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each round starts inside a space, so that the checks below show dictation leaving it for
        // the unfiltered list.
        state->setActiveProject(research.uuid);
        reload(false);
        // The blanks around the text must not reach the note or count towards the quoted length.
        dictation.text = QStringLiteral("  ") + c.text + QStringLiteral("\n");
        clock.advance(1000);
        record(1200, kSpeech);

        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_FALSE(state->lists().activeProjectUuid().has_value());
        EXPECT_FALSE(state->lists().kindFilter().has_value());
        ASSERT_TRUE(state->lists().selectedNote());
        EXPECT_EQ(state->lists().selectedNote()->kind, NoteKind::Memo);
        EXPECT_EQ(state->lists().selectedNote()->text, c.text);
        EXPECT_EQ(state->lists().visibleNotes().first().uuid, state->lists().selectedNote()->uuid);
    }
    // The audio reaches the service unchanged, byte for byte.
    EXPECT_EQ(dictation.received.first(), kSpeech);
    EXPECT_EQ(dictation.ensureCalls, 2); // the model loads while the user speaks
}

TEST_F(NewNotesTest, EnglishToastQuotesTheText)
{
    showEnglish(true);
    // Eight characters, well under the quoting limit, so the toast shows them without an ellipsis.
    dictation.text = QStringLiteral("Buy milk");
    record(800, kSpeech);
    EXPECT_EQ(lastToast(), QStringLiteral("Saved to Shining: Buy milk"));
}

TEST_F(NewNotesTest, FailedTranscriptionIsReported)
{
    // The service's message is itself prefixed; the toast puts its own prefix in front and keeps
    // the rest as it is.
    dictation.failure = QStringLiteral("ASR 加载失败：model broken");
    record(800, kSpeech);
    EXPECT_EQ(lastToast(), QStringLiteral("转写失败：ASR 加载失败：model broken"));
    EXPECT_EQ(liveNotes(), 0);
}

TEST_F(NewNotesTest, MicrophoneThatWillNotOpenLeavesDictationIdle)
{
    failNextStart = true;
    TestCoro::wait(actions().toggleDictate());
    EXPECT_FALSE(actions().isDictating());
    EXPECT_EQ(lastToast(), QStringLiteral("打不开麦克风：device busy"));
    // No model is loaded for a recording that never began.
    EXPECT_EQ(dictation.ensureCalls, 0);
}

TEST_F(NewNotesTest, MissingRecognitionPackPromptsAndNeverOpensTheMicrophone)
{
    dictation.asrReady = false;
    TestCoro::wait(actions().toggleDictate());
    EXPECT_EQ(dialogs.prompts, QList<ModelPack>{ModelPack::Asr});
    // Not even a recorder is created, so the check for the pack comes before anything touches the
    // microphone.
    EXPECT_EQ(recordersMade, 0);
    EXPECT_FALSE(actions().isDictating());
    // The status is read again after the prompt.
    ASSERT_TRUE(state->status().modelStatus());
    EXPECT_FALSE(state->status().modelStatus()->asrReady);
}

// Nothing to download can mend a models folder that cannot be had: the
// user is told about the folder, not asked to download.
TEST_F(NewNotesTest, AModelsFolderProblemIsReportedInsteadOfADownloadPrompt)
{
    dictation.asrReady = false;
    // Both conditions hold here, a missing pack and a bad folder, and the folder problem has to
    // win.
    dictation.folderProblem = QStringLiteral("没有可读写的模型目录");
    TestCoro::wait(actions().toggleDictate());
    EXPECT_TRUE(dialogs.prompts.isEmpty());
    EXPECT_EQ(recordersMade, 0);
    EXPECT_EQ(lastToast(), QStringLiteral("模型目录不可用：没有可读写的模型目录"));
    // The home screen's status, which the banner shows, carries it too.
    ASSERT_TRUE(state->status().modelStatus());
    EXPECT_EQ(state->status().modelStatus()->folderProblem, dictation.folderProblem);
}

TEST_F(NewNotesTest, VoiceButtonReadsStopWhileRecording)
{
    // Found by object name, so renaming the widget breaks this lookup and not the button's
    // behaviour.
    auto *button = pane->findChild<QAbstractButton *>(QStringLiteral("VoiceButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("说话"));
    TestCoro::wait(actions().toggleDictate());
    EXPECT_EQ(button->text(), QStringLiteral("停止"));
    dictation.text = QStringLiteral("x");
    // 500 ms with audio passes the 400 ms limit, so the button is also checked after a full
    // transcription.
    clock.advance(500);
    recorder_->feed(kSpeech);
    TestCoro::wait(actions().toggleDictate());
    EXPECT_EQ(button->text(), QStringLiteral("说话"));
}

TEST_F(NewNotesTest, LeavingTheScreenDropsAnUnfinishedRecording)
{
    TestCoro::wait(actions().toggleDictate());
    recorder_->feed(kSpeech);
    // Two seconds with audio would be enough to transcribe, so the empty results below come from
    // destroying the pane and not from the length limit. From then on recorder_ must not be used,
    // while flags remains readable.
    clock.advance(2000);
    pane.reset();
    EXPECT_TRUE(flags->stopped);
    EXPECT_TRUE(dictation.received.isEmpty());
    EXPECT_EQ(liveNotes(), 0);
}

// ---- New notes ----

TEST_F(NewNotesTest, NewMemoShowsTheAllList)
{
    const Project research = space(QStringLiteral("Research"));
    state->setActiveProject(research.uuid);
    reload(false);
    TestCoro::wait(actions().newMemo());
    EXPECT_FALSE(state->lists().activeProjectUuid().has_value());
    EXPECT_FALSE(state->lists().kindFilter().has_value());
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->kind, NoteKind::Memo);
    EXPECT_TRUE(state->lists().selectedNote()->text.isEmpty());
}

TEST_F(NewNotesTest, NewDocumentGoesToArticlesOrStaysInItsSpace)
{
    // Covers both outcomes: outside a space the list switches to the document filter, and inside
    // one the space stays active with no kind filter. The language changes in between, so the
    // placeholder title is checked in both.
    const Project research = space(QStringLiteral("Research"));
    memo(QStringLiteral("a memo"));
    reload(false);

    TestCoro::wait(actions().newDoc());
    EXPECT_EQ(state->lists().kindFilter(), std::optional<NoteKind>(NoteKind::Doc));
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->content, QStringLiteral("# 未命名\n\n"));
    EXPECT_EQ(state->lists().selectedNote()->title, QStringLiteral("未命名"));

    showEnglish(true);
    state->setActiveProject(research.uuid);
    reload(false);
    clock.advance(1000);
    TestCoro::wait(actions().newDoc());
    EXPECT_EQ(state->lists().activeProjectUuid(), std::optional<QString>(research.uuid));
    EXPECT_FALSE(state->lists().kindFilter().has_value());
    EXPECT_EQ(state->lists().selectedNote()->title, QStringLiteral("Untitled"));
    EXPECT_EQ(state->lists().selectedNote()->projectUuid, research.uuid);
    // Just the new document: the memo and the first untitled document lie outside this space.
    EXPECT_EQ(state->lists().visibleNotes().size(), 1);
}

TEST_F(NewNotesTest, NewMindMapInASpaceOpensAlthoughTheListHidesIt)
{
    const Project research = space(QStringLiteral("Research"));
    state->setActiveProject(research.uuid);
    reload(false);
    TestCoro::wait(actions().newMindMap());
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->kind, NoteKind::Mindmap);
    // The starting outline takes its heading from the name of the space.
    EXPECT_EQ(state->lists().selectedNote()->content,
              QStringLiteral("# Research · 思维导图\n\n- 分支一\n  - 节点 A\n  - 节点 B\n- 分支二\n  - 节点 C\n"));
    // The selection does not depend on the visible list: the map is open although the list has no
    // row for it.
    EXPECT_TRUE(state->lists().visibleNotes().isEmpty());
    EXPECT_EQ(state->lists().activeProjectUuid(), std::optional<QString>(research.uuid));
}

// Every operation that creates a note opens it in the editor even while a
// memory scene's page was in front (chosen before, or while a dialog or the
// transcription ran); the scene stays marked until the user leaves it.
TEST_F(NewNotesTest, EveryCreatedNoteComesInFrontOfAMemoryScenePage)
{
    // Linking works on a space that has a folder, so this one is given the temporary folder where
    // the files are written.
    const Project folder =
        TestCoro::wait(db().createProject(QStringLiteral("Folder"), QString(), QString(), files.path()));
    const QString linked = writeFile(QStringLiteral("linked.md"), "# Linked\n");
    dialogs.importPath = writeFile(QStringLiteral("notes.md"), "# Imported\n");
    dialogs.linkChoice = {LocalMdEntry{linked, QStringLiteral("linked.md"), 1}};
    dictation.text = QStringLiteral("spoken words");
    struct Case {
        const char *name;
        std::function<void()> create;
        NoteKind kind;
    };
    const std::vector<Case> cases = {
        {"new memo", [this] { TestCoro::wait(actions().newMemo()); }, NoteKind::Memo},
        {"new document", [this] { TestCoro::wait(actions().newDoc()); }, NoteKind::Doc},
        {"new mind map", [this] { TestCoro::wait(actions().newMindMap()); }, NoteKind::Mindmap},
        {"import", [this] { TestCoro::wait(actions().importFile()); }, NoteKind::Doc},
        {"link local files", [&] { TestCoro::wait(actions().linkWorkspaceDocs(folder)); }, NoteKind::Doc},
        {"dictation", [this] { record(1000, kSpeech); }, NoteKind::Memo},
    };
    reload(false);
    ASSERT_FALSE(state->lists().memoryScenes().isEmpty()) << "the seed scenes";
    // Copied because the actions below reload the lists, which could leave a reference into them
    // dangling.
    const MemoryScene scene = state->lists().memoryScenes().first();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->setActiveMemoryScene(scene.uuid);
        ASSERT_TRUE(state->lists().shownMemoryScene());
        // The notes stored before the action; the selected note must not be among them, or an
        // older note of the same kind could pass for the new one.
        QSet<QString> known;
        for (const Note &note : TestCoro::wait(db().list()))
            known << note.uuid;
        clock.advance(1000);
        c.create();
        ASSERT_TRUE(state->lists().selectedNote());
        EXPECT_FALSE(known.contains(state->lists().selectedNote()->uuid)) << "the new note is open";
        EXPECT_EQ(state->lists().selectedNote()->kind, c.kind);
        EXPECT_FALSE(state->lists().shownMemoryScene()) << "the editor is in front";
        EXPECT_EQ(state->lists().activeMemorySceneUuid(), std::optional<QString>(scene.uuid)) << "still marked";
    }
    state->setActiveMemoryScene(scene.uuid);
    EXPECT_TRUE(state->lists().shownMemoryScene()) << "choosing the scene again shows its page";
}

// ---- Import ----

TEST_F(NewNotesTest, ImportChoosesTheConverterByExtensionIgnoringCase)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool pdf;
        QString content;
    };
    // The extensions mix upper and lower case. Text files are stored exactly as read, trailing
    // blank and newline included, while the PDF content comes from the fake converter, trimmed,
    // and not from the bytes in the file.
    const std::vector<Case> cases = {
        {"notes.MD", "# Upper Md\n\nText \n", false, QStringLiteral("# Upper Md\n\nText \n")},
        {"plain.TxT", "just text", false, QStringLiteral("just text")},
        {"paper.PDF", "%PDF-1.4", true, QStringLiteral("# Paper Title\n\nBody")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.importPath = writeFile(QString::fromLatin1(c.name), c.bytes);
        dialogs.pdfPaths.clear();
        // Remembered because only a PDF import announces itself; for text files the count has to
        // stay the same.
        const qsizetype toastsBefore = toasts->size();
        clock.advance(1000);
        TestCoro::wait(actions().importFile());

        EXPECT_EQ(dialogs.pdfPaths.size(), c.pdf ? 1 : 0);
        ASSERT_TRUE(state->lists().selectedNote());
        EXPECT_EQ(state->lists().selectedNote()->content, c.content);
        EXPECT_EQ(state->lists().selectedNote()->docFormat, c.pdf ? DocFormat::Paper : DocFormat::Markdown);
        EXPECT_EQ(state->lists().kindFilter(), std::optional<NoteKind>(NoteKind::Doc));
        if (c.pdf)
            EXPECT_EQ(lastToast(), QStringLiteral("PDF 已转为精读文章：Paper Title"));
        else
            EXPECT_EQ(toasts->size(), toastsBefore);
    }
}

TEST_F(NewNotesTest, ImportThatCannotProceedCreatesNothing)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool choose;
    };
    // An empty path is how the file chooser reports that nothing was picked. The other file begins
    // with byte 0xff, which cannot occur in UTF-8, so reading it as text has to fail.
    const std::vector<Case> cases = {
        {"nothing chosen", {}, false},
        {"not UTF-8.md", QByteArray("\xff\xfe\x41\xc3", 4), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.importPath = c.choose ? writeFile(QString::fromLatin1(c.name), c.bytes) : QString();
        TestCoro::wait(actions().importFile());
        EXPECT_EQ(liveNotes(), 0);
    }

    // A PDF whose import dialog closed without a result creates nothing.
    pane = std::make_unique<NoteListPane>(*state, hooks(false));
    dialogs.pdfPaths.clear();
    dialogs.importPath = writeFile(QStringLiteral("x.pdf"), "%PDF");
    TestCoro::wait(pane->newNoteActions().importFile());
    EXPECT_EQ(liveNotes(), 0);
    // The converter was asked once, so the missing note is due to its empty answer and not to the
    // file being turned away earlier.
    EXPECT_EQ(dialogs.pdfPaths.size(), 1);
}

TEST_F(NewNotesTest, ImportIntoASpaceKeepsTheSpace)
{
    const Project research = space(QStringLiteral("Research"));
    state->setActiveProject(research.uuid);
    reload(false);
    dialogs.importPath = writeFile(QStringLiteral("in.md"), "# In Space\n");
    TestCoro::wait(actions().importFile());
    EXPECT_EQ(state->lists().activeProjectUuid(), std::optional<QString>(research.uuid));
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->projectUuid, research.uuid);
    // The imported document is also listed first in its space, not merely selected.
    EXPECT_EQ(state->lists().visibleNotes().first().uuid, state->lists().selectedNote()->uuid);
}

// ---- Linking local files ----

TEST_F(NewNotesTest, LinkingCountsOnlyTheFilesThatCouldBeRead)
{
    Project research =
        TestCoro::wait(db().createProject(QStringLiteral("Research"), QString(), QString(), files.path()));
    const QString good = writeFile(QStringLiteral("good.md"), "# Good\n");
    const QString bad = writeFile(QStringLiteral("bad.md"), QByteArray("\xff\xfe", 2));
    const QString missing = files.filePath(QStringLiteral("missing.md"));
    state->setActiveProject(research.uuid);
    reload(false);

    struct Case {
        bool english;
        QStringList paths;
        const char *toast;
    };
    // The cases build on each other in one store. The first links good.md and skips the two
    // unreadable files, giving 1; the later ones offer only unreadable files and give 0.
    const std::vector<Case> cases = {
        {false, {bad, good, missing}, "已关联 1 篇本地文档"},
        {false, {bad, missing}, "已关联 0 篇本地文档"},
        {true, {bad}, "Linked 0 local docs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toast);
        showEnglish(c.english);
        dialogs.linkChoice.clear();
        for (const QString &path : c.paths)
            dialogs.linkChoice.append(LocalMdEntry{path, QFileInfo(path).fileName(), 1});
        TestCoro::wait(actions().linkWorkspaceDocs(research));
        EXPECT_EQ(lastToast(), QString::fromUtf8(c.toast));
        ASSERT_TRUE(state->lists().selectedNote());
        // In the later cases nothing new is linked, so the selection stays on the document from
        // the first.
        EXPECT_EQ(state->lists().selectedNote()->sourcePath, good);
        EXPECT_EQ(state->lists().selectedNote()->projectUuid, research.uuid);
    }
    // Only one document came of it, and later dialogs knew it was linked.
    EXPECT_EQ(state->lists().visibleNotes().size(), 1);
    // The set is from the third dialog, and the files that failed were not added to it.
    EXPECT_EQ(dialogs.linkedShown, QSet<QString>{good});
}

// A store that refuses every file it is given says why, instead of counting
// none linked.
TEST_F(NewNotesTest, LinkingOnAFullDiskToastsTheCause)
{
    Project research =
        TestCoro::wait(db().createProject(QStringLiteral("Research"), QString(), QString(), files.path()));
    const QString good = writeFile(QStringLiteral("good.md"), "# Good\n");
    state->setActiveProject(research.uuid);
    reload(false);
    dialogs.linkChoice = {LocalMdEntry{good, QStringLiteral("good.md"), 1}};
    {
        // The limit lasts only for this block, so the store can write again before the results are
        // checked.
        const FileSizeLimit full(0);
        TestCoro::wait(actions().linkWorkspaceDocs(research));
    }
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("新建笔记失败："))) << lastToast().toStdString();
    // There must be something after the prefix, which is the cause; its wording is left open
    // because the store may report it in different ways.
    EXPECT_GT(lastToast().size(), QStringLiteral("新建笔记失败：").size());
    EXPECT_TRUE(state->lists().visibleNotes().isEmpty());
}

} // namespace
