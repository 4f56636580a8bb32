/*
 * Runs the PDF import dialog from the search for a converter to its closing, with a shell script
 * in place of the real converter. The fixture replaces the file chooser by one that answers with
 * picked, and open() waits until the search is over. Tests that run the script first write its
 * mode file, then choose it with the locate button and call start(), which hands back a task to
 * wait for. The script and the test talk through files in the converter's record folder.
 */
#include "app/export/pdf_importer.h"
#include "app/ui/reader/pdf_import_dialog.h"
#include "tests/export/fake_converter.h"
#include "tests/support/coro_wait.h"
#include "tests/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Writes what the mode file says: "fail" after the release file appears,
// or a paper at once.
const QString modalConverter = uR"(
mode=$(cat "$rec/mode")
if [ "$mode" = fail ]; then
  i=0
  while [ ! -f "$rec/release" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done
  echo 'out of memory' >&2
  exit 1
fi
mkdir -p "$out/doc"
printf '# Paper\n' > "$out/doc/doc.md"
)"_s;

class PdfImportDialogTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The picker reads picked when it is called, not now, so a test can set or clear the path
        // after the dialog is open.
        PdfImportDialog::setExecutablePickerForTesting([this](QWidget *) { return picked; });
    }
    void TearDown() override
    {
        // The picker holds a pointer to this fixture and must not outlive it.
        PdfImportDialog::setExecutablePickerForTesting({});
        UiFixture::TearDown();
    }

    // A dialog whose search for the converter has finished.
    std::unique_ptr<PdfImportDialog> open()
    {
        // The search needs the event loop to finish, so events are run until isDetecting() turns
        // false. The dialog is shown first because the tests ask isVisible(), which is false for
        // children of a hidden window.
        auto dialog = std::make_unique<PdfImportDialog>(u"/papers/On Things.pdf"_s);
        dialog->show();
        while (dialog->isDetecting())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return dialog;
    }

    // Must come before start(), since the script reads the file as it begins. Opening for writing
    // drops the old mode, and the file is closed on return, so the script sees the whole word.
    void setMode(const FakeConverter &converter, const QByteArray &mode)
    {
        QFile file(QDir(converter.records()).filePath(u"mode"_s));
        file.open(QIODevice::WriteOnly);
        file.write(mode);
    }

    // An empty path stands for a chooser closed without a choice.
    QString picked;
    // Its entries() show whether a run left its work folder behind.
    PrivateTmp tmp;
};

TEST_F(PdfImportDialogTest, WithoutAConverterItExplainsTheInstallation)
{
    auto dialog = open();
    EXPECT_FALSE(dialog->enginePath());
    EXPECT_TRUE(dialog->missingEngineBox()->isVisible());
    EXPECT_FALSE(dialog->rangeSection()->isVisible());
    EXPECT_FALSE(dialog->startButton()->isVisible());
    EXPECT_TRUE(dialog->copyCommandButton()->isVisible());
    EXPECT_TRUE(dialog->locateButton()->isVisible());
    // Their symbols are drawn: no installed font has "⧉".
    for (const QAbstractButton *button : {dialog->copyCommandButton(), dialog->locateButton()}) {
        EXPECT_FALSE(button->icon().isNull()) << qPrintable(button->text());
        EXPECT_TRUE(button->text().at(0).isLetter()) << qPrintable(button->text());
    }

    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(dialog->commandLabel()->text(), PdfImportDialog::installCommand(support));
    // The paths stand in single quotes, where a shell does not expand "~".
    EXPECT_FALSE(dialog->commandLabel()->text().contains(u'~')) << "the home folder is spelled out";
    dialog->copyCommandButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), PdfImportDialog::installCommand(support));
}

TEST_F(PdfImportDialogTest, TheInstallCommandQuotesItsPaths)
{
    EXPECT_EQ(PdfImportDialog::installCommand(u"/home/ann/.local/share/Tessaline"_s),
              u"uv venv '/home/ann/.local/share/Tessaline/mineru' --python 3.11 && uv pip install --python "
              "'/home/ann/.local/share/Tessaline/mineru/bin/python' mineru"_s);
    // A single quote cannot be escaped inside single quotes, so it becomes '\'': close, an escaped
    // quote, open again. Thus o'neil turns into o'\''neil, while the space and $x stay literal
    // without further care.
    EXPECT_EQ(PdfImportDialog::installCommand(u"/home/o'neil $x"_s),
              u"uv venv '/home/o'\\''neil $x/mineru' --python 3.11 && uv pip install --python "
              "'/home/o'\\''neil $x/mineru/bin/python' mineru"_s);
}

TEST_F(PdfImportDialogTest, LocatingTheConverterByHandShowsThePageRangeAtOnce)
{
    auto dialog = open();
    picked = u"/opt/tools/pellucor"_s;
    dialog->locateButton()->click();
    EXPECT_EQ(dialog->enginePath(), picked);
    EXPECT_EQ(prefs.values.value(PdfImporter::savedPathKey), picked) << "kept for the next import";
    EXPECT_TRUE(dialog->rangeSection()->isVisible());
    EXPECT_FALSE(dialog->missingEngineBox()->isVisible());
    EXPECT_TRUE(dialog->startButton()->isVisible());
    EXPECT_EQ(dialog->startButton()->text(), u"开始解析"_s);
    EXPECT_TRUE(dialog->engineLabel()->text().startsWith(u"引擎："_s));

    // A chooser closed without a file changes nothing.
    picked.clear();
    dialog->changeButton()->click();
    EXPECT_EQ(dialog->enginePath(), u"/opt/tools/pellucor"_s);
}

