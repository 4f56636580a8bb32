// The walk through import: the open-file dialog, a Markdown file, a PDF and
// dictation.
#include "tools/walkthrough/new_user_walk.h"

#include "app/ui/document/doc_editor.h"
#include "app/ui/home/home_lists.h"
#include "app/ui/reader/pdf_import_dialog.h"
#include "tools/walkthrough/ui_probe.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace UiProbe;

// This builds the step without running it. The dialog's name field is looked up during the call,
// so the import dialog must be open by then.
Step NewUserWalk::chooseFile(QString name, const QString &fileName, QString feature, std::function<bool()> arrived)
{
    auto *dialog = visible<QFileDialog>();
    // "fileNameEdit" is the object name Qt's own file dialog gives its name field; a native dialog
    // of the platform has no such child. The bare file name is typed, so the dialog must be
    // showing the folder that holds the file.
    return press(std::move(name), QStringLiteral("choosing ") + fileName + QStringLiteral(" in the import dialog"),
                 dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr,
                 std::move(feature), std::move(arrived), [fileName](QWidget *field) {
                     type(field, fileName);
                     // Return in the name field accepts the dialog as its Open button would.
                     pressKey(field, Qt::Key_Return);
                 });
}

Step NewUserWalk::importButton(QString name)
{
    return press(std::move(name), QStringLiteral("the Import button"), named("ImportButton"),
                 QStringLiteral("the open-file dialog"), [] { return visible<QFileDialog>() != nullptr; });
}

QCoro::Task<> NewUserWalk::imports()
{
    // The count is taken before the first dialog opens, to compare with after the cancel: 5 notes
    // before must be 5 after.
    const qsizetype before = lists().visibleNotes().size();
    const Step cancelled = importButton(QStringLiteral("import-dialog"));
    if (co_await perform(cancelled)) {
        visible<QFileDialog>()->reject();
        co_await settle();
        if (lists().visibleNotes().size() != before)
            fail(QStringLiteral("import-cancelled"), QStringLiteral("cancelling the import dialog added a note"));
    }
    // The dialog closes with each cancel or choice, so every import opens it anew with a step of
    // its own name.
    const Step markdownDialog = importButton(QStringLiteral("import-markdown-dialog"));
    if (co_await perform(markdownDialog)) {
        const Step markdown =
            chooseFile(QStringLiteral("import-markdown"), QFileInfo(m_samples.markdown).fileName(),
                       QStringLiteral("the imported document"), [this] {
                           // The editor alone would prove little, as another document may have
                           // been open before; the selected note's title shows that the imported
                           // file has arrived.
                           return lists().selectedNote() && lists().selectedNote()->title == QStringLiteral("Sample") &&
                                  visible<DocEditor>();
                       });
        co_await perform(markdown);
    }
    const Step pdfDialog = importButton(QStringLiteral("import-pdf-dialog"));
    if (co_await perform(pdfDialog)) {
        // The dialog appears while it is still examining the file, so the step waits until that
        // has ended.
        const Step pdf = chooseFile(
            QStringLiteral("pdf-import"), QFileInfo(m_samples.pdf).fileName(), QStringLiteral("the PDF import dialog"),
            [] { return visible<PdfImportDialog>() && !visible<PdfImportDialog>()->isDetecting(); });
        co_await perform(pdf);
        // Cancel is clicked even when the step failed, for the dialog may be open and still
        // detecting. The PDF is not imported.
        if (auto *dialog = visible<PdfImportDialog>())
            click(dialog->cancelButton());
        // The next step presses a button of the main window, so the dialog must be gone first.
        const std::function<bool()> closed = [] { return !visible<PdfImportDialog>(); };
        co_await waitFor(closed);
    }
    const Step dictation = press(QStringLiteral("dictation"), QStringLiteral("the Voice (dictation) button"),
                                 named("VoiceButton"), QStringLiteral("the speech model download prompt"),
                                 &NewUserWalk::downloadPromptShown);
    // The prompt is cancelled, so the walk shows it without starting the download.
    if (co_await perform(dictation))
        co_await cancelConfirm();
}
