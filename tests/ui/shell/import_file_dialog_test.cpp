/*
 * Tests where the import dialog starts, and that Qt's own file dialogs follow the interface
 * language and open at a usable size. The import dialog is created and inspected without being
 * run, while the save dialog blocks its caller and so is read and rejected by a timer firing
 * inside its event loop. The language is process-wide state, which the language fixture puts back
 * to Chinese after each test.
 */
#include "app/ui/shell/import_file_dialog.h"

#include "app/export/export_service.h"
#include "app/ui/theme/app_locale.h"

#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(ImportFileDialogTest, StartsInTheFirstCandidateThatIsAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString documents = dir.filePath(QStringLiteral("Documents"));
    const QString home = dir.path();
    const QString file = dir.filePath(QStringLiteral("notes.md"));
    // Creates an empty file; it exists but is no folder, which the third check below relies on.
    QFile(file).open(QIODevice::WriteOnly);

    EXPECT_EQ(importStartFolder({documents, home}), home) << "no documents folder yet";
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(importStartFolder({documents, home}), documents);
    EXPECT_EQ(importStartFolder({QString(), file, home}), home) << "blank names and files are skipped";
    // With no usable candidate the result is a null string, not the last name tried.
    EXPECT_EQ(importStartFolder({dir.filePath(QStringLiteral("gone"))}), QString());
}

TEST(ImportFileDialogTest, OpensInTheDocumentsFolderNotTheWorkingFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    std::unique_ptr<QFileDialog> dialog(createImportDialog(nullptr));
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(documents).canonicalPath());
    // Without this check a dialog that fell back to the current folder could pass unnoticed if
    // both folders were the same.
    EXPECT_NE(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_GE(dialog->width(), 760);
}

} // namespace

namespace {

// The texts of Qt's own file dialog that a user reads first.
QStringList dialogTexts(QFileDialog &dialog)
{
    QStringList texts;
    for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        if (auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name)))
            texts << label->text();
    }
    // A child that is not found adds nothing, so a renamed Qt widget shows up as a shorter list in
    // the comparison.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
        texts << buttons->button(QDialogButtonBox::Cancel)->text();
    return texts;
}

class FileDialogLanguageTest : public testing::Test {
protected:
    void TearDown() override { AppLocale::instance().setLanguage(AppLanguage::Zh); }
};

TEST_F(FileDialogLanguageTest, QtsOwnDialogSpeaksTheInterfaceLanguage)
{
    // Chinese comes twice so that the switch is checked in both directions: a translation left
    // over from English would fail the third case.
    const struct {
        AppLanguage language;
        QStringList texts;
    } cases[] = {
        {AppLanguage::Zh, {QStringLiteral("查找范围："), QStringLiteral("文件名称(&N)："), QStringLiteral("文件类型："), QStringLiteral("取消")}},
        {AppLanguage::En, {QStringLiteral("Look in:"), QStringLiteral("File &name:"), QStringLiteral("Files of type:"), QStringLiteral("Cancel")}},
        {AppLanguage::Zh, {QStringLiteral("查找范围："), QStringLiteral("文件名称(&N)："), QStringLiteral("文件类型："), QStringLiteral("取消")}},
    };
    for (const auto &c : cases) {
        AppLocale::instance().setLanguage(c.language);
        std::unique_ptr<QFileDialog> dialog(createImportDialog(nullptr));
        // The labels are child widgets of Qt's own dialog; a native one would not offer them to
        // findChild.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(dialogTexts(*dialog), c.texts);
    }
}

TEST_F(FileDialogLanguageTest, SaveAsOpensWideEnoughForItsColumns)
{
    AppLocale::instance().setLanguage(AppLanguage::Zh);
    QWidget window;
    window.resize(940, 600);
    window.show();
    QSize shown;
    int typeColumn = 0;
    QStringList texts;
    // The dialog waits in its own loop: it is read and closed from inside.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The timer may fire before the dialog is up; the next tick, 20 ms later, tries again.
        if (!dialog)
            return;
        shown = dialog->size();
        // Column 2 of Qt's file system model holds the file type, after name and size.
        if (auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView")))
            typeColumn = files->header()->sectionSize(2);
        texts = dialogTexts(*dialog);
        // Rejecting ends the dialog's loop, so pickSavePath returns, with nullopt for a cancelled
        // choice.
        dialog->reject();
    });
    poll.start(20);
    EXPECT_EQ(ExportService::pickSavePath(&window, QStringLiteral("Plan"), ExportFormat::pdf), std::nullopt);
    EXPECT_GE(shown.width(), 760);
    EXPECT_GE(shown.height(), 480);
    EXPECT_GE(typeColumn, 120) << "the type column shows whole words";
    // last() on an empty list is invalid, so the test must stop here if the timer never read the
    // dialog.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QStringLiteral("取消"));
}

} // namespace