TEST_F(PdfImportDialogTest, CancelDuringDetectionClosesWithoutResult)
{
    // Built here and not by open(), which would wait for the search to end. The dialog is never
    // shown, so the row is asked with isVisibleTo().
    PdfImportDialog dialog(u"/p.pdf"_s);
    ASSERT_TRUE(dialog.isDetecting());
    EXPECT_TRUE(dialog.detectingRow()->isVisibleTo(&dialog));
    dialog.cancelButton()->click();
    // PdfImportDialog has its own result(), the imported paper, which hides the one of QDialog;
    // the qualified call gets the accept or reject code.
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Rejected);
    // The search ends later and leaves the closed dialog alone.
    for (int i = 0; i < 20 && dialog.isDetecting(); ++i)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(dialog.result());
    EXPECT_FALSE(dialog.enginePath());
}

TEST_F(PdfImportDialogTest, AFailedRunCanBeRetriedAndTheSecondClosesWithThePaper)
{
    const FakeConverter converter(modalConverter);
    setMode(converter, "fail");
    picked = converter.path();
    auto dialog = open();
    dialog->locateButton()->click();
    dialog->rangeField()->setText(u"1-2"_s);

    // The task is kept and not yet waited for: the script hangs until the release file appears,
    // which leaves time to look at the running state.
    auto first = dialog->start();
    EXPECT_TRUE(dialog->isRunning());
    EXPECT_FALSE(dialog->rangeField()->isEnabled());
    EXPECT_FALSE(dialog->changeButton()->isVisible());
    EXPECT_FALSE(dialog->startButton()->isEnabled());
    EXPECT_EQ(dialog->startButton()->text(), u"解析中…"_s);
    EXPECT_EQ(dialog->cancelButton()->text(), u"取消解析"_s);
    // Ticking by hand replaces 95 seconds of waiting. The label counts on in plain seconds, with
    // no change to minutes at 60.
    for (int i = 0; i < 95; ++i)
        dialog->tickElapsed();
    EXPECT_TRUE(dialog->progressLabel()->text().endsWith(u"（已用 95s）"_s))
        << dialog->progressLabel()->text().toStdString();
    // Creating the file is enough, the script only tests that it exists. Without it the script
    // gives up after 600 rounds of 0.05 s, about 30 s.
    QFile(QDir(converter.records()).filePath(u"release"_s)).open(QIODevice::WriteOnly);
    TestCoro::wait(std::move(first));

    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(dialog->elapsedSeconds(), 95);
    // The message joins a fixed heading with what the script wrote to stderr, without the final
    // line break.
    EXPECT_EQ(dialog->error(), u"MinerU 解析失败：\nout of memory"_s);
    EXPECT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_TRUE(dialog->rangeField()->isEnabled());
    EXPECT_TRUE(dialog->changeButton()->isVisible());
    EXPECT_TRUE(dialog->startButton()->isEnabled());
    EXPECT_TRUE(dialog->isVisible());

    setMode(converter, "ok");
    auto second = dialog->start();
    // Checked before the wait, so these are effects of start() itself and not of the finished run.
    EXPECT_EQ(dialog->elapsedSeconds(), 0) << "the counter restarts";
    EXPECT_FALSE(dialog->error()) << "the old error goes when the next run starts";
    EXPECT_FALSE(dialog->errorLabel()->isVisible());
    TestCoro::wait(std::move(second));
    EXPECT_EQ(dialog->QDialog::result(), QDialog::Accepted);
    ASSERT_TRUE(dialog->result());
    // The script ends the file with a line break, the result has none.
    EXPECT_EQ(dialog->result()->markdown, u"# Paper"_s);
    // The range typed before the first run is still in the field and reaches the second. The
    // record has one argument per line.
    EXPECT_TRUE(converter.record(u"args"_s).contains(u"--pages\n1-2\n"_s));
    EXPECT_TRUE(tmp.entries().isEmpty());
}

TEST_F(PdfImportDialogTest, CancelWhileRunningStopsTheConverter)
{
    const FakeConverter converter(modalConverter);
    // This mode serves here because it blocks: no release file is written, so the converter is
    // still busy when cancel is clicked.
    setMode(converter, "fail");
    picked = converter.path();
    auto dialog = open();
    dialog->locateButton()->click();
    auto run = dialog->start();
    dialog->cancelButton()->click();
    EXPECT_EQ(dialog->QDialog::result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    // The dialog is already closed, but its task still has to end; only then can the result and
    // the work folder be judged.
    TestCoro::wait(std::move(run));
    EXPECT_FALSE(dialog->result());
    EXPECT_FALSE(dialog->error()) << "a cancelled run reports nothing";
    EXPECT_TRUE(tmp.entries().isEmpty()) << "the work folder is removed";
}

TEST_F(PdfImportDialogTest, ShowPdfImportDialogAnswersNoneWhenClosed)
{
    // The function gives out no pointer to its dialog, so it is looked up among the top-level
    // windows. This works without running events because the dialog exists once the call returns.
    auto answer = showPdfImportDialog(nullptr, u"/p.pdf"_s);
    PdfImportDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<PdfImportDialog *>(widget))
            dialog = found;
    }
    ASSERT_TRUE(dialog);
    dialog->cancelButton()->click();
    EXPECT_EQ(TestCoro::wait(std::move(answer)), std::nullopt);
}

} // namespace
