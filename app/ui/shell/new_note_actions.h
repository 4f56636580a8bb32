#pragma once

#include "app/data/workspace/local_doc_linker.h"
#include "app/data/notes/note.h"
#include "app/data/notes/project.h"
#include "app/engine/models/model_pack.h"
#include "app/export/pdf_import.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DesktopHomeState;
class PcmRecorder;
class QWidget;

// The note list's creating actions: new memo, document and mind map, import
// of a file, linking local Markdown files, and dictation into a new memo.
// Each creation moves the list to where the new note is listed, reloads
// without keeping the selection and opens the new note (its row, or the note
// itself when the list does not show it) in the editor, which comes in front
// of a memory scene's page.
//
// Every async step checks afterwards that the screen is still there (this
// object and the state alive) and stops silently when it is not; a note
// already created stays. No guard stops a second press: each creates its
// own note. When the store refuses a new note (a read-only library, a full
// disk) a toast says why and the lists stay as they were.
class NewNoteActions : public QObject {
    Q_OBJECT
public:
    // A recording shorter than this is refused.
    static constexpr qint64 minRecordingMs = 400;
    // The confirmation after a dictation quotes at most this many UTF-16
    // code units of the text.
    static constexpr qsizetype savedPreviewLength = 24;

    // The dialogs, replaceable in tests. Each is called with the dialog
    // parent; a hook that is a coroutine must not rely on its own captures
    // after its first wait (pass what it needs as arguments).
    struct Hooks {
        // The file to import, or empty when none was chosen. Default: the
        // open-file dialog with the "Markdown / PDF" type group.
        std::function<QString(QWidget *parent)> chooseImportFile;
        // Converts the PDF at path; none when cancelled or failed. Default:
        // showPdfImportDialog.
        std::function<QCoro::Task<std::optional<PdfImportResult>>(QWidget *parent, QString path)> convertPdf;
        // The files to link among the folder's Markdown files; none when
        // cancelled. Default: showLinkLocalDocsDialog.
        std::function<QCoro::Task<std::optional<QList<LocalMdEntry>>>(QWidget *parent, QSet<QString> linkedPaths,
                                                                      QString folder)>
            chooseLocalDocs;
        // Offers the download of a missing pack. Default:
        // showModelDownloadPrompt.
        std::function<QCoro::Task<>(QWidget *parent, ModelPack pack)> downloadPrompt;
    };

    NewNoteActions(DesktopHomeState &state, QWidget *dialogParent, Hooks hooks = {}, QObject *parent = nullptr);
    ~NewNoteActions() override;

    // An empty memo in no Space; the list shows All.
    QCoro::Task<> newMemo();
    // "# 未命名" in the selected Space; without a Space the list shows
    // Articles.
    QCoro::Task<> newDoc();
    // The outline of newMindMapMarkdown in the selected Space.
    QCoro::Task<> newMindMap();
    // One Markdown, text or PDF file as a document (a PDF as a paper), in
    // the selected Space; the list moves as for newDoc.
    QCoro::Task<> importFile();
    // Links Markdown files of project's workspace folder as documents of
    // project, then toasts how many were linked (also 0). Unreadable files
    // are skipped.
    QCoro::Task<> linkWorkspaceDocs(Project project);

    // The dictation button: starts a recording when idle, ends it when
    // recording. While a start is still asking the model status, a press
    // does nothing.
    QCoro::Task<> toggleDictate();
    bool isDictating() const { return m_dictating; }

    // The text of a new document, in the interface language.
    static QString newDocMarkdown();
    // The text of a new mind map titled "<space> · 思维导图".
    static QString newMindMapMarkdown(const QString &spaceName);
    // The toast after a dictation was saved.
    static QString savedToastText(const QString &text);
    // The toast when the store could not create a note, cause its error.
    static QString createFailedText(const QString &cause);

    // The home screen is still there; coroutines watch it through a
    // ScreenGuard.
    bool isShown() const;

Q_SIGNALS:
    void dictatingChanged(bool dictating);

private:
    QCoro::Task<> _startDictate();
    QCoro::Task<> _finishDictate();
    // The note creating made, or none after a toast with the store's
    // refusal.
    QCoro::Task<std::optional<Note>> _created(QCoro::Task<Note> creating);
    // Reloads without keeping the selection, then opens note.
    QCoro::Task<> _showCreated(Note note);
    // The list a new document goes to: Articles without a Space.
    void _moveToDocList();
    void _setDictating(bool dictating);

    QPointer<DesktopHomeState> m_state;
    QPointer<QWidget> m_dialogParent;
    Hooks m_hooks;

    bool m_dictating = false;
    bool m_starting = false;
    std::unique_ptr<PcmRecorder> m_recorder;
    QByteArray m_pcm;
    qint64 m_dictStart = 0;
};
