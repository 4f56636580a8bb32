/*
 * Creates notes in the store and brings them into the editor. A creating action gets its text from
 * a constant, a file or the speech service, starts the store's task and hands it to _created,
 * which turns a thrown error into a toast and no note. It then picks the list where that is
 * needed, and _showCreated reloads and opens the note; linking several files runs its own loop
 * instead. The screen can go away during a wait, so self is fetched again from the ScreenGuard
 * afterwards. Dictation also keeps two flags, a recorder and the bytes collected so far.
 */
#include "app/ui/shell/new_note_actions.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/store/notes_db.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/shell/import_file_dialog.h"
#include "app/ui/shell/link_local_docs_dialog.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/speech/model_banner_rules.h"
#include "app/ui/speech/model_download_prompt.h"
#include "app/ui/reader/pdf_import_dialog.h"
#include "app/ui/widgets/screen_guard.h"
#include "app/voice/pcm_recorder.h"
#include "app/voice/voice_service.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The whole file as UTF-8; none when it cannot be read or is not UTF-8.
std::optional<QString> _readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // readAll() returns whatever it got before a failure, so the error check below is what tells a
    // cut-off read from a whole file. An empty file passes and gives an empty text, not none.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError() can only be asked after
    // it. Without that check, bytes that are not UTF-8 would be stored as replacement characters.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString _errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Each hook left empty gets the real dialog, so the actions can call hooks without testing them;
