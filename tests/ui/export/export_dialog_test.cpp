/*
 * Drives the export dialog from its opening to a saved, cancelled or failed export. The fixture
 * puts a stub in place of the save panel: it records what the dialog suggests and returns answer,
 * so a test sets answer first and then waits for run(). Results are read back from the dialog's
 * state, from the notices it sent and from the file on disk. The last test needs no dialog and
 * checks how the width of a previewed page follows from the area.
 */
#include "app/common/tr.h"
#include "app/export/export_service.h"
#include "app/ui/export/export_dialog.h"
#include "tests/support/coro_wait.h"
#include "tests/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ExportDialogTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The stub reads answer when it is called, not when it is installed, so a test can change
        // the reply between two runs of one dialog.
        ExportService::setSavePathPickerForTesting([this](const QString &suggested, ExportFormat format) {
            suggestions.append(suggested);
            asked.append(format);
            return answer;
        });
    }
    void TearDown() override
    {
        // The picker is set on the class, not on a dialog, and its lambda holds this, so it must
        // be cleared before the fixture object goes away.
        ExportService::setSavePathPickerForTesting({});
        UiFixture::TearDown();
    }

    // The dialog is shown and the pending events are handled before it is returned, since the
    // tests ask whether its widgets are visible. Its notices are appended to the fixture's list.
    std::unique_ptr<ExportDialog> open(const QString &text, const QString &title = u"My notes"_s)
    {
        auto dialog = std::make_unique<ExportDialog>(text, title, [this](const QString &m) { notices.append(m); });
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    // The path the stubbed save panel returns; no value means the user cancelled.
    std::optional<QString> answer;
    QStringList suggestions;
    QList<ExportFormat> asked;
    QStringList notices;
    QTemporaryDir dir;
};

TEST_F(ExportDialogTest, ABlankNoteShowsNoPreviewYetStillExports)
{
    auto dialog = open(u"  \n "_s);
    ASSERT_TRUE(dialog->emptyLabel());
    EXPECT_EQ(dialog->emptyLabel()->text(), u"这篇还没有内容"_s);
    EXPECT_FALSE(dialog->preview());

    dialog->selectFormat(ExportFormat::markdown);
    answer = dir.filePath(u"blank.md"_s);
    TestCoro::wait(dialog->run());
    QFile file(*answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whitespace is written out byte for byte, not trimmed, although the dialog treats the
    // note as blank.
    EXPECT_EQ(file.readAll(), QByteArray("  \n "));
}

TEST_F(ExportDialogTest, CancellingTheSavePanelChangesNothing)
{
    // The slash in the title cannot stay in a file name: "a/b" is suggested as "a_b.docx", with
    // the ending of the chosen format.
    auto dialog = open(u"# Title\n\nText"_s, u"a/b"_s);
    ASSERT_TRUE(dialog->preview());
    EXPECT_EQ(dialog->format(), ExportFormat::pdf);
    dialog->formatChips()[1]->click();
    EXPECT_EQ(dialog->format(), ExportFormat::docx);
    EXPECT_EQ(dialog->hintLabel()->text(), u"Word / WPS 能直接打开继续改"_s);
    answer.reset();
    TestCoro::wait(dialog->run());
    EXPECT_EQ(suggestions, QStringList{u"a_b.docx"_s});
    EXPECT_EQ(dialog->format(), ExportFormat::docx);
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_FALSE(dialog->error());
    EXPECT_FALSE(dialog->savedPath());
    EXPECT_TRUE(dialog->exportButton()->isVisible());
}

TEST_F(ExportDialogTest, ASuccessfulExportWritesTheFileAndOffersToShowIt)
{
    // The texts compared below are English, so the language is set before the dialog is built.
    AppLocale::instance().setValue(AppLanguage::En);
    AppLocale::instance().syncWithPlatform();
    auto dialog = open(u"# Title\n\nText\n"_s);
    dialog->selectFormat(ExportFormat::markdown);
    answer = dir.filePath(u"notes.md"_s);
    TestCoro::wait(dialog->run());
    EXPECT_EQ(dialog->savedPath(), answer);
    EXPECT_EQ(notices, QStringList{u"Exported: notes.md"_s});
    EXPECT_TRUE(dialog->savedLabel()->isVisible());
    EXPECT_EQ(dialog->savedLabel()->text(), u"Saved notes.md"_s);
    for (QAbstractButton *chip : dialog->formatChips())
        EXPECT_FALSE(chip->isVisible());
    EXPECT_TRUE(dialog->revealButton()->isVisible());
    dialog->doneButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ExportDialogTest, AFailureIsShownAndTheNextTryClearsIt)
{
    auto dialog = open(u"Text"_s);
    dialog->selectFormat(ExportFormat::docx);
    // The folder does not exist, so the file cannot be created. The format and the export button
    // must survive the failure, because the second run below goes on from the same dialog.
    answer = dir.filePath(u"missing-folder/notes.docx"_s);
    TestCoro::wait(dialog->run());
    ASSERT_TRUE(dialog->error());
    EXPECT_TRUE(dialog->error()->startsWith(u"导出失败："_s)) << dialog->error()->toStdString();
    EXPECT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_EQ(dialog->format(), ExportFormat::docx);
    EXPECT_TRUE(dialog->exportButton()->isEnabled());
    EXPECT_TRUE(notices.isEmpty());

    answer = dir.filePath(u"notes.docx"_s);
    TestCoro::wait(dialog->run());
    EXPECT_FALSE(dialog->error());
    EXPECT_TRUE(QFile::exists(*answer));
}

TEST_F(ExportDialogTest, TheAxisToggleSwitchesThePreview)
{
    auto dialog = open(u"Text"_s);
    // The tooltip names the direction a click would switch to, not the one in use.
    EXPECT_EQ(dialog->axisButton()->toolTip(), u"改成上下看"_s);
    dialog->axisButton()->click();
    EXPECT_EQ(dialog->axis(), ExportPreview::Axis::vertical);
    EXPECT_EQ(dialog->preview()->axis(), ExportPreview::Axis::vertical);
    EXPECT_EQ(dialog->axisButton()->toolTip(), u"改成左右看"_s);
}

TEST(ExportDialogGeometry, OnePageFitsThePreviewArea)
{
    struct Case {
        QSize area;
        double width;
    } cases[] = {
        {{800, 600}, (600 - 36) / 1.4142857142857144},
        {{300, 900}, 244},
        {{100, 100}, 180},
        {{2000, 2000}, 640},
    };
    // In 800 x 600 the height decides: 564 / 1.414 is about 398.8. In 300 x 900 the width decides
    // and leaves 244. The last two areas meet the limits: a page gets no narrower than 180 and no
    // wider than 640.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ExportDialog::pageWidthFor(c.area), c.width);
}

} // namespace