// calling an empty std::function would throw. The hooks are filled one by one, so a caller may
// replace a single dialog and keep the rest.
NewNoteActions::NewNoteActions(DesktopHomeState &state, QWidget *dialogParent, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_dialogParent(dialogParent)
    , m_hooks(std::move(hooks))
{
    if (!m_hooks.chooseImportFile)
        m_hooks.chooseImportFile = chooseImportFile;
    if (!m_hooks.convertPdf)
        m_hooks.convertPdf = showPdfImportDialog;
    if (!m_hooks.chooseLocalDocs)
        m_hooks.chooseLocalDocs = showLinkLocalDocsDialog;
    if (!m_hooks.downloadPrompt)
        m_hooks.downloadPrompt = showModelDownloadPrompt;
}

// Leaving the screen drops an unfinished recording without saving it.
NewNoteActions::~NewNoteActions()
{
    if (m_recorder)
        m_recorder->stop();
}

bool NewNoteActions::isShown() const
{
    // m_state is a QPointer, which turns null by itself when the state is destroyed.
    return !m_state.isNull();
}

QString NewNoteActions::newDocMarkdown()
{
    return trPair(QStringLiteral("# 未命名\n\n"), QStringLiteral("# Untitled\n\n"));
}

QString NewNoteActions::newMindMapMarkdown(const QString &spaceName)
{
    // A Space named "Work" gives the heading "Work · " plus the mind map word; an empty name gives
    // that word alone, without the separator.
    const QString title = spaceName.isEmpty() ? L10n::mindMap() : spaceName + QStringLiteral(" · ") + L10n::mindMap();
    return QStringLiteral("# ") + title +
           trPair(QStringLiteral("\n\n- 分支一\n  - 节点 A\n  - 节点 B\n- 分支二\n  - 节点 C\n"),
                  QStringLiteral("\n\n- Branch 1\n  - Node A\n  - Node B\n- Branch 2\n  - Node C\n"));
}

QString NewNoteActions::savedToastText(const QString &text)
{
    // A text of 24 units is quoted whole; one of 25 is cut to its first 24 and gets the ellipsis.
    const QString shown =
        text.size() <= savedPreviewLength ? text : text.left(savedPreviewLength) + QStringLiteral("…");
    return trPair(QStringLiteral("已记下："), QStringLiteral("Saved to Shining: ")) + shown;
}

QString NewNoteActions::createFailedText(const QString &cause)
{
    return trPair(QStringLiteral("新建笔记失败："), QStringLiteral("Could not create the note: ")) + cause;
}

// Waits for a store task that the caller has already started. An error ends here as a toast, so
// callers need only test for none and must not touch the lists in that case.
QCoro::Task<std::optional<Note>> NewNoteActions::_created(QCoro::Task<Note> creating)
{
    ScreenGuard guard(this);
    QString failure;
    try {
        // The wait belongs inside the try: an error of the store's coroutine is rethrown here, not
        // where the task was made.
        co_return co_await std::move(creating);
    } catch (const std::exception &error) {
        failure = _errorText(error);
    }
    if (NewNoteActions *self = guard.get())
        self->m_state->toast(createFailedText(failure));
    co_return std::nullopt;
}

// A selected Space is left alone, as the document was created with that Space's uuid.
void NewNoteActions::_moveToDocList()
{
    if (!m_state->lists().activeProjectUuid())
        m_state->setCreatedNoteList(NoteKind::Doc);
}

// note is taken by value, so the coroutine owns its copy across the reload.
QCoro::Task<> NewNoteActions::_showCreated(Note note)
{
    ScreenGuard guard(this);
    NewNoteActions *self = this;
    co_await m_state->reload(false);
    if (!(self = guard.get()))
        co_return;
    // The lookup has to follow the reload, since the lists read before it do not hold the new
    // note.
    self->m_state->openCreatedNote(self->m_state->lists().visibleNote(note.uuid).value_or(note));
}

QCoro::Task<> NewNoteActions::newMemo()
{
    ScreenGuard guard(this);
    NewNoteActions *self = this;
    // A named local lives in the coroutine's frame, so it stays valid through the wait even if the
    // store takes it by reference. The Markdown texts below are held the same way.
    const QString empty;
    QCoro::Task<Note> creating = m_state->db().insert(empty);
    const std::optional<Note> note = co_await _created(std::move(creating));
    if (!note || !(self = guard.get()))
        co_return;
    // The All list; a chosen memory scene stays marked.
    self->m_state->setCreatedNoteList(std::nullopt);
    co_await self->_showCreated(*note);
}

QCoro::Task<> NewNoteActions::newDoc()
{
    ScreenGuard guard(this);
    NewNoteActions *self = this;
    CreateDocOptions options;
    // Read before the first wait: the Space selected at the press decides where the document goes,
    // even if the selection changes while the store works.
    options.projectUuid = m_state->lists().activeProjectUuid();
    const QString markdown = newDocMarkdown();
    QCoro::Task<Note> creating = m_state->db().createDoc(markdown, options);
    const std::optional<Note> note = co_await _created(std::move(creating));
    if (!note || !(self = guard.get()))
        co_return;
    self->_moveToDocList();
    co_await self->_showCreated(*note);
}

QCoro::Task<> NewNoteActions::newMindMap()
{
    ScreenGuard guard(this);
    NewNoteActions *self = this;
    const std::optional<Project> space = m_state->lists().activeProject();
    QString spaceName;
    if (space)
        spaceName = space->name;
    const QString markdown = newMindMapMarkdown(spaceName);
    CreateDocOptions options;
    options.kind = NoteKind::Mindmap;
    options.projectUuid = m_state->lists().activeProjectUuid();
    QCoro::Task<Note> creating = m_state->db().createDoc(markdown, options);
    const std::optional<Note> note = co_await _created(std::move(creating));
    if (!note || !(self = guard.get()))
        co_return;
    // Unlike newDoc, no list is chosen here: without a Space the list stays as it was, and a mind
    // map it does not show is opened from the created note.
    co_await self->_showCreated(*note);
}

QCoro::Task<> NewNoteActions::importFile()
{
    ScreenGuard guard(this);
    NewNoteActions *self = this;
    const QString path = m_hooks.chooseImportFile(m_dialogParent);
    // The file dialog runs its own event loop: the screen may be gone.
    if (path.isEmpty() || !(self = guard.get()))
        co_return;

    // The name alone decides, in any letter case: "Report.PDF" is converted, while a file with
    // another ending is read as UTF-8 text.
    const bool isPdf = path.toLower().endsWith(QString::fromUtf8(".pdf"));
    QString markdown;
    if (isPdf) {
        const std::optional<PdfImportResult> result = co_await m_hooks.convertPdf(m_dialogParent, path);
        if (!result || !(self = guard.get()))
            co_return;
        // Only the converted text is trimmed; a Markdown file is stored exactly as it was read.
        markdown = trimText(result->markdown);
    } else {
        const std::optional<QString> text = _readUtf8(path);
        if (!text) {
            m_state->toast(trPair(QString::fromUtf8("无法以 UTF-8 读取文件："),
                                  QString::fromUtf8("Cannot read the file as UTF-8: ")) +
                           path);
            co_return;
        }
        markdown = *text;
    }

    CreateDocOptions options;
    options.docFormat = isPdf ? DocFormat::Paper : DocFormat::Markdown;
    options.projectUuid = self->m_state->lists().activeProjectUuid();
    QCoro::Task<Note> creating = self->m_state->db().createDoc(markdown, options);
    const std::optional<Note> note = co_await self->_created(std::move(creating));
    if (!note || !(self = guard.get()))
        co_return;
    self->_moveToDocList();
    co_await self->_showCreated(*note);
    // _showCreated has waited for a reload, so the guard is asked once more before the toast.
    if (isPdf && (self = guard.get())) {
        self->m_state->toast(
            trPair(QString::fromUtf8("PDF 已转为精读文章："), QString::fromUtf8("PDF imported for reading: ")) +
            note->title);
    }
}

// project is a copy, so its uuid and folder stay the same through the dialog and the loop, even if
// the Space is changed or deselected meanwhile.
QCoro::Task<> NewNoteActions::linkWorkspaceDocs(Project project)
{
    ScreenGuard guard(this);
    NewNoteActions *self = this;
    const QString folder = trimText(project.workspacePath);
    if (folder.isEmpty())
        co_return;
    // Asked before the dialog opens, because the dialog needs the paths already linked to keep
    // them from being chosen again.
    const QList<Note> linkedDocs = co_await m_state->db().linkedLocalDocs(project.uuid);
    if (!(self = guard.get()))
        co_return;
    QSet<QString> linkedPaths;
    for (const Note &doc : linkedDocs)
        linkedPaths.insert(doc.sourcePath);
    const std::optional<QList<LocalMdEntry>> chosen =
        co_await self->m_hooks.chooseLocalDocs(self->m_dialogParent, linkedPaths, folder);
    if (!chosen || chosen->isEmpty() || !(self = guard.get()))
        co_return;

    // The reference is valid only as long as the state lives. The guard check after each store
    // call therefore comes before the next use of db.
    NotesDb &db = self->m_state->db();
    int count = 0;
    std::optional<Note> last;
    QString refusal;
    for (const LocalMdEntry &entry : *chosen) {
        const std::optional<QString> text = _readUtf8(entry.path);
        if (!text)
            continue;
        CreateDocOptions options;
        options.projectUuid = project.uuid;
        options.sourcePath = entry.path;
        try {
            // last and count change only when the store succeeds. If the second of three files is
            // refused, count ends at 2 and last is the third file's note, the one opened below.
            last = co_await db.createDoc(*text, options);
            ++count;
        } catch (const std::exception &error) {
            // A file that cannot be stored is skipped like an unreadable one.
            qCWarning(lcUi) << "linking" << entry.path << "failed:" << error.what();
            // The first cause is kept for the toast; later ones go only to the log.
            if (refusal.isEmpty())
                refusal = _errorText(error);
        }
        if (!(self = guard.get()))
            co_return;
    }

    co_await self->m_state->reload(false);
    if (!(self = guard.get()))
        co_return;
    if (last)
        self->m_state->openCreatedNote(self->m_state->lists().visibleNote(last->uuid).value_or(*last));
    // Both conditions are needed: when every chosen file was merely unreadable, refusal is empty
    // and the toast below reports 0 linked.
    if (count == 0 && !refusal.isEmpty()) {
        // Nothing could be stored (a read-only library, a full disk): the
        // cause, not a count of none.
        self->m_state->toast(createFailedText(refusal));
        co_return;
    }
    const QString number = QString::number(count);
    self->m_state->toast(trPair(QString::fromUtf8("已关联 ") + number + QString::fromUtf8(" 篇本地文档"),
                                count == 1 ? QString::fromUtf8("Linked 1 local doc")
                                           : QString::fromUtf8("Linked ") + number + QString::fromUtf8(" local docs")));
}

// The flag changes before the signal, because listeners read isDictating() while handling it.
// Setting the same value again emits nothing.
void NewNoteActions::_setDictating(bool dictating)
{
    if (m_dictating == dictating)
        return;
    m_dictating = dictating;
    Q_EMIT dictatingChanged(dictating);
}

// Not a coroutine itself: it picks the task to return from the two flags, and m_dictating is
// tested first.
QCoro::Task<> NewNoteActions::toggleDictate()
{
    if (m_dictating)
        return _finishDictate();
    // The lambda captures nothing, so its coroutine does not depend on the closure, which is gone
    // once this statement ends.
    if (m_starting)
        return []() -> QCoro::Task<> { co_return; }();
    return _startDictate();
}

QCoro::Task<> NewNoteActions::_startDictate()
{
    ScreenGuard guard(this);
    NewNoteActions *self = this;
    m_starting = true;
    // A failure to read the status, or of the prompt, counts as ready.
    bool asrReady = true;
    std::optional<QString> folderProblem;
    try {
        const ModelStatus status = co_await VoiceService::instance().status();
        asrReady = status.asrReady;
        folderProblem = status.folderProblem;
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "reading the speech model status failed:" << error.what();
    }
    if (!(self = guard.get()))
        co_return;
    // A failed status call also arrives here. If the flag stayed set, toggleDictate would ignore
    // further presses.
    self->m_starting = false;
    // Downloading cannot mend a models folder that cannot be had.
    if (folderProblem) {
        self->m_state->toast(modelsFolderProblemText(*folderProblem));
        co_await self->m_state->refreshModelStatus(); // the banner shows it too
        co_return;
    }
    if (!asrReady) {
        bool prompted = false;
        try {
            co_await self->m_hooks.downloadPrompt(self->m_dialogParent, ModelPack::Asr);
            prompted = true;
        } catch (const std::exception &error) {
            qCWarning(lcUi) << "the model download prompt failed:" << error.what();
        }
        if (!(self = guard.get()))
            co_return;
        // After the prompt no recording starts; the user presses again. A prompt that threw falls
        // through to recording instead.
        if (prompted) {
            co_await self->m_state->refreshModelStatus();
            co_return;
        }
    }

    std::unique_ptr<PcmRecorder> recorder = PcmRecorder::create();
    PcmRecorder *raw = recorder.get();
    // Chunks count only while their recorder is the current one, so a late chunk of an earlier
    // recorder cannot end up in a new recording.
    connect(raw, &PcmRecorder::chunk, this, [this, raw](const QByteArray &pcm) {
        if (m_recorder.get() == raw)
            m_pcm.append(pcm);
    });
    // The recorder is put in place before start(), or its first chunks would fail the comparison
    // above and be lost.
    m_recorder = std::move(recorder);
    m_pcm.clear();
    m_dictStart = Clock::instance().nowMs();
    try {
        raw->start();
    } catch (const std::exception &error) {
        m_recorder.reset();
        m_state->toast(trPair(QString::fromUtf8("打不开麦克风："), QString::fromUtf8("Cannot open microphone: ")) +
                       _errorText(error));
        co_return;
    }
    // The model loads while the user speaks; a failure shows when the
    // transcription tries again.
    VoiceService::instance().ensureAsr();
    // Set last, so the button turns to "Stop" only once the microphone has started; a failed start
    // emits no signal.
    _setDictating(true);
}

// Ends the recording first and judges it afterwards: the flag, the recorder and the buffer are all
// reset before the first wait, so a new dictation can begin while this one is being transcribed.
QCoro::Task<> NewNoteActions::_finishDictate()
{
    ScreenGuard guard(this);
    NewNoteActions *self = this;
    _setDictating(false);
    if (m_recorder) {
        // Moved to a local, so the recorder is destroyed at the end of this block even when stop()
        // throws. It is disconnected before stopping, so chunks sent from then on are not added.
        std::unique_ptr<PcmRecorder> recorder = std::move(m_recorder);
        recorder->disconnect(this);
        try {
            recorder->stop();
        } catch (const std::exception &error) {
            qCWarning(lcUi) << "stopping the recorder failed:" << error.what();
        }
    }
    // Takes the bytes and leaves m_pcm empty; the local copy lives through the transcription.
    const QByteArray pcm = std::exchange(m_pcm, QByteArray());
    if (!isShown())
        co_return;
    const qint64 elapsed = Clock::instance().nowMs() - m_dictStart;
    // With a minimum of 400 ms, 399 is refused and 400 passes. A long recording that delivered no
    // bytes is refused as well.
    if (elapsed < minRecordingMs || pcm.isEmpty()) {
        m_state->toast(trPair(QString::fromUtf8("说话时间太短"), QString::fromUtf8("Recording too short")));
        co_return;
    }
    m_state->toast(trPair(QString::fromUtf8("转写中…"), QString::fromUtf8("Transcribing…")), true);

    std::optional<QString> failure;
    QString text;
    try {
        const AsrResult result = co_await VoiceService::instance().transcribe(pcm);
        text = trimText(result.text);
    } catch (const std::exception &error) {
        failure = _errorText(error);
    }
    if (!(self = guard.get()))
        co_return;
    DesktopHomeState *state = self->m_state;
    if (failure) {
        state->toast(trPair(QString::fromUtf8("转写失败："), QString::fromUtf8("Transcription failed: ")) + *failure);
        co_return;
    }
    if (text.isEmpty()) {
        state->toast(
            trPair(QString::fromUtf8("没听清，再说一次？"), QString::fromUtf8("Could not catch that. Try again?")));
        co_return;
    }
    QCoro::Task<Note> creating = state->db().insert(text);
    const std::optional<Note> note = co_await self->_created(std::move(creating));
    if (!note || !(self = guard.get()))
        co_return;
    self->m_state->setCreatedNoteList(std::nullopt);
    co_await self->_showCreated(*note);
    // The confirmation waits until the note is open, and is dropped if the screen went away during
    // the reload.
    if ((self = guard.get()))
        self->m_state->toast(savedToastText(text));
}
